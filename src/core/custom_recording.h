#pragma once

#include "core/local_date_time.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace vestrana {

// One formula the user recorded; replaced whole, never edited in place.
struct CustomRecording {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString filePath MEMBER filePath CONSTANT)
    Q_PROPERTY(qint64 durationUs READ durationUs CONSTANT)
    Q_PROPERTY(double volumeGain MEMBER volumeGain CONSTANT)
    QML_VALUE_TYPE(customRecording)
public:
    QString id;
    QString name;
    QString filePath;
    std::chrono::microseconds duration{};
    LocalDateTime createdAt{};
    double volumeGain = 1.0;

    qint64 durationUs() const { return duration.count(); }
    CustomRecording withName(const QString &newName) const
    {
        CustomRecording copy = *this;
        copy.name = newName;
        return copy;
    }
    bool operator==(const CustomRecording &) const = default;

    QJsonObject toJson() const;
    // Nothing when a member is missing or malformed; error says which. A
    // whole number of milliseconds reads alike however it is written
    // (1000, 1000.0, 1e3).
    static std::optional<CustomRecording> fromJson(const QJsonObject &object, QString *error = nullptr);
};

} // namespace vestrana
