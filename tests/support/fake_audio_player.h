#pragma once

#include "audio/audio_player.h"

#include <QHash>
#include <QStringList>

namespace vestrana::test {

// A scripted audio player: loads finish on the next event-loop turn with the
// length the test set, and a source ends only when the test calls complete().
class FakeAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    void load(const QString &source, LoadDone done) override;
    void setVolume(double volume) override
    {
        m_volume = volume;
        volumes.append(volume);
    }
    void setMediaName(const QString &name) override
    {
        if (mediaNames.isEmpty() || mediaNames.last() != name)
            mediaNames.append(name);
    }
    void play() override;
    void pause() override;
    void stop() override;
    State state() const override { return m_state; }
    std::chrono::microseconds position() const override { return m_position; }
    std::optional<std::chrono::microseconds> duration() const override { return m_duration; }
    double volume() const override { return m_volume; }

    // Test controls.
    void complete();
    void emitPosition(std::chrono::microseconds p);
    // The output goes away under a playing source, as the real player reports it.
    void loseOutput(const QString &error);
    // The audio server asks the sound to fall silent (a call), or lets it go.
    // A stop or a lost output ends it, as the output closes.
    void interrupt(bool interrupted)
    {
        m_interrupted = interrupted;
        emit interruptionChanged(interrupted);
    }
    // A damaged stretch ends the source early: an error, then the usual completion.
    void failDecoding(const QString &error);
    // When set, every play() starts and then fails on the next turn of the
    // event loop, as with an output that cannot start.
    QString playError;

    QHash<QString, std::optional<std::chrono::microseconds>> lengths; // default 1 s
    QHash<QString, QString> failingSources;                          // source -> error text
    QStringList loads;
    QList<double> volumes;
    QStringList mediaNames; // each change of the name the mixer shows
    int playCalls = 0;
    // When set, loads wait for finishLoads() instead of finishing on their own.
    bool holdLoads = false;
    void finishLoads();

private:
    void setState(State s);
    QList<std::function<void()>> m_held;
    State m_state;
    std::chrono::microseconds m_position{};
    std::optional<std::chrono::microseconds> m_duration;
    double m_volume = 1.0;
    bool m_interrupted = false;
    void endInterruption();
};

} // namespace vestrana::test
