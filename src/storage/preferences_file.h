#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vestrana::preferences_file {

// The preferences file's format, read alike by the app's store and the
// resident reminder: one JSON object whose members keep their JSON type.

struct Contents {
    QJsonObject values;
    // Why the file could not be read; empty when it was, or when there is none.
    QString error;
};
Contents read(const QString &filePath);

// A member as a typed read sees it: none when absent or of another type; an
// integer must be whole and within what a double holds exactly.
std::optional<qint64> intValue(const QJsonObject &values, const QString &key);
std::optional<bool> boolValue(const QJsonObject &values, const QString &key);
std::optional<QString> stringValue(const QJsonObject &values, const QString &key);

} // namespace vestrana::preferences_file
