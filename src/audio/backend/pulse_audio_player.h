#pragma once

#include "audio/audio_player.h"

#include <memory>

namespace vestrana {

class PlaybackEngine;

// AudioPlayer on our FFmpeg decoder and the audio server, with the sound made
// off this thread.
//
// This object keeps the state the contract describes and answers at once;
// decoding, gain, limiter and the device run on the audio thread
// (PlaybackEngine), whose server-side buffer keeps the sound going while this
// thread is busy. Positions and completion follow what the server reports as
// heard, not what was decoded. Once a source has been heard to its end, the
// output stays open (run dry) for a while, so the next source, loaded and
// played on the completion event, follows at once.
class PulseAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    explicit PulseAudioPlayer(QObject *parent = nullptr);
    ~PulseAudioPlayer() override;

    void load(const QString &source, LoadDone done) override;
    void setVolume(double volume) override;
    void setMediaName(const QString &name) override;
    // Out of sight the output keeps about two seconds queued and reports no positions.
    void setBackground(bool background) override;
    void play() override;
    void pause() override;
    void stop() override;

    State state() const override { return m_state; }
    std::chrono::microseconds position() const override;
    std::optional<std::chrono::microseconds> duration() const override { return m_duration; }
    double volume() const override { return m_volume; }

private:
    struct PendingLoad {
        quint64 generation = 0;
        QString source;
        LoadDone done;
        LoadResult result;
    };

    PlaybackEngine &engine();
    void setState(State state);
    void interruptPendingLoad();

    // Reports from the audio thread, delivered on this one.
    void finishLoad(quint64 generation, const QString &error);
    void onPosition(quint64 generation, std::chrono::microseconds position);
    void onCompleted(quint64 generation, std::chrono::microseconds length);
    void onFailed(quint64 generation, const QString &error, std::chrono::microseconds position);
    void onSourceFailed(quint64 generation, const QString &error);

    std::unique_ptr<PlaybackEngine> m_engine;
    State m_state;
    double m_volume = 1.0;
    QString m_mediaName;
    bool m_background = false;
    std::optional<std::chrono::microseconds> m_duration;
    std::chrono::microseconds m_heldPosition{0};
    // Bumped by every load and stop: reports about an older source are dropped.
    quint64 m_generation = 0;
    PendingLoad m_pending;
    // Names the handoff of the audio thread's reports to this one; never read.
    char m_reports = 0;
};

} // namespace vestrana
