#pragma once

#include "media/audio_decoder.h"
#include "platform/audio_player.h"

#include <QAudio>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QTimer>
#include <QVector>
#include <memory>

class QAudioSink;
class QIODevice;
class QMediaDevices;

namespace vestrana {

// AudioPlayer on our FFmpeg decoder and a QAudioSink in push mode.
//
// The sink outlives single sources: after a source ends it keeps running on
// a few milliseconds of silence, so the next source, loaded and played on
// the completion event, follows with no reopening and no audible gap. Each
// timer tick decodes only what the sink can take (~200 ms ahead), applies
// the gain with a peak limiter and writes it. Positions and completion come
// from what the server reports as played, not from what was written.
class QtAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    void load(const QString &source, LoadDone done) override;
    void setVolume(double volume) override;
    void play() override;
    void pause() override;
    void stop() override;

    State state() const override { return m_state; }
    std::chrono::microseconds position() const override;
    std::optional<std::chrono::microseconds> duration() const override { return m_duration; }
    double volume() const override { return m_volume; }

private:
    static void retireSink(QAudioSink *sink);
    static constexpr int sinkRetireDelayMs = 2000;

    struct PendingLoad {
        quint64 id = 0;
        LoadDone done;
        LoadResult result;
    };

    void finishLoad(quint64 id);
    void interruptPendingLoad();
    void setState(State state);
    void fail(const QString &message);

    // Each returns what failed, or an empty string.
    QString openSink();
    QString startOutput();
    void closeSink(bool keepUnplayed);
    void onSinkStateChanged(QAudio::State state);
    void onOutputsChanged();
    void outputFailed(const QString &message);

    void tick();
    void fill();
    qint64 playedFrames() const;
    qint64 writeSource(qint64 frames);
    void writeSilence(qint64 frames);
    void writeFrames(const float *samples, qint64 frames);
    void applyGain(float *samples, qint64 frames);
    void complete();

    QMediaDevices *m_devices = nullptr;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_sinkIo = nullptr;
    QAudioFormat m_sinkFormat;
    AudioDecoder m_decoder;

    State m_state;
    double m_volume = 1.0;
    float m_limiterEnvelope = 0.0f;
    std::optional<std::chrono::microseconds> m_duration;
    PendingLoad m_pending;
    quint64 m_nextLoadId = 0;

    // One timeline in frames across sources and sinks: the sink's own clock
    // starts at m_sinkBase, everything written ends at m_written.
    qint64 m_sinkBase = 0;
    qint64 m_written = 0;
    bool m_sinkRunning = false; // the server has started consuming this sink's data
    qint64 m_sourceStart = -1;  // where the current source's first frame went
    qint64 m_sourceEnd = -1;    // after its last frame, once decoded to the end
    std::chrono::microseconds m_heldPosition{0};

    // What was written lately, kept to write the unheard part again when an
    // output that failed is opened anew.
    QVector<float> m_history;
    qint64 m_historyStart = 0;
    QVector<float> m_replay;

    QVector<float> m_floatBuffer;
    QByteArray m_byteBuffer;
    QTimer m_tick;
    QTimer m_endTimer;
    QElapsedTimer m_sincePosition;
    QElapsedTimer m_sinceIdle; // closes an output left with nothing to play
};

} // namespace vestrana
