#include "core/recording_list_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace vestrana {

namespace {

// Qt's reader keeps 1000.0 and 1e3 as the integer 1000, yet a duration written
// that way is not an integer: only the text still tells. Given text that Qt
// has read as a JSON array, this returns the elements whose own "durationMs"
// is written with a fraction part or an exponent; nothing should the tokens
// not add up (the list is then refused rather than misread).
std::optional<QSet<qsizetype>> elementsWithFractionalDuration(const QString &text)
{
    // Most lists have none, which one search shows: such a duration follows
    // its key spelled out (Qt also takes ".5"), or the key is spelled with
    // escapes (Qt takes "\a" for "a" too).
    static const QRegularExpression suspect(QStringLiteral(R"(durationMs"[ \t\n\r]*:[^,}\]]*[.eE]|\\)"));
    if (!suspect.match(text).hasMatch())
        return QSet<qsizetype>();

    // In valid JSON every token is a string, a punctuation mark or a bare
    // number or literal; the spaces between them are all that is left.
    // Possessive: a long string costs no backtracking state.
    static const QRegularExpression token(
        QStringLiteral(R"("[^"\\]*+(?:\\.[^"\\]*+)*+"|[][{},:]|[^][{},:" \t\n\r]++)"),
        QRegularExpression::DotMatchesEverythingOption);
    QSet<qsizetype> found;
    int depth = 0;
    qsizetype element = 0;
    QStringView lastString;
    QString key; // of the member being read in an element
    for (const QRegularExpressionMatch &m : token.globalMatch(text)) {
        const QStringView t = m.capturedView();
        switch (t.front().unicode()) {
        case u'[':
        case u'{': ++depth; break;
        case u']':
        case u'}': --depth; break;
        case u',':
            if (depth == 1) {
                ++element;
                key.clear();
            }
            break;
        case u':':
            // Escapes in a key are rare; Qt decodes those.
            if (depth == 2)
                key = lastString.contains(u'\\')
                    ? QJsonDocument::fromJson('[' + lastString.toUtf8() + ']').array().at(0).toString()
                    : lastString.sliced(1, lastString.size() - 2).toString();
            break;
        case u'"': lastString = t; break;
        default:
            if (depth == 2 && key == u"durationMs"
                && (t.contains(u'.') || t.contains(u'e') || t.contains(u'E')))
                found.insert(element);
        }
    }
    if (depth != 0)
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
    // What Qt reads is the UTF-8 form: a lone surrogate has become "?" there.
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString() + QLatin1String(" at offset ") + QString::number(parseError.offset));
    if (!doc.isArray())
        return fail(QStringLiteral("not a JSON array"));

    const QJsonArray array = doc.array();
    const auto fractional = elementsWithFractionalDuration(QString::fromUtf8(utf8));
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
