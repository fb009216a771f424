/*
 * Holds the microphone choice and the device list as one InputDeviceChoice published to QML. The
 * constructor takes the chosen id from the recording service. refresh() asks the service for
 * devices and replaces only the list. choose() checks an id, publishes it, passes it to the
 * service and stores or removes it in the preferences. publish() drops a state equal to the
 * current one, so stateChanged fires only on a real change.
 */
#include "ui/input_device_notifier.h"

#include "audio/recording_service.h"
#include "ui/session_config_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcInputDevice, "InputDeviceNotifier")

namespace vestrana {

namespace {
// Device ids are short names; a longer value is not one of ours.
constexpr qsizetype maxIdLength = 1024;
} // namespace

InputDeviceNotifier::InputDeviceNotifier(RecordingService *service, PreferencesStore *store, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_store(store)
{
    // Starts from the service's current device, so the state matches what the next take would use
    // before any refresh.
    m_state.chosenId = QString::fromUtf8(m_service->inputDevice());
}

QString InputDeviceNotifier::storedChoice(const PreferencesStore &store)
{
    const QString &key = PrefKeys::recordingInputDevice;
    // A missing key gives empty without a warning; only a stored value that cannot be an id is
    // logged.
    if (!store.contains(key))
        return {};
    const std::optional<QString> id = store.getString(key);
    if (!id || id->size() > maxIdLength) {
        qCWarning(lcInputDevice).noquote() << "Ignored the stored" << key << "(not a device id)";
        return {};
    }
    return *id;
}

void InputDeviceNotifier::publish(const InputDeviceChoice &next)
{
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

void InputDeviceNotifier::refresh()
{
    // The QPointer drops the result if the notifier is destroyed before the device list arrives.
    m_service->inputDevices([self = QPointer(this)](const QList<AudioRecorder::InputDevice> &devices) {
        if (!self)
            return;
        // Copying the state keeps chosenId, so a chosen device absent from the new list stays
        // chosen.
        InputDeviceChoice next = self->m_state;
        next.devices.clear();
        for (const auto &device : devices) {
            next.devices.append(QVariantMap{{QStringLiteral("id"), QString::fromUtf8(device.id)},
                                            {QStringLiteral("name"), device.description}});
        }
        self->publish(next);
    });
}

void InputDeviceNotifier::choose(const QString &id)
{
    // An empty id, meaning the system default, skips the list check.
    if (!id.isEmpty() && !m_state.lists(id)) {
        qCWarning(lcInputDevice).noquote() << "Refused an input that is not listed:" << id;
        return;
    }
    if (id == m_state.chosenId)
        return;
    InputDeviceChoice next = m_state;
    next.chosenId = id;
    publish(next);
    // The service gets the new id right after publishing; a failure to save it is only logged, not
    // undone.
    m_service->setInputDevice(id.toUtf8());
    const QString &key = PrefKeys::recordingInputDevice;
    auto logged = [key](const std::optional<StorageError> &error) {
        if (error)
            qCWarning(lcInputDevice).noquote() << "Failed to save" << key + u':' << error->detail;
    };
    // The default removes the key instead of storing an empty string, so storedChoice finds no key
    // and returns empty silently.
    if (id.isEmpty())
        m_store->remove(key, logged);
    else
        m_store->setString(key, id, logged);
}

} // namespace vestrana
