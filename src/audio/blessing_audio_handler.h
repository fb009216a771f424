#pragma once

#include "core/session_plan.h"
#include "core/custom_recording.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "core/sound_mix.h"
#include "audio/audio_player.h"
#include "core/clock.h"
#include "core/now_playing.h"
#include "core/session_engine.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// The session player: plays a session's plan step by step on one audio
// player and publishes a PlaybackState at every change. Steps are driven by
// the player's completion events, never by timers. What to do is decided by
// the session engine (core/session_engine.h); this only does it.
class BlessingAudioHandler : public QObject
{
    Q_OBJECT
public:
    // The root scope owns the one the app uses; tests build theirs with a
    // scripted player. The clock paces the position updates.
    BlessingAudioHandler(std::unique_ptr<AudioPlayer> player, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~BlessingAudioHandler() override;

    // The user's commands. A session paused by a call (the audio server's
    // interruption) goes on by itself when the call ends, unless one of these
    // came meanwhile: then it stays as the user left it. A resume during the
    // call waits for its end: the server would keep the sound muted, and the
    // session would run on unheard.
    void startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording = std::nullopt);
    void pausePlayback();
    void resumePlayback();
    void stopPlayback();
    // A session was accepted and has neither completed nor been stopped (it
    // may be held by a failure before its first step sounded).
    bool hasSession() const { return m_state.running(); }

    // How loud each kind of step plays from now on, the current one included.
    void setMix(const SoundMix &mix);
    const SoundMix &mix() const { return m_state.mix; }

    AudioPlayer *player() const { return _player.get(); }

signals:
    // Every published state, delivered after the publishing call has returned.
    void playbackStateStream(const vestrana::PlaybackState &state);
    // A start was accepted (its plan checked), with what it was given; in
    // order with the states, before the first one of that session.
    void sessionStarting(const vestrana::SessionConfig &config, const std::optional<vestrana::CustomRecording> &recording);
    // The published states less the refusals of a start: what the accepted
    // session did, for whoever keeps its record.
    void sessionStateStream(const vestrana::PlaybackState &state);
    // At once, beside the states of a running session: the state with the
    // audio of its step, for whoever shows the step outside the app...
    void nowPlayingChanged(const vestrana::PlaybackState &state, const vestrana::StepAudio &audio);
    // ...and the moment there is no step to show: stopped, completed, or held
    // by a failure before its first step sounded.
    void nowPlayingCleared(bool completed);

private:
    // Runs the engine on the event and carries out its commands. Events that
    // the commands cause (the player's own reports) are queued and run after
    // them, so the engine never runs inside itself.
    void feed(engine::Event event);
    void carryOut(const engine::Command &command);

    std::unique_ptr<AudioPlayer> _player;
    std::shared_ptr<Clock> m_clock;
    engine::State m_state;
    QList<engine::Event> m_pending;
    bool m_feeding = false;
};

} // namespace vestrana
