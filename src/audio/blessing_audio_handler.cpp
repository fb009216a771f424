#include "audio/blessing_audio_handler.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>

// Debug lines (one per position update) are off unless a logging rule asks
// for them; bench/measure_playback.py measures the update cadence from them.
Q_LOGGING_CATEGORY(lcHandler, "BlessingAudioHandler", QtInfoMsg)

namespace vestrana {

namespace {
// Position updates closer together than this are dropped.
constexpr qint64 positionUpdateIntervalMs = 100;

// Marks the player's state events during one of our own commands as answered
// by that command's publication.
class Commanding
{
public:
    explicit Commanding(int &depth) : m_depth(depth) { ++m_depth; }
    ~Commanding() { --m_depth; }
    Commanding(const Commanding &) = delete;
    Commanding &operator=(const Commanding &) = delete;

private:
    int &m_depth;
};
} // namespace

BlessingAudioHandler::BlessingAudioHandler(std::unique_ptr<AudioPlayer> player, std::shared_ptr<Clock> clock,
                                           QObject *parent)
    : QObject(parent)
    , _player(std::move(player))
    , m_clock(std::move(clock))
    , _lastPositionUpdateMs(m_clock->monotonicMs())
{
    _player->setParent(nullptr);
    _initializePositionListener();
    connect(_player.get(), &AudioPlayer::stateChanged, this, &BlessingAudioHandler::onPlayerState);
    connect(_player.get(), &AudioPlayer::errorOccurred, this, &BlessingAudioHandler::onPlayerError);
    connect(_player.get(), &AudioPlayer::interruptionChanged, this, &BlessingAudioHandler::onInterruption);
}

BlessingAudioHandler::~BlessingAudioHandler()
{
    disconnect(_completionSubscription);
}

void BlessingAudioHandler::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    std::variant<SessionPlan, QString> planned = planSession(config, recording);
    if (const QString *refusal = std::get_if<QString>(&planned)) {
        emitRefusal(*refusal);
        return;
    }

    ++m_generation;
    m_session = Session{config, recording, std::get<SessionPlan>(std::move(planned))};
    m_running = true;
    _totalCycles = config.repetitions;
    _cycleDuration = config.cycleDuration;
    _currentCycle = 1;
    _phase = PlaybackPhase::Idle;
    m_loading = false;
    m_failed = false;
    m_holdPaused = false;
    m_pausedByCall = false;
    QMetaObject::invokeMethod(
        this, [this, config, recording] { emit sessionStarting(config, recording); }, Qt::QueuedConnection);
    qCInfo(lcHandler).noquote() << QStringLiteral("Starting session: %1 cycles, duration: %2s, recording: %3")
                                       .arg(config.repetitions)
                                       .arg(wholeSeconds(config.cycleDuration))
                                       .arg(recording ? recording->name : QStringLiteral("null"));
    runStep(0);
}

