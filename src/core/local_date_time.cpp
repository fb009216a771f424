#include "core/local_date_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vestrana {

namespace chr = std::chrono;

namespace {

LocalDateTime fromQDateTime(const QDateTime &local, chr::microseconds subMillisecond)
{
    const QDate d = local.date();
    const QTime t = local.time();
    const chr::local_days day{chr::year_month_day{chr::year{d.year()}, chr::month{unsigned(d.month())},
                                                  chr::day{unsigned(d.day())}}};
    return day + chr::hours{t.hour()} + chr::minutes{t.minute()} + chr::seconds{t.second()}
        + chr::milliseconds{t.msec()} + subMillisecond;
}

// The local wall-clock time of an instant given in microseconds since the epoch.
LocalDateTime localFromEpoch(chr::microseconds sinceEpoch)
{
    const auto ms = chr::floor<chr::milliseconds>(sinceEpoch);
    return fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime), sinceEpoch - ms);
}

QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

LocalDateTime currentLocalDateTime()
{
    return localFromEpoch(chr::duration_cast<chr::microseconds>(chr::system_clock::now().time_since_epoch()));
}

std::optional<LocalDateTime> makeLocalDateTime(int year, int month, int day, int hour, int minute, int second,
                                               int microsecond)
{
    const chr::year_month_day ymd{chr::year{year}, chr::month{unsigned(month)}, chr::day{unsigned(day)}};
    if (month < 1 || month > 12 || day < 1 || !ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || microsecond < 0 || microsecond > 999999)
        return std::nullopt;
    return chr::local_days{ymd} + chr::hours{hour} + chr::minutes{minute} + chr::seconds{second}
        + chr::microseconds{microsecond};
}

QString toIsoString(LocalDateTime value)
{
    const auto day = chr::floor<chr::days>(value);
    const chr::year_month_day ymd{day};
    const chr::hh_mm_ss<chr::microseconds> hms{value - day};
    const int year = int(ymd.year());
    // Years beyond four digits take the expanded form with a sign.
    QString text = year >= 0 && year <= 9999
        ? padded(year, 4)
        : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(qAbs(year), 6);
    const qint64 micros = hms.subseconds().count();
    text += QLatin1Char('-') + padded(unsigned(ymd.month()), 2) + QLatin1Char('-') + padded(unsigned(ymd.day()), 2)
        + QLatin1Char('T') + padded(hms.hours().count(), 2) + QLatin1Char(':') + padded(hms.minutes().count(), 2)
        + QLatin1Char(':') + padded(hms.seconds().count(), 2) + QLatin1Char('.') + padded(micros / 1000, 3);
    if (micros % 1000 != 0)
        text += padded(micros % 1000, 3);
    return text;
}

std::optional<LocalDateTime> parseIsoDateTime(const QString &text)
{
    // Extended or basic form; time, fraction and zone optional; "T" or a space between date and time.
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4}|[+-][0-9]{6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "\\s?(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&m](int group) { return m.captured(group).toInt(); };
    QString fraction = m.captured(7).left(6);
    const int micros = fraction.isEmpty() ? 0 : fraction.leftJustified(6, QLatin1Char('0')).toInt();
    const auto fields = makeLocalDateTime(number(1), number(2), number(3), number(4), number(5), number(6), micros);
    if (!fields)
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return fields;

    int offsetMinutes = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetMinutes = (hours * 60 + minutes) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The fields read as if in UTC, moved by the offset, give the instant.
    const chr::microseconds sinceEpoch = fields->time_since_epoch() - chr::minutes{offsetMinutes};
    return localFromEpoch(sinceEpoch);
}

} // namespace vestrana
