#include "core/local_date_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vestrana {

namespace chr = std::chrono;

namespace {

LocalDateTime fromQDateTime(const QDateTime &local, chr::microseconds plus)
{
    const QDate d = local.date();
    const QTime t = local.time();
    const chr::local_days day{chr::year_month_day{chr::year{d.year()}, chr::month{unsigned(d.month())},
                                                  chr::day{unsigned(d.day())}}};
    return day + chr::hours{t.hour()} + chr::minutes{t.minute()} + chr::seconds{t.second()}
        + chr::milliseconds{t.msec()} + plus;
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
    const qint64 micros = hms.subseconds().count();
    const QDate date(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
    const QTime time(int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()),
                     int(micros / 1000));
    // Qt's times stop at the millisecond: the microseconds follow where there are any.
    QString text = date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(Qt::ISODateWithMs);
    if (micros % 1000 != 0)
        text += padded(micros % 1000, 3);
    return text;
}

std::optional<LocalDateTime> parseIsoDateTime(const QString &text)
{
    // Qt reads seconds to the millisecond, rounding; the fraction after the
    // seconds is taken from the text instead, cut to the microsecond.
    static const QRegularExpression fractionPattern(QStringLiteral("(?<=:[0-9]{2}:[0-9]{2})[.,]([0-9]+)(?=[Zz+-]|$)"));
    const QRegularExpressionMatch fraction = fractionPattern.match(text);
    QString wholeSeconds = text;
    if (fraction.hasMatch())
        wholeSeconds.remove(fraction.capturedStart(), fraction.capturedLength());
    QDateTime parsed = QDateTime::fromString(wholeSeconds, Qt::ISODate);
    // Without a zone the fields are the local wall-clock time as they stand,
    // even one a clock change skips here: they are read as if in UTC.
    const bool zoned = parsed.timeSpec() != Qt::LocalTime;
    if (!zoned)
        parsed.setTimeSpec(Qt::UTC);
    if (!parsed.isValid())
        return std::nullopt;
    const QDateTime local = zoned ? parsed.toLocalTime() : parsed;
    // Years Qt cannot read back (a zone can move a date across 1 or 9999) are refused.
    if (local.date().year() < 1 || local.date().year() > 9999)
        return std::nullopt;
    const int micros = fraction.captured(1).left(6).leftJustified(6, QLatin1Char('0')).toInt();
    return fromQDateTime(local, chr::microseconds(micros));
}

} // namespace vestrana
