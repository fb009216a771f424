#include "audio/blessing_audio_handler.h"

#include "core/formula.h"
#include "core/now_playing.h"
#include "core/recording_constants.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>

// Debug lines (one per position update) are off unless a logging rule asks
// for them; bench/measure_playback.py measures the update cadence from them.
Q_LOGGING_CATEGORY(lcHandler, "BlessingAudioHandler", QtInfoMsg)

namespace vestrana {

namespace {
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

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

const QMap<qint64, QString> &BlessingAudioHandler::musicAssets()
{
    static const QMap<qint64, QString> assets{
        {45, QStringLiteral("assets/audio/binecuvantare_45_sec.mp3")},
        {60, QStringLiteral("assets/audio/binecuvantare_1_min.mp3")},
        {90, QStringLiteral("assets/audio/binecuvantare_1_30_min.mp3")},
        {120, QStringLiteral("assets/audio/binecuvantare_2_min.mp3")},
        {180, QStringLiteral("assets/audio/binecuvantare_3_min.mp3")},
    };
    return assets;
}

BlessingAudioHandler::BlessingAudioHandler(std::unique_ptr<AudioPlayer> player, QObject *parent)
    : MediaSessionHandler(parent)
    , _player(std::move(player))
{
    _clock.start();
    _player->setParent(nullptr);
    _initializePositionListener();
    connect(_player.get(), &AudioPlayer::stateChanged, this, &BlessingAudioHandler::onPlayerState);
    connect(_player.get(), &AudioPlayer::errorOccurred, this, &BlessingAudioHandler::onPlayerError);
}

BlessingAudioHandler::~BlessingAudioHandler()
{
    disconnect(_completionSubscription);
}

void BlessingAudioHandler::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    const qint64 seconds = wholeSeconds(config.cycleDuration);
    if (!musicAssets().contains(seconds)) {
        emitRefusal(QStringLiteral("Invalid cycle duration: %1s").arg(seconds));
        return;
    }
    if (config.formulaId && !isRecordingId(config.formulaId) && !findFormula(*config.formulaId)) {
        emitRefusal(QStringLiteral("Invalid formula ID: %1").arg(*config.formulaId));
        return;
    }
    if (isRecordingId(config.formulaId) && !recording) {
        emitRefusal(QStringLiteral("Custom recording not provided for: %1").arg(*config.formulaId));
        return;
    }
    if (config.repetitions < minRepetitions || config.repetitions > maxRepetitions) {
        emitRefusal(QStringLiteral("Invalid repetitions: %1").arg(config.repetitions));
        return;
    }

