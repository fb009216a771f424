#include "core/recording_list_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace vestrana {

namespace {

// Qt's reader stores 1000.0 and 1e3 as the integer 1000, yet a duration
// written that way is not an integer. The text still tells: this returns the
// array elements whose "durationMs" is written with a fraction or exponent.
// The text has parsed as a JSON array already; should this scanner still
// find it inconsistent, it says so with nothing and the list is unreadable.
std::optional<QSet<qsizetype>> elementsWithFractionalDuration(QStringView text)
{
    struct Frame {
        bool isObject;
        bool expectKey;
        QString key;
        qsizetype index;
    };
    QList<Frame> stack;
    QSet<qsizetype> found;
    const qsizetype n = text.size();
    const auto isJsonSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    // The JSON reader skips a byte-order mark before the value; so does this.
    qsizetype i = n > 0 && text[0] == QChar(0xFEFF) ? 1 : 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'{' || c == u'[') {
            stack.append({c == u'{', c == u'{', {}, 0});
            ++i;
        } else if (c == u'}' || c == u']') {
            if (stack.isEmpty() || stack.last().isObject != (c == u'}'))
                return std::nullopt;
            stack.removeLast();
            ++i;
        } else if (c == u',') {
            if (stack.isEmpty())
                return std::nullopt;
            if (stack.last().isObject)
                stack.last().expectKey = true;
            else
                ++stack.last().index;
            ++i;
        } else if (c == u':') {
            if (stack.isEmpty() || !stack.last().isObject)
                return std::nullopt;
            stack.last().expectKey = false;
            ++i;
        } else if (c == u'"') {
            qsizetype end = i + 1;
            while (end < n && text[end] != u'"')
                end += text[end] == u'\\' ? 2 : 1;
            if (end >= n)
                return std::nullopt;
            ++end;
            if (!stack.isEmpty() && stack.last().isObject && stack.last().expectKey) {
                const QStringView token = text.mid(i, end - i);
                // Escapes in a key are rare; let the JSON reader decode those.
                stack.last().key = token.contains(u'\\')
                    ? QJsonDocument::fromJson("[" + token.toUtf8() + "]").array().at(0).toString()
                    : token.mid(1, token.size() - 2).toString();
            }
            i = end;
        } else if (isJsonSpace(c)) {
            ++i;
        } else { // a number or a literal
            qsizetype end = i;
            while (end < n && !isJsonSpace(text[end]) && text[end] != u',' && text[end] != u']' && text[end] != u'}')
                ++end;
            const QStringView token = text.mid(i, end - i);
            if (stack.size() == 2 && stack[1].isObject && stack[1].key == u"durationMs"
                && (token.contains(u'.') || token.contains(u'e') || token.contains(u'E')))
                found.insert(stack[0].index);
            i = end;
        }
    }
    if (!stack.isEmpty())
        return std::nullopt;
    return found;
}

} // namespace

QString writeRecordingList(const QList<CustomRecording> &recordings)
{
    QStringList objects;
    objects.reserve(recordings.size());
    for (const auto &r : recordings)
        objects.append(r.toJson());
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

std::optional<QList<CustomRecording>> readRecordingList(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QList<CustomRecording>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString() + QLatin1String(" at offset ") + QString::number(parseError.offset));
    if (!doc.isArray())
        return fail(QStringLiteral("not a JSON array"));

    const QJsonArray array = doc.array();
    const auto fractional = elementsWithFractionalDuration(text);
    if (!fractional)
        return fail(QStringLiteral("inconsistent JSON text"));
    QList<CustomRecording> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString element = QStringLiteral("element ") + QString::number(i) + QLatin1String(": ");
        if (!array.at(i).isObject())
            return fail(element + QLatin1String("not an object"));
        if (fractional->contains(i))
            return fail(element + QLatin1String("\"durationMs\" is missing or not an integer"));
        QString why;
        const auto recording = CustomRecording::fromJson(array.at(i).toObject(), &why);
        if (!recording)
            return fail(element + why);
        list.append(*recording);
    }
    return list;
}

} // namespace vestrana
