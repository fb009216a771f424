/*
 * Serialises one user recording to a JSON object and reads it back, checking each member as it
 * goes. toJson writes the duration as whole milliseconds and createdAt as ISO text. fromJson needs
 * three strings, an integer millisecond count small enough for microseconds to hold, a parseable
 * ISO date-time, and a numeric or absent gain. The first failed check ends the read with no value
 * and, when the caller passed a pointer, a message naming the member.
 */
#include "core/custom_recording.h"

#include <QJsonValue>
#include <QVariant>

namespace vestrana {

namespace chr = std::chrono;

// duration_cast truncates toward zero, so 1,500,999 µs is written as 1500 and the sub-millisecond
// part is lost on the way back.
QJsonObject CustomRecording::toJson() const
{
    // JSON has no NaN or infinity: Qt writes null, which reads back as the default gain.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("filePath"), filePath},
        {QStringLiteral("durationMs"), qint64(chr::duration_cast<chr::milliseconds>(duration).count())},
        {QStringLiteral("createdAt"), toIsoString(createdAt)},
        {QStringLiteral("volumeGain"), volumeGain},
    };
}

std::optional<CustomRecording> CustomRecording::fromJson(const QJsonObject &object, QString *error)
{
    // Returns nullopt so that each check can end fromJson with a single "return fail(...)"; the
    // reason is stored only when the caller gave somewhere to put it.
    auto fail = [error](const QString &why) -> std::optional<CustomRecording> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // An absent key yields an undefined QJsonValue, which is not a string, so a missing member and
    // a mistyped one get the same message.
    auto requiredString = [&object](const QString &key) -> std::optional<QString> {
        const QJsonValue v = object.value(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };

    CustomRecording r;
    // The keys are checked in the order id, name, filePath and the first bad one is reported; an
    // empty string passes.
    for (auto [key, field] : {std::pair{QStringLiteral("id"), &r.id}, std::pair{QStringLiteral("name"), &r.name},
                              std::pair{QStringLiteral("filePath"), &r.filePath}}) {
        const auto value = requiredString(key);
        if (!value)
            return fail(QLatin1Char('"') + key + QLatin1String("\" is missing or not a string"));
        *field = *value;
    }

    // Qt's reader keeps a whole number as an integer however it was written
    // (3000.0, 3e3); a fraction of a millisecond is refused.
    const QVariant durationMs = object.value(QStringLiteral("durationMs")).toVariant();
    // A fraction such as 1500.5, a numeric string or a bool has another type id and is refused
    // here.
    if (durationMs.typeId() != QMetaType::LongLong)
        return fail(QStringLiteral("\"durationMs\" is missing or not an integer"));
    // Checked before the conversion: microseconds overflow beyond about 292,000 years.
    constexpr qint64 maxMs = chr::duration_cast<chr::milliseconds>(chr::microseconds::max()).count();
    const qint64 ms = durationMs.toLongLong();
    // Comparing in milliseconds keeps the multiply by 1000 in the conversion below from
    // overflowing; negatives inside the range are accepted.
    if (ms > maxMs || ms < -maxMs)
        return fail(QStringLiteral("\"durationMs\" is out of range"));
    r.duration = chr::milliseconds(ms);

    // The same rule as the three strings above: missing or non-string fails before any parsing.
    const auto createdAtText = requiredString(QStringLiteral("createdAt"));
    if (!createdAtText)
        return fail(QStringLiteral("\"createdAt\" is missing or not a string"));
    const auto createdAt = parseIsoDateTime(*createdAtText);
    if (!createdAt)
        return fail(QStringLiteral("\"createdAt\" is not an ISO 8601 date-time: ") + *createdAtText);
    r.createdAt = *createdAt;

    const QJsonValue gain = object.value(QStringLiteral("volumeGain"));
    // Absent and null both give 1.0, which matches what toJson writes for NaN; any other number,
    // zero or negative included, is kept as is.
    if (gain.isUndefined() || gain.isNull())
        r.volumeGain = 1.0;
    else if (gain.isDouble())
        r.volumeGain = gain.toDouble();
    else
        return fail(QStringLiteral("\"volumeGain\" is neither a number nor null"));
    return r;
}

} // namespace vestrana