    ++m_generation;
    _config = config;
    _recording = recording;
    _totalCycles = config.repetitions;
    _cycleDuration = config.cycleDuration;
    _currentCycle = 1;
    _phase = PlaybackPhase::Idle;
    m_loading = false;
    m_failed = false;
    m_holdPaused = false;
    qCInfo(lcHandler).noquote() << QStringLiteral("Starting session: %1 cycles, duration: %2s, recording: %3")
                                       .arg(config.repetitions)
                                       .arg(seconds)
                                       .arg(recording ? recording->name : QStringLiteral("null"));
    _startCycle();
}

void BlessingAudioHandler::_startCycle()
{
    if (!_config)
        return;
    if (!_config->formulaId)
        _playMusic();
    else
        _playFormula();
}

void BlessingAudioHandler::_playFormula()
{
    if (!_config)
        return;
    if (_recording) {
        _playCustomRecording();
        return;
    }
    enterStep(&BlessingAudioHandler::_playFormula, QStringLiteral("Failed to play formula"));
    const Formula *formula = findFormula(_config->formulaId.value_or(QString()));
    if (!formula) {
        const QString error = QStringLiteral("no catalogue entry %1").arg(_config->formulaId.value_or(QString()));
        qCWarning(lcHandler).noquote() << "Failed to play formula:" << error;
        _emitError(QStringLiteral("Failed to play formula: ") + error);
        return;
    }
    const bool male = _config->isMale;
    runStep({
        .source = formula->audioPath(male),
        .volume = 1.0,
        .phase = PlaybackPhase::Formula,
        .total = [](std::optional<Duration> length) { return length.value_or(Duration{}); },
        .continuation = [this] { _playMusic(); },
        .logLine = QStringLiteral("Playing formula: ") + formula->shortName(male),
        .failureLog = QStringLiteral("Failed to play formula"),
        .failurePrefix = QStringLiteral("Failed to play formula"),
    });
}

void BlessingAudioHandler::_playCustomRecording()
{
    if (!_recording) {
        qCWarning(lcHandler) << "Custom recording is null, cannot play";
        return;
    }
    enterStep(&BlessingAudioHandler::_playCustomRecording, QStringLiteral("Failed to play custom recording"));
    const CustomRecording recording = *_recording;
    const QFileInfo file(recording.filePath);
    if (!file.isAbsolute() || !file.isFile()) {
        _emitError(QStringLiteral("Recording file not found: ") + recording.filePath);
        return;
    }
    runStep({
        .source = recording.filePath,
        .volume = recording.volumeGain,
        .phase = PlaybackPhase::Formula,
        .total = [d = recording.duration](std::optional<Duration> length) { return length.value_or(d); },
        .continuation = [this] { _playMusic(); },
        .logLine = QStringLiteral("Playing custom recording: ") + recording.name,
        .failureLog = QStringLiteral("Failed to play custom recording: ") + recording.filePath,
        .failurePrefix = QStringLiteral("Failed to play custom recording"),
    });
}

void BlessingAudioHandler::_playMusic()
{
    if (!_config)
        return;
    enterStep(&BlessingAudioHandler::_playMusic, QStringLiteral("Failed to play music"));
    const qint64 seconds = wholeSeconds(_config->cycleDuration);
    const QString asset = musicAssets().value(seconds);
    if (asset.isEmpty()) {
        _emitError(QStringLiteral("No audio file for duration: %1s").arg(seconds));
        return;
    }
    const Duration cycle = _config->cycleDuration;
    runStep({
        .source = asset,
        .volume = _config->silentModeEnabled ? 0.0 : 1.0,
        .channel = SoundMix::Channel::Music,
        .phase = PlaybackPhase::Music,
        .total = [cycle](std::optional<Duration>) { return cycle; },
        .clearsBellPosition = true,
        .continuation = [this] { _onMusicComplete(); },
        .logLine = QStringLiteral("Playing music: cycle %1/%2, silent: %3")
                       .arg(_currentCycle)
                       .arg(_config->repetitions)
                       .arg(boolText(_config->silentModeEnabled)),
        .failureLog = QStringLiteral("Failed to play music"),
        .failurePrefix = QStringLiteral("Failed to play music"),
    });
}

void BlessingAudioHandler::playGong(std::function<void()> continuation, const QString &what)
{
    if (!_config)
        return;
    const Duration cycle = _config->cycleDuration;
    runStep({
        .source = gongAsset,
        .channel = SoundMix::Channel::Gong,
        .phase = PlaybackPhase::Bell,
        .total = [cycle](std::optional<Duration>) { return cycle; },
        .holdsBellPosition = true,
        .continuation = std::move(continuation),
        .logLine = QStringLiteral("Playing ") + what,
        .failureLog = QStringLiteral("Failed to play ") + what,
        .failurePrefix = QStringLiteral("Failed to play ") + what,
    });
}

void BlessingAudioHandler::_playBell()
{
    enterStep(&BlessingAudioHandler::_playBell, QStringLiteral("Failed to play bell"));
    playGong(
        [this] {
            ++_currentCycle;
            _startCycle();
        },
        QStringLiteral("bell"));
}

void BlessingAudioHandler::_playBellAfterLastCycle()
{
    enterStep(&BlessingAudioHandler::_playBellAfterLastCycle, QStringLiteral("Failed to play bell after last cycle"));
    playGong(
        [this] {
            if (_config && _config->thanksgivingFormulaEnabled)
                _playThanksgivingFormula();
            else
                _transitionToComplete();
        },
        QStringLiteral("bell after last cycle"));
}

void BlessingAudioHandler::_playThanksgivingFormula()
{
    if (!_config)
        return;
    enterStep(&BlessingAudioHandler::_playThanksgivingFormula, QStringLiteral("Failed to play thanksgiving formula"));
    runStep({
        .source = thanksgivingAsset,
        .phase = PlaybackPhase::ThanksgivingFormula,
        .total = [](std::optional<Duration> length) { return length.value_or(Duration{}); },
        .continuation = [this] { _transitionToComplete(); },
        .logLine = QStringLiteral("Playing thanksgiving formula"),
        .failureLog = QStringLiteral("Failed to play thanksgiving formula"),
        .failurePrefix = QStringLiteral("Failed to play thanksgiving formula"),
    });
}

void BlessingAudioHandler::enterStep(void (BlessingAudioHandler::*step)(), const QString &failurePrefix)
{
    m_currentStep = step;
    m_currentFailurePrefix = failurePrefix;
}

void BlessingAudioHandler::runStep(Step step)
{
    if (!_config)
        return;
    _listenForCompletion(step.continuation);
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
        const std::optional<Duration> length = result.duration;
        m_stepVolume = {step.volume, step.channel};
        _player->setVolume(step.volume * m_mix.gain(step.channel));
        _phase = step.phase;
        _totalDuration = step.total(length);
        m_stepLength = length.value_or(_totalDuration);
        if (step.clearsBellPosition)
            _bellPosition.reset();
        if (step.holdsBellPosition)
            _bellPosition = _totalDuration;
        // A pause pressed while this step loaded holds it: loaded, not played.
        const bool held = std::exchange(m_holdPaused, false);
        if (!held) {
            const Commanding commanding(m_commanding);
            _player->play();
        }
        if (m_failed)
            return; // the player refused at once; the failure is published
        // The player's own flag says whether it plays; _emitState reads it.
        if (step.holdsBellPosition)
            _emitState({.phase = step.phase});
        else
            _emitState({.phase = step.phase, .position = Duration{}, .totalDuration = _totalDuration});
        qCInfo(lcHandler).noquote() << step.logLine + (held ? QStringLiteral(" (paused)") : QString());
    });
}

