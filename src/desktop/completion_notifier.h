#pragma once

#include "core/playback_state.h"

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace vestrana {

// Tells the desktop that a session has ended while the window was not in
// front: through the notification portal where one answers, otherwise the
// notification service. Calls are asynchronous; a missing or failing service
// only costs the notice.
class CompletionNotifier : public QObject
{
    Q_OBJECT
public:
    using WindowActive = std::function<bool()>;

    explicit CompletionNotifier(WindowActive windowActive,
                                const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);

    static QString title();
    // The completion view's summary, "7 repetări × 1:30".
    static QString summary(const PlaybackState &state);

public slots:
    void onPlaybackState(const vestrana::PlaybackState &state);

private:
    void _notifyThroughPortal(const QString &body);
    void _notifyThroughService(const QString &body);

    WindowActive m_windowActive;
    QDBusConnection m_bus;
    // One notice per completed session, however often the state is republished.
    bool m_complete = false;
};

} // namespace vestrana
