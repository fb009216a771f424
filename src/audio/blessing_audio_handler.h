#pragma once

#include "audio/audio_player.h"
#include "audio/media_session_handler.h"
#include "core/custom_recording.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "core/sound_mix.h"

#include <QElapsedTimer>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// The session player: plays a configured session step by step on one audio
// player and publishes a PlaybackState at every change. Steps are driven by
// the player's completion events, never by timers.
class BlessingAudioHandler : public MediaSessionHandler
{
    Q_OBJECT
public:
    // The root scope owns the one the app uses; tests build theirs with a scripted player.
    explicit BlessingAudioHandler(std::unique_ptr<AudioPlayer> player, QObject *parent = nullptr);
    ~BlessingAudioHandler() override;

    void startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording = std::nullopt);
    void pausePlayback();
    void resumePlayback();
    void stopPlayback();
    // A session has started and has neither completed nor been stopped.
    bool hasSession() const { return _phase != PlaybackPhase::Idle && _phase != PlaybackPhase::Complete; }

    // Commands from the desktop's media controls.
    void play() override { resumePlayback(); }
    void pause() override { pausePlayback(); }
    void stop() override { stopPlayback(); }
    // The desktop asks for another overall volume; the mix's owner decides.
    void setVolume(double volume) override { emit volumeRequested(volume); }

    // How loud each kind of step plays from now on, the current one included.
    void setMix(const SoundMix &mix);
    const SoundMix &mix() const { return m_mix; }

    static const QMap<qint64, QString> &musicAssets();
    static inline const QString gongAsset = QStringLiteral("assets/audio/gong.mp3");
    static inline const QString thanksgivingAsset = QStringLiteral("assets/audio/formulas/multumire.mp3");

    AudioPlayer *player() const { return _player.get(); }

signals:
    // Every published state, delivered after the publishing call has returned.
    void playbackStateStream(const vestrana::PlaybackState &state);
    void volumeRequested(double volume);

private:
    struct Step {
        QString source;
        double volume = 1.0;
        SoundMix::Channel channel = SoundMix::Channel::Voice;
        PlaybackPhase phase = PlaybackPhase::Idle;
        // The published total, given the length the player reported.
        std::function<Duration(std::optional<Duration>)> total;
        bool holdsBellPosition = false;
        bool clearsBellPosition = false;
        std::function<void()> continuation;
        QString logLine;
        QString failureLog;
        QString failurePrefix;
    };

    void _startCycle();
    void _playFormula();
    void _playCustomRecording();
    void _playMusic();
    void _playBell();
    void _playBellAfterLastCycle();
    void _playThanksgivingFormula();
    void _transitionToComplete();
    void _onMusicComplete();
    void _listenForCompletion(std::function<void()> continuation);
    void _initializePositionListener();
    void runStep(Step step);
    // The gong between cycles and after the last one differ only in what follows.
    void playGong(std::function<void()> continuation, const QString &what);
    // Remembers which step operation runs now, so a resume after a failure can
    // run it again from its start.
    void enterStep(void (BlessingAudioHandler::*step)(), const QString &failurePrefix);
    void onPlayerState(AudioPlayer::State state);
    void onPlayerError(const QString &error);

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
    void _updateMediaMetadata(const PlaybackState &state);
    void publish(const PlaybackState &state);
    void clearMediaSession(MediaProcessingState processingState);

    std::unique_ptr<AudioPlayer> _player;
    std::optional<SessionConfig> _config;
    std::optional<CustomRecording> _recording;
    qint64 _totalCycles = 0;
    Duration _cycleDuration{};
    qint64 _currentCycle = 0;
    PlaybackPhase _phase = PlaybackPhase::Idle;
    Duration _totalDuration{};
    // The length of the current step's own audio, as the player reported it.
    Duration m_stepLength{};
    std::optional<Duration> _bellPosition;
    QMetaObject::Connection _completionSubscription;
    // Monotonic, unlike the local time: a clock set back must not hold the
    // positions back, and reading it costs no time-zone lookup at every update.
    QElapsedTimer _clock;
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
    quint64 m_loadSequence = 0;
    void (BlessingAudioHandler::*m_currentStep)() = nullptr;
    QString m_currentFailurePrefix;
    QString m_failureMessage;
    PlaybackState m_lastPublished;
    SoundMix m_mix;
    // The current step's own volume and channel, to apply a new mix to it.
    std::optional<std::pair<double, SoundMix::Channel>> m_stepVolume;
};

} // namespace vestrana
