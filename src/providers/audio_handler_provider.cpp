/*
 * Supplies the session player and the playback commands from the state container. The player is
 * the process-wide instance, lent to the container. PlaybackControls wraps it, and its
 * configuration callbacks read the session config and the recordings from the container when a
 * configured session starts, not when the controls are made. startConfiguredSession resolves the
 * configured formula to a recording before forwarding the start.
 */
#include "providers/audio_handler_provider.h"

#include "providers/sound_mix_provider.h"
#include "services/blessing_audio_handler.h"
#include "services/playback_controls.h"

#include "constants/recording_constants.h"
#include "providers/recordings_provider.h"
#include "providers/session_provider.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcControls, "PlaybackControls")

namespace vestrana {

const Provider<BlessingAudioHandler> audioHandlerProvider{
    QStringLiteral("audioHandlerProvider"),
    [](ProviderContainer &) {
        // The process owns the player for its whole life; the container only borrows it.
        return std::shared_ptr<BlessingAudioHandler>(BlessingAudioHandler::instance(), [](BlessingAudioHandler *) {});
    },
};

void connectSoundMix(BlessingAudioHandler *handler, SoundMixNotifier *mix)
{
    // Pushing the current state first makes the player match the mix before any change arrives.
    handler->setMix(mix->state());
    // The handler is the context object, so this connection ends when the handler is destroyed.
    QObject::connect(mix, &SoundMixNotifier::stateChanged, handler, [handler, mix] { handler->setMix(mix->state()); });
    QObject::connect(handler, &BlessingAudioHandler::volumeRequested, mix, &SoundMixNotifier::setOverallFraction);
}

const Provider<PlaybackControls> playbackControlsProvider{
    QStringLiteral("playbackControlsProvider"),
    [](ProviderContainer &c) {
        // The container outlives its entries.
        return std::make_shared<PlaybackControls>(
            c.read(audioHandlerProvider),
            PlaybackControls::Configuration{
                .config = [&c] { return c.read(sessionConfigProvider); },
                .recordings = [&c] { return c.read(recordingsProvider); },
            });
    },
};

PlaybackControls::PlaybackControls(BlessingAudioHandler *handler, Configuration configuration, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_configuration(std::move(configuration))
{
}

PlaybackControls *PlaybackControls::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *container = ProviderContainer::of(qmlEngine);
    Q_ASSERT_X(container, "PlaybackControls::create", "no state container attached to the QML engine");
    auto *controls = container->read(playbackControlsProvider);
    // CppOwnership stops the QML engine from deleting the container's object when the singleton is
    // collected.
    QJSEngine::setObjectOwnership(controls, QJSEngine::CppOwnership);
    return controls;
}

void PlaybackControls::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    // The signal goes first, so listeners see the start before the player acts on it.
    emit sessionStarting(config, recording);
    m_handler->startSession(config, recording);
}

void PlaybackControls::startConfiguredSession()
{
    SessionConfigNotifier *holder = m_configuration.config ? m_configuration.config() : nullptr;
    // With no config callback or no holder, nothing starts and a warning is logged.
    if (!holder) {
        qCWarning(lcControls) << "No configuration to start a session with";
        return;
    }
    const SessionConfig config = holder->state();
    if (!isRecordingId(config.formulaId)) {
        startSession(config, std::nullopt);
        return;
    }
    RecordingsNotifier *library = m_configuration.recordings ? m_configuration.recordings() : nullptr;
    const std::optional<CustomRecording> recording = library ? library->find(*config.formulaId) : std::nullopt;
    // When the formula names a recording that is missing, or there is no recordings library, the
    // formula is cleared and no session starts.
    if (!recording) {
        qCInfo(lcControls).noquote() << "The configured recording is gone, formula cleared:" << *config.formulaId;
        holder->clearFormula();
        return;
    }
    startSession(config, recording);
}

void PlaybackControls::pause()
{
    m_handler->pausePlayback();
}

void PlaybackControls::resume()
{
    m_handler->resumePlayback();
}

void PlaybackControls::stop()
{
    m_handler->stopPlayback();
}

} // namespace vestrana