void BlessingAudioHandler::runStep(qsizetype index)
{
    if (!m_running)
        return;
    // Remembered before anything can fail: a resume after a failure runs it again.
    m_stepIndex = index;
    const SessionStep step = m_session->plan.steps.at(index);
    _currentCycle = step.cycle;
    if (step.isFile()) {
        const QFileInfo file(step.source);
        if (!file.isAbsolute() || !file.isFile()) {
            _emitError(QStringLiteral("Recording file not found: ") + step.source);
            return;
        }
    }
    _listenForCompletion(index);
    m_loading = true;
    const quint64 generation = m_generation;
    const quint64 load = ++m_loadSequence;
    _player->load(step.source, [this, generation, load, step](const AudioPlayer::LoadResult &result) {
        if (generation != m_generation || load != m_loadSequence)
            return; // stopped, replaced or retried while loading
        m_loading = false;
        if (!result.ok()) {
            qCWarning(lcHandler).noquote() << step.failureLog + QStringLiteral(": ") + result.error;
            _emitError(step.failurePrefix + QStringLiteral(": ") + result.error);
            return;
        }
        m_failed = false;
        m_stepVolume = {step.volume, step.channel};
        _player->setVolume(step.volume * m_mix.gain(step.channel));
        _phase = step.phase;
        _totalDuration = step.publishedLength(result.duration);
        m_stepLength = result.duration.value_or(_totalDuration);
        m_positionRule = step.position;
        // Named before it sounds, so the mixer never shows the last step's name.
        _player->setMediaName(
            nowPlaying(PlaybackState{.phase = step.phase}, m_session->config, m_session->recording).title);
        // A pause pressed while this step loaded holds it: loaded, not played.
        bool held = std::exchange(m_holdPaused, false);
        if (!held && m_interrupted) {
            // Retried during a call: it would run on muted; the call's end starts it.
            held = true;
            m_pausedByCall = true;
        }
        if (!held) {
            const Commanding commanding(m_commanding);
            _player->play();
        }
        if (m_failed)
            return; // the player refused at once; the failure is published
        // The player's own flag says whether it plays; _emitState reads it.
        if (step.position == SessionStep::Position::HeldAtLength)
            _emitState({.phase = step.phase});
        else
            _emitState({.phase = step.phase, .position = Duration{}, .totalDuration = _totalDuration});
        qCInfo(lcHandler).noquote() << step.logLine + (held ? QStringLiteral(" (paused)") : QString());
    });
}

QString BlessingAudioHandler::currentFailurePrefix() const
{
    if (!m_session || m_stepIndex < 0)
        return QStringLiteral("Failed to play");
    return m_session->plan.steps.at(m_stepIndex).failurePrefix;
}

void BlessingAudioHandler::onPlayerState(AudioPlayer::State state)
{
    // Loading, completion, stop and our own commands are published by the
    // operation that caused them; what is left is the player changing its
    // mind on its own (an output that failed to start or came back).
    if (m_commanding > 0 || m_loading || !m_running || !isPlayingPhase(_phase))
        return;
    // A completion is the step's end, which the next step publishes.
    if (state.processingState == AudioPlayer::ProcessingState::Loading
        || state.processingState == AudioPlayer::ProcessingState::Completed)
        return;
    if (m_failed) {
        if (!state.playing)
            return;
        m_failed = false; // it plays again: the truth is no longer a failure
    }
    if (state.playing == m_lastPublished.isPlaying && !m_lastPublished.errorMessage)
        return;
    _emitState();
}

void BlessingAudioHandler::onPlayerError(const QString &error)
{
    qCWarning(lcHandler).noquote() << "Player error:" << error;
    // A failed load is reported by the load itself; outside a session, or
    // once it is held by a failure, there is nothing more to tell.
    if (!m_running || m_loading || m_failed || !isPlayingPhase(_phase))
        return;
    _emitError(currentFailurePrefix() + QStringLiteral(": ") + error);
}

void BlessingAudioHandler::_listenForCompletion(qsizetype index)
{
    disconnect(_completionSubscription);
    auto sourceSeen = std::make_shared<bool>(false);
    const quint64 generation = m_generation;
    _completionSubscription = connect(_player.get(), &AudioPlayer::stateChanged, this,
                                      [this, sourceSeen, generation, index](AudioPlayer::State s) {
        if (s.processingState == AudioPlayer::ProcessingState::Ready || s.processingState == AudioPlayer::ProcessingState::Buffering)
            *sourceSeen = true;
        // A session held by a failure waits for the user; what ended was cut short.
        if (*sourceSeen && s.processingState == AudioPlayer::ProcessingState::Completed && generation == m_generation
            && !m_failed && !m_loading) {
            *sourceSeen = false; // one completion, one next step
            _onStepComplete(index);
        }
    });
}

void BlessingAudioHandler::_onStepComplete(qsizetype index)
{
    if (!m_running)
        return;
    if (index + 1 < m_session->plan.steps.size())
        runStep(index + 1);
    else
        _transitionToComplete();
}

