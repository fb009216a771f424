/*
 * Tracks whether the desktop prefers a dark look. It starts from the palette's lightness, then
 * reads the portal's color-scheme asynchronously and subscribes to its changes. A portal answer of
 * dark or light overrides the palette. Otherwise, application palette changes seen by the event
 * filter decide. prefersDarkChanged fires only when the value actually flips.
 */
#include "desktop/desktop_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

Q_LOGGING_CATEGORY(lcDesktop, "DesktopSettings")

namespace vestrana {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant v)
{
    // Peels every wrapping layer, so a variant inside a variant holding a uint ends as the plain
    // uint.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

DesktopSettings::DesktopSettings(QObject *parent)
    : QObject(parent)
{
    m_dark = paletteIsDark();
    if (qApp)
        qApp->installEventFilter(this);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcDesktop) << "No session bus; following the palette";
        return;
    }
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));

    // Asynchronous: a missing or hung portal must never stall start-up.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearance << colorScheme;
    // Times out after 2000 ms, and that timeout arrives as an error reply, so start-up keeps the
    // palette guess.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QVariant> reply = *w;
        if (reply.isError()) {
            qCDebug(lcDesktop) << "No settings portal:" << reply.error().message();
            return;
        }
        // A value that cannot convert to uint becomes 0, which counts as no preference.
        applyPortalValue(unwrap(reply.value()).toUInt());
    });
}

void DesktopSettings::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The signal carries namespace, key and value; changes to any other setting are ignored.
    if (args.size() < 3 || args.at(0).toString() != appearance || args.at(1).toString() != colorScheme)
        return;
    applyPortalValue(unwrap(args.at(2)).toUInt());
}

void DesktopSettings::applyPortalValue(uint scheme)
{
    // 1 prefers dark, 2 prefers light, 0 no preference (then the palette decides).
    if (scheme == 1 || scheme == 2) {
        m_portalKnown = true;
        setDark(scheme == 1);
    } else {
        m_portalKnown = false;
        setDark(paletteIsDark());
    }
}

bool DesktopSettings::eventFilter(QObject *watched, QEvent *event)
{
    // While the portal gives a preference, palette changes are not allowed to override it.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_portalKnown)
        setDark(paletteIsDark());
    return QObject::eventFilter(watched, event);
}

void DesktopSettings::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit prefersDarkChanged(dark);
}

bool DesktopSettings::paletteIsDark() const
{
    // Without a GUI application, there is no palette, so the answer is light.
    if (!qGuiApp)
        return false;
    // For example, a window color with lightness 0.2 counts as dark, and 0.9 counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace vestrana
