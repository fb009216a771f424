#pragma once

#include "audio/audio_recorder.h"
#include "audio/backend/aac_file_writer.h"
#include "core/level_meter.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QAudioSource;
class QIODevice;

namespace vestrana {

// One take on the audio thread: QAudioSource (16-bit PCM) feeding the AAC
// writer, with the level and the length measured from the same frames. Lives
// on the recorder's thread and is only called there; its signals reach the
// recorder queued. Its audio source is made, stopped and deleted on this
// thread, and never outlives this object.
class TakeCapture : public QObject
{
    Q_OBJECT
public:
    using State = AudioRecorder::State;
    using Take = AudioRecorder::Take;

    explicit TakeCapture(QObject *parent = nullptr);
    ~TakeCapture() override;

    // Each returns an error text, empty on success.
    QString start(const QAudioDevice &device, const QAudioFormat &format, int bitRate,
                  std::chrono::microseconds maxDuration, const QString &path);
    QString pause();
    QString resume();
    std::pair<std::optional<Take>, QString> stop();
    // Ends a running take and removes its file.
    void discard();
    // Ends any take and deletes every audio source now: the last call before
    // the thread ends.
    void shutDown();

    State state() const { return m_state; }

signals:
    void levelSampled(double dBFS);
    void captured(std::chrono::microseconds length);
    void limitReached();
    void failed(const QString &error);

private:
    void readAvailable();
    void consume(const qint16 *samples, qsizetype frames);
    void reportLength();
    void reachLimit();
    void fail(const QString &error);
    void closeSource();
    void deleteRetiredSource();
    std::chrono::microseconds length() const;

    State m_state = State::Idle;
    std::unique_ptr<QAudioSource> m_source;
    // A source closed inside one of its own signals, deleted once that has returned.
    std::unique_ptr<QAudioSource> m_retired;
    bool m_inSourceSignal = false;
    QIODevice *m_input = nullptr;
    AacFileWriter m_writer;
    QString m_path;
    QString m_failure;
    QByteArray m_partialSample;
    int m_channels = 1;
    int m_sampleRate = 44100;
    std::optional<LevelMeter> m_meter;
    qint64 m_frames = 0;          // written to the file
    qint64 m_reportedFrames = 0;  // at the last captured()
    qint64 m_maxFrames = 0;
    bool m_atLimit = false;
};

} // namespace vestrana