void BlessingAudioHandler::_transitionToComplete()
{
    {
        const Commanding commanding(m_commanding);
        _player->stop();
    }
    m_failed = false;
    m_holdPaused = false;
    m_pausedByCall = false;
    m_interrupted = false;
    m_stepIndex = -1;
    m_positionRule = SessionStep::Position::NotUpdated;
    _phase = PlaybackPhase::Complete;
    _totalDuration = _cycleDuration;
    publish(withNowPlaying(PlaybackState{
        .phase = PlaybackPhase::Complete,
        .position = Duration{},
        .totalDuration = _cycleDuration,
        .currentCycle = _totalCycles,
        .totalCycles = _totalCycles,
        .isPlaying = false,
    }));
    emit nowPlayingCleared(true);
    qCInfo(lcHandler) << "Session complete";
    m_running = false;
    _currentCycle = 0;
}

void BlessingAudioHandler::onInterruption(bool interrupted)
{
    m_interrupted = interrupted;
    if (interrupted) {
        // Only what sounds is paused: a session the user paused, or one held
        // by a failure, already waits for the user.
        const bool sounding = m_loading ? !m_holdPaused : _player->playing();
        if (!m_running || m_failed || m_pausedByCall || !sounding)
            return;
        qCInfo(lcHandler) << "Audio interrupted (a call): pausing";
        m_pausedByCall = true;
        pause();
        return;
    }
    if (!std::exchange(m_pausedByCall, false) || !m_running || m_failed)
        return;
    qCInfo(lcHandler) << "Audio interruption over: resuming";
    resume();
}

void BlessingAudioHandler::pausePlayback()
{
    m_pausedByCall = false;
    pause();
}

void BlessingAudioHandler::resumePlayback()
{
    if (m_interrupted && m_running && !m_failed) {
        // The server keeps the sound muted until the call ends: played now,
        // the session would run on unheard. It goes on when the call ends.
        qCInfo(lcHandler) << "Resume during a call: waiting for its end";
        m_pausedByCall = true;
        if (m_loading) {
            m_holdPaused = true;
            return; // the step publishes itself once loaded
        }
        {
            const Commanding commanding(m_commanding);
            _player->pause();
        }
        _emitState();
        return;
    }
    m_pausedByCall = false;
    resume();
}

void BlessingAudioHandler::pause()
{
    if (m_loading)
        m_holdPaused = true;
    if (m_failed) {
        // Already silent; the failure stays what the session shows.
        publish(failureState(m_failureMessage, false));
        return;
    }
    {
        const Commanding commanding(m_commanding);
        _player->pause();
    }
    _emitState();
    qCInfo(lcHandler) << "Playback paused";
}

void BlessingAudioHandler::resume()
{
    if (m_failed && m_running && m_stepIndex >= 0 && !m_loading) {
        qCInfo(lcHandler) << "Retrying the step after a failure";
        m_holdPaused = false;
        runStep(m_stepIndex);
        return;
    }
    if (m_loading) {
        // The step plays as soon as it is loaded.
        m_holdPaused = false;
        qCInfo(lcHandler) << "Playback resumed";
        return;
    }
    {
        const Commanding commanding(m_commanding);
        _player->play();
    }
    if (m_failed)
        return;
    _emitState();
    qCInfo(lcHandler) << "Playback resumed";
}

void BlessingAudioHandler::setMix(const SoundMix &mix)
{
    m_mix = mix;
    // The step that sounds now follows at once; the player ramps the change.
    if (m_running && m_stepVolume)
        _player->setVolume(m_stepVolume->first * m_mix.gain(m_stepVolume->second));
}

void BlessingAudioHandler::stopPlayback()
{
    ++m_generation;
    m_pausedByCall = false;
    m_interrupted = false; // the player's output closes with the stop
    {
        const Commanding commanding(m_commanding);
        _player->stop();
    }
    m_loading = false;
    m_failed = false;
    m_holdPaused = false;
    m_stepIndex = -1;
    m_stepVolume.reset();
    m_session.reset();
    m_running = false;
    m_positionRule = SessionStep::Position::NotUpdated;
    _totalCycles = 0;
    _cycleDuration = Duration{};
    _currentCycle = 0;
    _phase = PlaybackPhase::Idle;
    _totalDuration = Duration{};
    publish(PlaybackState::idle());
    emit nowPlayingCleared(false);
    qCInfo(lcHandler) << "Playback stopped";
}

