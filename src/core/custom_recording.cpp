#include "core/custom_recording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>
#include <charconv>
#include <cmath>

namespace vestrana {

namespace chr = std::chrono;

QString jsonDouble(double value)
{
    // JSON has no NaN or infinity; null reads back as the default gain.
    if (!std::isfinite(value))
        return QStringLiteral("null");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString jsonString(const QString &value)
{
    QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Qt writes U+FEFF as itself, and its reader drops one at the start of a
    // string: as an escape it survives.
    json.replace("\xEF\xBB\xBF", "\\ufeff");
    return QString::fromUtf8(json.sliced(1, json.size() - 2));
}

QString CustomRecording::toJson() const
{
    const qint64 durationMs = chr::duration_cast<chr::milliseconds>(duration).count();
    return QLatin1String("{\"id\":") + jsonString(id) + QLatin1String(",\"name\":") + jsonString(name)
        + QLatin1String(",\"filePath\":") + jsonString(filePath) + QLatin1String(",\"durationMs\":")
        + QString::number(durationMs) + QLatin1String(",\"createdAt\":") + jsonString(toIsoString(createdAt))
        + QLatin1String(",\"volumeGain\":") + jsonDouble(volumeGain) + QLatin1Char('}');
}

std::optional<CustomRecording> CustomRecording::fromJson(const QJsonObject &object, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<CustomRecording> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto requiredString = [&object](const QString &key) -> std::optional<QString> {
        const QJsonValue v = object.value(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };

    CustomRecording r;
    for (auto [key, field] : {std::pair{QStringLiteral("id"), &r.id}, std::pair{QStringLiteral("name"), &r.name},
                              std::pair{QStringLiteral("filePath"), &r.filePath}}) {
        const auto value = requiredString(key);
        if (!value)
            return fail(QLatin1Char('"') + key + QLatin1String("\" is missing or not a string"));
        *field = *value;
    }

    // Whole numbers arrive as integers however they were written (3000.0 too);
    // readRecordingList refuses those from the text.
    const QVariant durationMs = object.value(QStringLiteral("durationMs")).toVariant();
    if (durationMs.typeId() != QMetaType::LongLong)
        return fail(QStringLiteral("\"durationMs\" is missing or not an integer"));
    // Checked before the conversion: microseconds overflow beyond about 292,000 years.
    constexpr qint64 maxMs = chr::duration_cast<chr::milliseconds>(chr::microseconds::max()).count();
    const qint64 ms = durationMs.toLongLong();
    if (ms > maxMs || ms < -maxMs)
        return fail(QStringLiteral("\"durationMs\" is out of range"));
    r.duration = chr::milliseconds(ms);

    const auto createdAtText = requiredString(QStringLiteral("createdAt"));
    if (!createdAtText)
        return fail(QStringLiteral("\"createdAt\" is missing or not a string"));
    const auto createdAt = parseIsoDateTime(*createdAtText);
    if (!createdAt)
        return fail(QStringLiteral("\"createdAt\" is not an ISO 8601 date-time: ") + *createdAtText);
    r.createdAt = *createdAt;

    const QJsonValue gain = object.value(QStringLiteral("volumeGain"));
    if (gain.isUndefined() || gain.isNull())
        r.volumeGain = 1.0;
    else if (gain.isDouble())
        r.volumeGain = gain.toDouble();
    else
        return fail(QStringLiteral("\"volumeGain\" is neither a number nor null"));
    return r;
}

} // namespace vestrana
