#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace vestrana {

// One running Vestrana per desktop session: the first process owns the app's
// bus name; a later launch asks it to come to the front and exits, so two
// players never fight over the audio.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString busName = QStringLiteral("ro.vestrana.Vestrana");
    static inline const QString objectPath = QStringLiteral("/ro/vestrana/Vestrana");

    explicit SingleInstance(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Role { Primary, Secondary };
    // Primary when this process now owns the name, or when there is no bus to
    // ask (then nothing can be shared anyway). Secondary after the running
    // instance has been asked to show itself.
    // With an action (ActivateAction's name, "start-session"), a secondary
    // asks the running instance for it instead of only to show itself.
    Role claim(const QString &action = {});

    // What a launch passes in Activate: the token the desktop gave it to
    // raise a window with ("activation-token" from XDG_ACTIVATION_TOKEN,
    // "desktop-startup-id" from DESKTOP_STARTUP_ID), when it has one.
    static QVariantMap launchPlatformData();
    // The token to raise the window with, from Activate's platform data; empty without one.
    static QString activationToken(const QVariantMap &platformData);

public slots:
    // org.freedesktop.Application, called by a second launch or the desktop.
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

signals:
    // platformData as the caller sent it; activationToken() reads it.
    void activationRequested(const QVariantMap &platformData);
    // An action asked of the running app (after its activation request).
    void actionRequested(const QString &name);

private:
    QDBusConnection m_bus;
    bool m_owner = false;
};

} // namespace vestrana
