/*
 * Makes one process per desktop session own the app's bus name and serve
 * org.freedesktop.Application at objectPath, while any later launch forwards its request there and
 * stops. claim decides the role. The owner keeps the name until it is destroyed and turns incoming
 * Activate, Open and ActivateAction calls into signals. A secondary sends one blocking call that
 * carries launchPlatformData, so the owner can raise its window with the launch's token, which
 * activationToken reads back out.
 */
#include "desktop/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "SingleInstance")

namespace vestrana {

SingleInstance::SingleInstance(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

SingleInstance::~SingleInstance()
{
    // Only the process that got the name registered anything to take back; a secondary already
    // dropped its object in claim.
    if (m_owner) {
        m_bus.unregisterService(busName);
        m_bus.unregisterObject(objectPath);
    }
}

SingleInstance::Role SingleInstance::claim(const QString &action)
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCInfo(lcInstance) << "No session bus; not checking for a running instance";
        return Role::Primary;
    }
    // The object is exported before the name is requested, so calls that arrive the moment the
    // name is owned already find their slots.
    m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
    // DontQueueService makes a taken name fail at once instead of waiting in line, so a second
    // launch learns right away that it is secondary.
    const auto reply = m_bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return Role::Primary;
    }
    // The object served only the owner's role, so a secondary unregisters it before it calls the
    // owner.
    m_bus.unregisterObject(objectPath);

    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, QStringLiteral("org.freedesktop.Application"),
                                                       action.isEmpty() ? QStringLiteral("Activate")
                                                                        : QStringLiteral("ActivateAction"));
    // ActivateAction takes a name, a parameter list and platform data; an empty list is sent as
    // the parameter.
    if (!action.isEmpty())
        call << action << QVariant::fromValue(QVariantList());
    call << launchPlatformData();
    // This process has nothing else to do meanwhile; events still run so the
    // owner can be this very process in tests.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, 5000);
    // Only a bus error counts as failure; any normal reply means the owner took the request.
    if (answer.type() == QDBusMessage::ErrorMessage) {
        // The owner does not answer (hung or gone): better a second window than none.
        qCWarning(lcInstance).noquote() << "Failed to reach the running instance:" << answer.errorMessage();
        return Role::Primary;
    }
    return Role::Secondary;
}

QVariantMap SingleInstance::launchPlatformData()
{
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), id);
    return data;
}

QString SingleInstance::activationToken(const QVariantMap &platformData)
{
    // Desktops that only know startup notification send its id, which the
    // activation protocol accepts as a token too.
    for (const auto *key : {"activation-token", "desktop-startup-id"}) {
        // The first key in order wins, and a value that is not a non-empty string is skipped, so a
        // map with an empty activation-token still yields the startup id.
        const QVariant value = platformData.value(QLatin1String(key));
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

void SingleInstance::Activate(const QVariantMap &platformData)
{
    emit activationRequested(platformData);
}

// The uris are not used: this call only brings the window forward, as Activate does.
void SingleInstance::Open(const QStringList &, const QVariantMap &platformData)
{
    emit activationRequested(platformData);
}

void SingleInstance::ActivateAction(const QString &name, const QVariantList &, const QVariantMap &platformData)
{
    // Activation is emitted first, so the window is up when the action is handled.
    emit activationRequested(platformData);
    emit actionRequested(name);
}

} // namespace vestrana
