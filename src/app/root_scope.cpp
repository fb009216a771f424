/*
 * Holds the app's provider container: the constructor puts the store and, when given, the player
 * in as shared values, applies the overrides, then reads the player entry. The destructor
 * interrupts any running session before disposing the container.
 */
#include "app/root_scope.h"

#include "app/entries.h"
#include "audio/blessing_audio_handler.h"
#include "journal/session_logger.h"
#include "storage/preferences_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRootScope, "RootScope")

namespace vestrana {

RootScope::RootScope(std::unique_ptr<PreferencesStore> store, std::unique_ptr<BlessingAudioHandler> player,
                     const std::function<void(ProviderContainer &)> &overrides)
    : m_store(store.get())
{
    m_container.overrideWithValue(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(store)));
    if (player)
        m_container.overrideWithValue(audioHandlerProvider, std::shared_ptr<BlessingAudioHandler>(std::move(player)));
    if (overrides)
        overrides(m_container);
    // Read after the overrides, so a replaced audio entry is the one kept.
    m_player = m_container.read(audioHandlerProvider);
}

RootScope::~RootScope()
{
    endSession(SessionEnd::Interrupted);
    m_container.dispose();
}

void RootScope::attach(QQmlEngine &engine)
{
    m_container.attach(&engine);
}

void RootScope::endSession(SessionEnd how)
{
    // The player publishes after its call returns: what it has published so
    // far reaches the journal before the end is decided.
    QCoreApplication::sendPostedEvents(m_player, QEvent::MetaCall);
    if (!m_player->hasSession())
        return;
    // exists() is checked so only a logger already made is told; read() here would make one.
    if (how == SessionEnd::Interrupted && m_container.exists(sessionLoggerProvider))
        m_container.read(sessionLoggerProvider)->interrupt();
    qCInfo(lcRootScope) << "Ending the running session:" << (how == SessionEnd::Stopped ? "stopped" : "interrupted");
    m_player->stopPlayback();
    QCoreApplication::sendPostedEvents(m_player, QEvent::MetaCall);
}

} // namespace vestrana
