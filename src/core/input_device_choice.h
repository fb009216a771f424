#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// The microphones on offer and the one takes record from. Replaced whole.
struct InputDeviceChoice {
    Q_GADGET
    // [{id, name}], in the system's order.
    Q_PROPERTY(QVariantList devices MEMBER devices CONSTANT)
    // The stored choice, even while its device is absent; empty for the system's default.
    Q_PROPERTY(QString chosenId MEMBER chosenId CONSTANT)
    // The choice as it records now: the chosen device when present, else empty (the default).
    Q_PROPERTY(QString activeId READ activeId CONSTANT)
    // A choice is only offered when there is something to choose from.
    Q_PROPERTY(bool offered READ offered CONSTANT)
    QML_VALUE_TYPE(inputDeviceChoice)
public:
    QVariantList devices;
    QString chosenId;

    bool lists(const QString &id) const
    {
        for (const QVariant &device : devices) {
            if (device.toMap().value(QStringLiteral("id")).toString() == id)
                return true;
        }
        return false;
    }
    QString activeId() const { return lists(chosenId) ? chosenId : QString(); }
    bool offered() const { return devices.size() > 1; }
    bool operator==(const InputDeviceChoice &) const = default;
};

} // namespace vestrana
