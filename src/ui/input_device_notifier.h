#pragma once

#include "core/input_device_choice.h"
#include "storage/preferences_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class RecordingService;

namespace PrefKeys {
inline const QString recordingInputDevice = QStringLiteral("recording_input_device");
} // namespace PrefKeys

// The single holder of the microphone choice. The list is asked for afresh
// by refresh() (devices come and go while the app runs); a choice is stored
// under its key and handed to the recording service for the next take. A
// stored device that is absent stays chosen, so it is used again once it is
// back, and meanwhile takes record from the system's default input.
class InputDeviceNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vestrana::InputDeviceChoice state READ state NOTIFY stateChanged)
public:
    InputDeviceNotifier(RecordingService *service, PreferencesStore *store, QObject *parent = nullptr);

    static InputDeviceNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The stored choice; empty (logged) when it is absent or not a device id.
    static QString storedChoice(const PreferencesStore &store);

    const InputDeviceChoice &state() const { return m_state; }

    Q_INVOKABLE void refresh();
    // An id from the list, or empty for the system's default; anything else is refused (logged).
    Q_INVOKABLE void choose(const QString &id);

signals:
    void stateChanged();

private:
    void publish(const InputDeviceChoice &next);

    RecordingService *m_service;
    PreferencesStore *m_store;
    InputDeviceChoice m_state;
};

} // namespace vestrana
