/*
 * Keeps one running instance per session bus. claim tries to own a well-known name; if another
 * process owns it, claim asks that owner to activate itself over the org.freedesktop.Application
 * interface. The owner exports its slots, and each incoming call emits activationRequested.
 */
#include "platform/single_instance.h"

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
    // Only the owner registered anything that needs releasing.
    if (m_owner) {
        m_bus.unregisterService(busName);
        m_bus.unregisterObject(objectPath);
    }
}

SingleInstance::Role SingleInstance::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCInfo(lcInstance) << "No session bus; not checking for a running instance";
        return Role::Primary;
    }
    // The object is exported before the name is requested, so a caller that already sees the name
    // can reach the slots.
    m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
    // DontQueueService makes a taken name fail at once instead of waiting in line, and
    // DontAllowReplacement keeps a later process from taking the name over.
    const auto reply = m_bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return Role::Primary;
    }
    m_bus.unregisterObject(objectPath);

    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    // Activate's only argument is the platform-data map, which is sent empty.
    call << QVariantMap();
    // This process has nothing else to do meanwhile; events still run so the
    // owner can be this very process in tests.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, 5000);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        // The owner does not answer (hung or gone): better a second window than none.
        qCWarning(lcInstance).noquote() << "Failed to reach the running instance:" << answer.errorMessage();
        return Role::Primary;
    }
    return Role::Secondary;
}

void SingleInstance::Activate(const QVariantMap &)
{
    // The arguments of this method and the two below are ignored; all three only emit the same
    // signal.
    emit activationRequested();
}

void SingleInstance::Open(const QStringList &, const QVariantMap &)
{
    emit activationRequested();
}

void SingleInstance::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    emit activationRequested();
}

} // namespace vestrana
