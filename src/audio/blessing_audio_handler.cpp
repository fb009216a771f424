/*
 * Turns each user call and each player signal into an engine event and runs it through feed().
 * feed() passes the state and the event to engine::step, keeps the state it returns, and carries
 * out the returned commands. Load, Play, Pause, Stop, SetVolume and SetMediaName go to the player.
 * Publish and AnnounceStart become signals queued to this object, so listeners get them after the
 * current call returns. ShowStep and ClearStep are emitted at once. Events raised while commands
 * run wait in m_pending and are stepped in order afterwards.
 */
#include "audio/blessing_audio_handler.h"

#include <QFileInfo>
#include <QLoggingCategory>

// Debug lines (one per position update) are off unless a logging rule asks
// for them; bench/measure_playback.py measures the update cadence from them.
Q_LOGGING_CATEGORY(lcHandler, "BlessingAudioHandler", QtInfoMsg)

namespace vestrana {

namespace {

// Buffering and Ready both count as Ready. A value outside the listed cases falls through to None.
engine::PlayerView::Source sourceOf(AudioPlayer::ProcessingState state)
{
    using Source = engine::PlayerView::Source;
    switch (state) {
    case AudioPlayer::ProcessingState::Idle: return Source::None;
    case AudioPlayer::ProcessingState::Loading: return Source::Loading;
    case AudioPlayer::ProcessingState::Buffering:
    case AudioPlayer::ProcessingState::Ready: return Source::Ready;
    case AudioPlayer::ProcessingState::Completed: return Source::Completed;
    }
    return Source::None;
}

} // namespace

BlessingAudioHandler::BlessingAudioHandler(std::unique_ptr<AudioPlayer> player, std::shared_ptr<Clock> clock,
                                           QObject *parent)
    : QObject(parent)
    , _player(std::move(player))
    , m_clock(std::move(clock))
{
    // The unique_ptr owns the player, so its Qt parent is cleared to keep that parent from
    // deleting it a second time.
    _player->setParent(nullptr);
    // Seeds the engine's last position-update time with the clock's reading at construction.
    m_state.lastPositionUpdateMs = m_clock->monotonicMs();
    connect(_player.get(), &AudioPlayer::stateChanged, this, [this](AudioPlayer::State s) {
        // A Completed state reaches the engine only as StepDone, not as a PlayerChanged with the
        // Completed source.
        if (s.processingState == AudioPlayer::ProcessingState::Completed)
            feed(engine::ev::StepDone{});
        else
            feed(engine::ev::PlayerChanged{s.playing, sourceOf(s.processingState)});
    });
    connect(_player.get(), &AudioPlayer::errorOccurred, this,
            [this](const QString &error) { feed(engine::ev::ServerLost{error}); });
    connect(_player.get(), &AudioPlayer::interruptionChanged, this, [this](bool interrupted) {
        if (interrupted)
            feed(engine::ev::CallBegins{});
        else
            feed(engine::ev::CallEnds{});
    });
    connect(_player.get(), &AudioPlayer::positionChanged, this, [this](Duration position) {
        // Each position is stamped with the clock's reading when it arrives.
        feed(engine::ev::Position{position, m_clock->monotonicMs()});
    });
}

BlessingAudioHandler::~BlessingAudioHandler()
{
    // _player is destroyed after this body, before the QObject base is. Disconnecting first keeps
    // its signals from running feed() on a handler whose members are already gone.
    _player->disconnect(this);
}

void BlessingAudioHandler::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    feed(engine::ev::Start{config, recording});
}

void BlessingAudioHandler::pausePlayback()
{
    feed(engine::ev::Pause{});
}

void BlessingAudioHandler::resumePlayback()
{
    feed(engine::ev::Resume{});
}

void BlessingAudioHandler::stopPlayback()
{
    feed(engine::ev::Stop{});
}

void BlessingAudioHandler::setMix(const SoundMix &mix)
{
    feed(engine::ev::MixChange{mix});
}