void BlessingAudioHandler::onPlayerState(AudioPlayer::State state)
{
    // Loading, completion, stop and our own commands are published by the
    // operation that caused them; what is left is the player changing its
    // mind on its own (an output that failed to start or came back).
    if (m_commanding > 0 || m_loading || !_config || !isPlayingPhase(_phase))
        return;
    // A completion is the step's end, which its continuation publishes.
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
    if (!_config || m_loading || m_failed || !isPlayingPhase(_phase))
        return;
    _emitError(m_currentFailurePrefix + QStringLiteral(": ") + error);
}

void BlessingAudioHandler::_listenForCompletion(std::function<void()> continuation)
{
    disconnect(_completionSubscription);
    auto sourceSeen = std::make_shared<bool>(false);
    const quint64 generation = m_generation;
    _completionSubscription = connect(_player.get(), &AudioPlayer::stateChanged, this,
                                      [this, sourceSeen, generation, continuation](AudioPlayer::State s) {
        if (s.processingState == AudioPlayer::ProcessingState::Ready || s.processingState == AudioPlayer::ProcessingState::Buffering)
            *sourceSeen = true;
        // A session held by a failure waits for the user; what ended was cut short.
        if (*sourceSeen && s.processingState == AudioPlayer::ProcessingState::Completed && generation == m_generation
            && !m_failed && !m_loading) {
            *sourceSeen = false; // one completion, one continuation
            continuation();
        }
    });
}

void BlessingAudioHandler::_onMusicComplete()
{
    if (!_config)
        return;
    const bool more = _currentCycle < _config->repetitions;
    if (more && _config->bellEnabled) {
        _playBell();
    } else if (more) {
        ++_currentCycle;
        _startCycle();
    } else if (_config->bellEnabled) {
        _playBellAfterLastCycle();
    } else if (_config->thanksgivingFormulaEnabled) {
        _playThanksgivingFormula();
    } else {
        _transitionToComplete();
    }
}

void BlessingAudioHandler::_transitionToComplete()
{
    {
        const Commanding commanding(m_commanding);
        _player->stop();
    }
    m_failed = false;
    m_holdPaused = false;
    m_currentStep = nullptr;
    const Duration duration = _config ? _config->cycleDuration : _cycleDuration;
    const qint64 cycles = _config ? _config->repetitions : _totalCycles;
    _phase = PlaybackPhase::Complete;
    _totalDuration = duration;
    publish(PlaybackState{
        .phase = PlaybackPhase::Complete,
        .position = Duration{},
        .totalDuration = duration,
        .currentCycle = cycles,
        .totalCycles = cycles,
        .isPlaying = false,
    });
    clearMediaSession(MediaProcessingState::Completed);
    qCInfo(lcHandler) << "Session complete";
    _config.reset();
    _recording.reset();
    _currentCycle = 0;
}

void BlessingAudioHandler::pausePlayback()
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

