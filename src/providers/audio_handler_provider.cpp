#include "providers/audio_handler_provider.h"

#include "services/blessing_audio_handler.h"
#include "services/playback_controls.h"

#include <QQmlEngine>

namespace vestrana {

const Provider<BlessingAudioHandler> audioHandlerProvider{
    QStringLiteral("audioHandlerProvider"),
    [](ProviderContainer &) {
        // The process owns the player for its whole life; the container only borrows it.
        return std::shared_ptr<BlessingAudioHandler>(BlessingAudioHandler::instance(), [](BlessingAudioHandler *) {});
    },
};

const Provider<PlaybackControls> playbackControlsProvider{
    QStringLiteral("playbackControlsProvider"),
    [](ProviderContainer &c) { return std::make_shared<PlaybackControls>(c.read(audioHandlerProvider)); },
};

PlaybackControls::PlaybackControls(BlessingAudioHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
}

PlaybackControls *PlaybackControls::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *container = ProviderContainer::of(qmlEngine);
    Q_ASSERT_X(container, "PlaybackControls::create", "no state container attached to the QML engine");
    auto *controls = container->read(playbackControlsProvider);
    QJSEngine::setObjectOwnership(controls, QJSEngine::CppOwnership);
    return controls;
}

void PlaybackControls::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    emit sessionStarting(config, recording);
    m_handler->startSession(config, recording);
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
