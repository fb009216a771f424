/*
 * Holds an inhibition of suspend and idle on the session bus while playback is wanted, trying the
 * desktop portal first and the ScreenSaver service when the portal call fails. onPlaybackState
 * records what is wanted, and update brings what is held into line with it. At most one
 * asynchronous request is outstanding, marked by m_pending, and a successful reply calls update
 * again, so a change that arrived meanwhile is acted on. release sends the matching close without
 * waiting for an answer, and setHeld reports only changes between held and not held.
 */
#include "desktop/sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInhibit, "SleepInhibitor")

namespace vestrana {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Portal Inhibit flags; acquire ORs them into 12 to block both suspend and idle.
constexpr uint inhibitSuspend = 4;
constexpr uint inhibitIdle = 8;
constexpr int callTimeoutMs = 5000;
} // namespace

SleepInhibitor::SleepInhibitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

SleepInhibitor::~SleepInhibitor()
{
    // The wish is cleared first, so nothing that reads it asks for a new inhibition while the
    // object is destroyed.
    m_wanted = false;
    release();
}

void SleepInhibitor::onPlaybackState(const PlaybackState &state)
{
    // A paused session in a playing phase, like any other phase, does not keep the machine awake.
    const bool wanted = isPlayingPhase(state.phase) && state.isPlaying;
    // Where nothing can inhibit, ask again at the next start or resume, not at
    // every position update of the running session.
    if (wanted && !m_wanted)
        m_unavailable = false;
    m_wanted = wanted;
    update();
}

void SleepInhibitor::update()
{
    if (m_pending)
        return; // the reply re-checks what is wanted
    // Once both services have failed, m_unavailable stops a retry at every state update;
    // onPlaybackState clears it only when playing starts anew.
    if (m_wanted && m_held == Held::None && !m_unavailable)
        acquire();
    else if (!m_wanted && m_held != Held::None)
        release();
}

void SleepInhibitor::acquire()
{
    if (!m_bus.isConnected()) {
        qCInfo(lcInhibit) << "No session bus; the machine may sleep during a session";
        m_unavailable = true;
        return;
    }
    // The flag stays set through the portal attempt and, on failure, through the ScreenSaver
    // attempt, so update starts no second request in between.
    m_pending = true;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    // The empty first argument is the portal's parent window identifier; none is given.
    call << QString() << (inhibitSuspend | inhibitIdle) << QVariantMap{{QStringLiteral("reason"), reason}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qCInfo(lcInhibit).noquote() << "Inhibit portal unavailable:" << reply.error().message();
            // m_pending is left true here, because the fallback call's reply clears it.
            acquireScreenSaver();
            return;
        }
        m_pending = false;
        // The reply path names the portal's request object; closing that object in release ends
        // the inhibition.
        m_portalHandle = reply.value().path();
        setHeld(Held::Portal);
        // If playback stopped while the call ran, this releases right away.
        update();
    });
}

void SleepInhibitor::acquireScreenSaver()
{
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("Vestrana") << reason;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // Not an error for the user: sessions still play, the machine may just sleep.
            qCInfo(lcInhibit).noquote() << "No inhibitor service:" << reply.error().message();
            // With m_unavailable set, no further attempt is made until playback goes from not
            // wanted to wanted again.
            m_unavailable = true;
            return;
        }
        // The cookie is the only way to lift this inhibition later, through UnInhibit.
        m_cookie = reply.value();
        setHeld(Held::ScreenSaver);
        update();
    });
}

void SleepInhibitor::release()
{
    if (m_held == Held::Portal) {
        // Neither close call is awaited; the state drops to None at once.
        m_bus.asyncCall(QDBusMessage::createMethodCall(portalService, m_portalHandle,
                                                       QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Close")));
        m_portalHandle.clear();
    } else if (m_held == Held::ScreenSaver) {
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_bus.asyncCall(call);
    }
    setHeld(Held::None);
}

void SleepInhibitor::setHeld(Held held)
{
    const bool was = isHeld();
    m_held = held;
    // A switch between Portal and ScreenSaver emits nothing; only a change between None and held
    // does.
    if (was != isHeld())
        emit heldChanged(isHeld());
}

} // namespace vestrana