void BlessingAudioHandler::_initializePositionListener()
{
    connect(_player.get(), &AudioPlayer::positionChanged, this, [this](Duration position) {
        const qint64 now = m_clock->monotonicMs();
        if (now - _lastPositionUpdateMs < positionUpdateIntervalMs || m_failed)
            return;
        if (m_positionRule != SessionStep::Position::FollowsAudio)
            return;
        _emitState({.position = position});
        _lastPositionUpdateMs = now;
        qCDebug(lcHandler).noquote() << QStringLiteral("Position update published: %1 ms, phase %2")
                                            .arg(position.count() / 1000)
                                            .arg(QLatin1String(QMetaEnum::fromType<PlaybackPhase>().valueToKey(int(_phase))));
    });
}

void BlessingAudioHandler::_emitState(const EmitArgs &args)
{
    Duration position;
    if (args.position)
        position = *args.position;
    else if (m_positionRule == SessionStep::Position::HeldAtLength)
        position = _totalDuration;
    else
        position = _player->position();

    const PlaybackState state = withNowPlaying(PlaybackState{
        .phase = args.phase.value_or(_phase),
        .position = position,
        .totalDuration = args.totalDuration.value_or(_totalDuration),
        .currentCycle = _currentCycle,
        .totalCycles = _totalCycles,
        .isPlaying = args.isPlaying.value_or(_player->state().playing),
    });
    publish(state);
    if (m_running)
        emit nowPlayingChanged(state, stepAudio(state));
}

PlaybackState BlessingAudioHandler::failureState(const QString &message, bool isPlaying) const
{
    return withNowPlaying(PlaybackState{
        .phase = _phase,
        .position = _player->position(),
        .totalDuration = _totalDuration,
        .currentCycle = _currentCycle,
        .totalCycles = m_running ? _totalCycles : 0,
        .isPlaying = isPlaying,
        .errorMessage = message,
    });
}

PlaybackState BlessingAudioHandler::withNowPlaying(PlaybackState state) const
{
    if (m_session)
        state.nowPlaying = nowPlaying(state, m_session->config, m_session->recording);
    return state;
}

StepAudio BlessingAudioHandler::stepAudio(const PlaybackState &state) const
{
    // Each step is its own entry on the desktop, with the length of its own
    // audio: the gong's is not the cycle the screens hold it at, and the
    // desktop follows the gong itself.
    const bool inStep = isPlayingPhase(state.phase);
    return StepAudio{
        .session = m_generation,
        .length = inStep ? m_stepLength : state.totalDuration,
        .position = state.phase == PlaybackPhase::Bell ? _player->position() : state.position,
    };
}

void BlessingAudioHandler::_emitError(const QString &message)
{
    qCWarning(lcHandler).noquote() << message;
    m_failed = true;
    m_failureMessage = message;
    m_holdPaused = false;
    if (_player->playing()) {
        // What is published must be what the player does.
        const Commanding commanding(m_commanding);
        _player->pause();
    }
    const PlaybackState state = failureState(message, false);
    publish(state);
    // The desktop stops saying "playing": a held step shows Paused with play
    // and stop; a session that never got past its start shows nothing.
    if (m_running && isPlayingPhase(_phase))
        emit nowPlayingChanged(state, stepAudio(state));
    else if (m_running)
        emit nowPlayingCleared(false);
}

void BlessingAudioHandler::emitRefusal(const QString &message)
{
    qCWarning(lcHandler).noquote() << message;
    // Nothing was accepted: a running session goes on, and says so.
    publish(failureState(message, m_running && !m_failed && _player->playing()), Audience::ShownOnly);
}

void BlessingAudioHandler::publish(const PlaybackState &state, Audience audience)
{
    m_lastPublished = state;
    // Listeners hear a state only after the publishing operation has returned.
    QMetaObject::invokeMethod(
        this,
        [this, state, audience] {
            emit playbackStateStream(state);
            if (audience == Audience::Session)
                emit sessionStateStream(state);
        },
        Qt::QueuedConnection);
}

} // namespace vestrana
