/*
 * Keeps the latest playback state for QML. The holder subscribes to the player's state stream when
 * it is first read, and each emitted state replaces the stored one.
 */
#include "providers/playback_provider.h"

#include "providers/audio_handler_provider.h"
#include "services/blessing_audio_handler.h"

#include <QQmlEngine>

namespace vestrana {

const Provider<PlaybackStateHolder> playbackStateProvider{
    QStringLiteral("playbackStateProvider"),
    [](ProviderContainer &c) {
        auto holder = std::make_shared<PlaybackStateHolder>(nullptr);
        // Reading the player here creates its entry first, so tear-down releases the holder before
        // the player.
        QObject::connect(c.read(audioHandlerProvider), &BlessingAudioHandler::playbackStateStream, holder.get(),
                         &PlaybackStateHolder::publish);
        return holder;
    },
};

PlaybackStateHolder *PlaybackStateHolder::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *container = ProviderContainer::of(qmlEngine);
    Q_ASSERT_X(container, "PlaybackStateHolder::create", "no state container attached to the QML engine");
    auto *holder = container->read(playbackStateProvider);
    QJSEngine::setObjectOwnership(holder, QJSEngine::CppOwnership);
    return holder;
}

void PlaybackStateHolder::publish(const PlaybackState &state)
{
    m_state = state;
    m_hasState = true;
    // A fresh state clears an earlier failure. fail keeps the last state and only sets the flag.
    m_failed = false;
    emit stateChanged();
}

void PlaybackStateHolder::fail()
{
    m_failed = true;
    emit stateChanged();
}

} // namespace vestrana