// The event is always queued first. If this call comes from inside carryOut (say, a Load whose
// file is missing feeds SourceError), m_feeding is set, so the event only waits. It is stepped
// after the rest of the current transition's commands.
void BlessingAudioHandler::feed(engine::Event event)
{
    m_pending.append(std::move(event));
    if (m_feeding)
        return;
    m_feeding = true;
    while (!m_pending.isEmpty()) {
        // m_state is moved into the step and replaced on the next line, before any command runs.
        // Code called from the commands therefore sees the new state.
        engine::Transition t = engine::step(std::move(m_state), m_pending.takeFirst());
        m_state = std::move(t.state);
        for (const engine::Command &command : std::as_const(t.commands))
            carryOut(command);
    }
    m_feeding = false;
}

void BlessingAudioHandler::carryOut(const engine::Command &command)
{
    std::visit(
        [this](const auto &c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, engine::cmd::Load>) {
                // A source that must exist but is relative or not a regular file fails at once
                // with an empty message, and the player is never asked to load it.
                if (c.mustExist) {
                    const QFileInfo file(c.source);
                    if (!file.isAbsolute() || !file.isFile()) {
                        feed(engine::ev::SourceError{c.load, QString(), true});
                        return;
                    }
                }
                // The load id goes back with the reply, so the engine can tell which of its loads
                // a result belongs to.
                const quint64 load = c.load;
                _player->load(c.source, [this, load](const AudioPlayer::LoadResult &result) {
                    if (result.ok())
                        feed(engine::ev::Loaded{load, result.duration});
                    else
                        feed(engine::ev::SourceError{load, result.error});
                });
            } else if constexpr (std::is_same_v<T, engine::cmd::Play>) {
                _player->play();
            } else if constexpr (std::is_same_v<T, engine::cmd::Pause>) {
                _player->pause();
            } else if constexpr (std::is_same_v<T, engine::cmd::Stop>) {
                _player->stop();
            } else if constexpr (std::is_same_v<T, engine::cmd::SetVolume>) {
                _player->setVolume(c.volume);
            } else if constexpr (std::is_same_v<T, engine::cmd::SetMediaName>) {
                _player->setMediaName(c.name);
            } else if constexpr (std::is_same_v<T, engine::cmd::Publish>) {
                // Listeners hear a state only after the publishing operation has returned.
                QMetaObject::invokeMethod(
                    this,
                    [this, state = c.state, session = c.sessionState] {
                        emit playbackStateStream(state);
                        // Only states flagged as session states also go to sessionStateStream; the
                        // rest reach playbackStateStream alone.
                        if (session)
                            emit sessionStateStream(state);
                    },
                    Qt::QueuedConnection);
            } else if constexpr (std::is_same_v<T, engine::cmd::AnnounceStart>) {
                // In order with the states: before the first one of this session.
                QMetaObject::invokeMethod(
                    this, [this, config = c.config, recording = c.recording] { emit sessionStarting(config, recording); },
                    Qt::QueuedConnection);
            } else if constexpr (std::is_same_v<T, engine::cmd::ShowStep>) {
                // Unlike Publish, these two are emitted synchronously, inside the running feed().
                emit nowPlayingChanged(c.state, c.audio);
            } else if constexpr (std::is_same_v<T, engine::cmd::ClearStep>) {
                emit nowPlayingCleared(c.completed);
            } else if constexpr (std::is_same_v<T, engine::cmd::Log>) {
                // An unknown level logs nothing.
                switch (c.level) {
                case engine::cmd::Log::Level::Debug: qCDebug(lcHandler).noquote() << c.text; break;
                case engine::cmd::Log::Level::Info: qCInfo(lcHandler).noquote() << c.text; break;
                case engine::cmd::Log::Level::Warning: qCWarning(lcHandler).noquote() << c.text; break;
                }
            }
        },
        command);
}

} // namespace vestrana
