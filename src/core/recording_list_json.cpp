#include "core/recording_list_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vestrana {

QString writeRecordingList(const QList<CustomRecording> &recordings)
{
    QJsonArray array;
    for (const auto &r : recordings)
        array.append(r.toJson());
    QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // Qt writes U+FEFF as itself, and its reader drops one that opens a
    // string: as an escape it survives.
    json.replace("\xEF\xBB\xBF", "\\ufeff");
    return QString::fromUtf8(json);
}

std::optional<QList<CustomRecording>> readRecordingList(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QList<CustomRecording>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // What Qt reads is the UTF-8 form: a lone surrogate has become "?" there.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString() + QLatin1String(" at offset ") + QString::number(parseError.offset));
    if (!doc.isArray())
        return fail(QStringLiteral("not a JSON array"));

    const QJsonArray array = doc.array();
    QList<CustomRecording> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString element = QStringLiteral("element ") + QString::number(i) + QLatin1String(": ");
        if (!array.at(i).isObject())
            return fail(element + QLatin1String("not an object"));
        QString why;
        const auto recording = CustomRecording::fromJson(array.at(i).toObject(), &why);
        if (!recording)
            return fail(element + why);
        list.append(*recording);
    }
    return list;
}

} // namespace vestrana
