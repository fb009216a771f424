/*
 * Announces a finished session once per completion, and only while the window is not active.
 * onPlaybackState detects the step into the Complete phase using m_complete. It then sends
 * AddNotification to the notification portal. If that call errors, the same body goes to the
 * notification service's Notify. Every call is asynchronous, and its watcher deletes itself when
 * the call finishes.
 */
#include "desktop/completion_notifier.h"

#include "core/romanian_count.h"
#include "core/duration_text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>
#include <algorithm>

Q_LOGGING_CATEGORY(lcCompletionNotifier, "CompletionNotifier")

namespace vestrana {

namespace {
const QString kAppId = QStringLiteral("ro.vestrana.Vestrana");
// One id: a new session's notice replaces the last one still shown.
const QString kPortalNotificationId = QStringLiteral("session-complete");

} // namespace

CompletionNotifier::CompletionNotifier(WindowActive windowActive, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_windowActive(std::move(windowActive))
    , m_bus(bus)
{
}

QString CompletionNotifier::title()
{
    return QStringLiteral("Sesiune completă");
}

QString CompletionNotifier::summary(const PlaybackState &state)
{
    return romanian::repetitions(state.totalCycles) + QStringLiteral(" × ") + lengthText(state.totalDuration);
}

void CompletionNotifier::onPlaybackState(const PlaybackState &state)
{
    const bool complete = state.phase == PlaybackPhase::Complete;
    // Only the transition counts: the states Music, Complete, Complete notify once, and a later
    // Complete after any other phase notifies again.
    const bool justCompleted = complete && !m_complete;
    m_complete = complete;
    // With no window-active function set, the window counts as inactive and the notice is sent.
    // The flag was already updated above, so a skipped notice is not retried.
    if (!justCompleted || (m_windowActive && m_windowActive()))
        return;
    if (!m_bus.isConnected()) {
        qCInfo(lcCompletionNotifier) << "No session bus; the completed session is not announced";
        return;
    }
    _notifyThroughPortal(summary(state));
}

void CompletionNotifier::_notifyThroughPortal(const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Notification"), QStringLiteral("AddNotification"));
    QVariantMap notification{
        {QStringLiteral("title"), title()},
        {QStringLiteral("body"), body},
        {QStringLiteral("priority"), QStringLiteral("normal")},
    };
    // The fixed id makes the portal replace a notice that is still showing instead of stacking a
    // new one.
    call << kPortalNotificationId << notification;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The body is captured by value so the fallback can send the same text. A successful reply
    // needs nothing further.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, body](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (!w->isError())
            return;
        qCInfo(lcCompletionNotifier).noquote()
            << "No notification portal, using the notification service:" << w->error().message();
        _notifyThroughService(body);
    });
}

void CompletionNotifier::_notifyThroughService(const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), kAppId},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
    };
    // Notify takes the app name, a replaces-id of 0 for a new notice, the icon (here the app id),
    // the summary, the body, no actions, the hints, and an expiry of -1 to leave the timeout to
    // the server.
    call << QStringLiteral("Vestrana") << uint(0) << kAppId << title() << body << QStringList() << hints
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError())
            qCWarning(lcCompletionNotifier).noquote() << "Failed to show the notification:" << w->error().message();
    });
}

} // namespace vestrana
