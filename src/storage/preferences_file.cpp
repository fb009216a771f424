#include "storage/preferences_file.h"

#include <QFile>
#include <QJsonDocument>
#include <cmath>

namespace vestrana::preferences_file {

Contents read(const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, parseError.errorString()};
    if (!doc.isObject())
        return {{}, QStringLiteral("top level is not an object")};
    // Qt's parser drops a U+FEFF inside a key but files the key by its text
    // with it, so lookups by the key can miss it and a rewrite reorders it.
    // Inserted one by one, every key is filed by the text it has.
    const QJsonObject parsed = doc.object();
    QJsonObject values;
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        values.insert(it.key(), it.value());
    return {values, {}};
}

std::optional<qint64> intValue(const QJsonObject &values, const QString &key)
{
    const QJsonValue v = values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return v.toInteger();
}

std::optional<bool> boolValue(const QJsonObject &values, const QString &key)
{
    const QJsonValue v = values.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<QString> stringValue(const QJsonObject &values, const QString &key)
{
    const QJsonValue v = values.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace vestrana::preferences_file