void BlessingAudioHandler::resumePlayback()
{
    if (m_failed && _config && m_currentStep && !m_loading) {
        qCInfo(lcHandler) << "Retrying the step after a failure";
        m_holdPaused = false;
        (this->*m_currentStep)();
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
    if (_config && m_stepVolume)
        _player->setVolume(m_stepVolume->first * m_mix.gain(m_stepVolume->second));
    if (mediaVolume() != mix.overall / 100.0)
        setMediaVolume(mix.overall / 100.0);
}

void BlessingAudioHandler::stopPlayback()
{
    ++m_generation;
    {
        const Commanding commanding(m_commanding);
        _player->stop();
    }
    m_loading = false;
    m_failed = false;
    m_holdPaused = false;
    m_currentStep = nullptr;
    m_stepVolume.reset();
    _config.reset();
    _recording.reset();
    _totalCycles = 0;
    _cycleDuration = Duration{};
    _currentCycle = 0;
    _phase = PlaybackPhase::Idle;
    _totalDuration = Duration{};
    publish(PlaybackState::idle());
    clearMediaSession(MediaProcessingState::Idle);
    qCInfo(lcHandler) << "Playback stopped";
}

void BlessingAudioHandler::_initializePositionListener()
{
    connect(_player.get(), &AudioPlayer::positionChanged, this, [this](Duration position) {
        const qint64 now = _clock.elapsed();
        if (now - _lastPositionUpdateMs < 100 || m_failed)
            return;
        if (_phase != PlaybackPhase::Formula && _phase != PlaybackPhase::Music)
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
    else if (_phase == PlaybackPhase::Bell)
        position = _bellPosition.value_or(_player->position());
    else
        position = _player->position();

    const PlaybackState state{
        .phase = args.phase.value_or(_phase),
        .position = position,
        .totalDuration = args.totalDuration.value_or(_totalDuration),
        .currentCycle = _currentCycle,
        .totalCycles = _config ? qint64(_config->repetitions) : _totalCycles,
        .isPlaying = args.isPlaying.value_or(_player->state().playing),
    };
    publish(state);
    _updateMediaMetadata(state);
}

PlaybackState BlessingAudioHandler::failureState(const QString &message, bool isPlaying) const
{
    return PlaybackState{
        .phase = _phase,
        .position = _player->position(),
        .totalDuration = _totalDuration,
        .currentCycle = _currentCycle,
        .totalCycles = _config ? qint64(_config->repetitions) : 0,
        .isPlaying = isPlaying,
        .errorMessage = message,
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
    if (_config && isPlayingPhase(_phase))
        _updateMediaMetadata(state);
    else if (_config)
        clearMediaSession(MediaProcessingState::Idle);
}

void BlessingAudioHandler::emitRefusal(const QString &message)
{
    qCWarning(lcHandler).noquote() << message;
    // Nothing was accepted: a running session goes on, and says so.
    publish(failureState(message, _config && !m_failed && _player->playing()));
}

void BlessingAudioHandler::_updateMediaMetadata(const PlaybackState &state)
{
    if (!_config)
        return;
    // Each step is its own entry on the desktop, with the length of its own
    // audio: the gong's is not the cycle the progress display holds it at.
    const bool inStep = isPlayingPhase(state.phase);
    setMediaItem(nowPlayingItem(state, *_config, _recording, m_generation,
                                inStep ? m_stepLength : state.totalDuration));

    QList<MediaControl> controls;
    if (isPlayingPhase(state.phase))
        controls = {state.isPlaying ? MediaControl::Pause : MediaControl::Play, MediaControl::Stop};
    const MediaProcessingState processing = state.phase == PlaybackPhase::Idle ? MediaProcessingState::Idle
        : state.phase == PlaybackPhase::Complete                             ? MediaProcessingState::Completed
                                                                             : MediaProcessingState::Ready;
    // The home screen holds the gong at the full cycle; the desktop follows
    // the gong itself.
    setMediaPlaybackState(MediaPlaybackState{
        .controls = controls,
        .playing = state.isPlaying,
        .position = state.phase == PlaybackPhase::Bell ? _player->position() : state.position,
        .processingState = processing,
    });
}

void BlessingAudioHandler::clearMediaSession(MediaProcessingState processingState)
{
    setMediaPlaybackState(MediaPlaybackState{.playing = false, .processingState = processingState});
    setMediaItem(std::nullopt);
}

void BlessingAudioHandler::publish(const PlaybackState &state)
{
    m_lastPublished = state;
    // Listeners hear a state only after the publishing operation has returned.
    QMetaObject::invokeMethod(this, [this, state] { emit playbackStateStream(state); }, Qt::QueuedConnection);
}

} // namespace vestrana
