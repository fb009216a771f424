#pragma once

#include "core/session_plan.h"
#include "core/custom_recording.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "core/sound_mix.h"
#include "audio/audio_player.h"
#include "core/clock.h"
#include "core/now_playing.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// The session player: plays a session's plan step by step on one audio
// player and publishes a PlaybackState at every change. Steps are driven by
// the player's completion events, never by timers.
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
    bool hasSession() const { return m_running; }

    // How loud each kind of step plays from now on, the current one included.
    void setMix(const SoundMix &mix);
    const SoundMix &mix() const { return m_mix; }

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
    // The accepted session; kept once it has completed, for the texts of its
    // completed state, until a stop or the next start.
    struct Session {
        SessionConfig config;
        std::optional<CustomRecording> recording;
        SessionPlan plan;
    };

    void runStep(qsizetype index);
    void _listenForCompletion(qsizetype index);
    void _onStepComplete(qsizetype index);
    void _transitionToComplete();
    void _initializePositionListener();
    void onPlayerState(AudioPlayer::State state);
    void onPlayerError(const QString &error);
    void onInterruption(bool interrupted);
    void pause();
    void resume();
    QString currentFailurePrefix() const;

    struct EmitArgs {
        std::optional<bool> isPlaying;
        std::optional<PlaybackPhase> phase;
        std::optional<Duration> position;
        std::optional<Duration> totalDuration;
    };
    void _emitState(const EmitArgs &args);
    void _emitState() { _emitState(EmitArgs{}); }
    // A failure that holds the session: published with isPlaying false, the
    // desktop shown Paused, and resume retries the current step.
    void _emitError(const QString &message);
    // A start refused before anything was accepted: whatever runs goes on.
    void emitRefusal(const QString &message);
    PlaybackState failureState(const QString &message, bool isPlaying) const;
    // The state with what sounds in it, in words.
    PlaybackState withNowPlaying(PlaybackState state) const;
    StepAudio stepAudio(const PlaybackState &state) const;
    // A refusal is shown but is no part of the running session.
    enum class Audience { Session, ShownOnly };
    void publish(const PlaybackState &state, Audience audience = Audience::Session);

    std::unique_ptr<AudioPlayer> _player;
    std::shared_ptr<Clock> m_clock;
    std::optional<Session> m_session;
    // Accepted and neither completed nor stopped.
    bool m_running = false;
    // The plan's step being played, or tried again after a failure.
    qsizetype m_stepIndex = -1;
    qint64 _totalCycles = 0;
    Duration _cycleDuration{};
    qint64 _currentCycle = 0;
    PlaybackPhase _phase = PlaybackPhase::Idle;
    Duration _totalDuration{};
    // The length of the current step's own audio, as the player reported it.
    Duration m_stepLength{};
    // What the published position does in the step that sounds.
    SessionStep::Position m_positionRule = SessionStep::Position::NotUpdated;
    QMetaObject::Connection _completionSubscription;
    // On the clock's monotonic reading: a wall clock set back must not hold
    // the positions back.
    qint64 _lastPositionUpdateMs = 0;
    // Bumped by every accepted start and every stop: a step that finds another
    // number after a wait belongs to a session that is gone.
    quint64 m_generation = 0;

    // The player's own state is what gets published; these say when its
    // state events belong to an operation that publishes for itself.
    bool m_loading = false;    // a step's source is loading
    int m_commanding = 0;      // inside pause/resume/stop/complete
    bool m_failed = false;     // the session is held by a failure
    bool m_holdPaused = false; // paused while a step loads: it stays paused once loaded
    bool m_pausedByCall = false; // paused by an interruption, to resume when it ends
    bool m_interrupted = false;  // the player reports the server holding its sound
    quint64 m_loadSequence = 0;
    QString m_failureMessage;
    PlaybackState m_lastPublished;
    SoundMix m_mix;
    // The current step's own volume and channel, to apply a new mix to it.
    std::optional<std::pair<double, SoundMix::Channel>> m_stepVolume;
};

} // namespace vestrana
