/*
 * Turns a duration into text in two styles, a spoken length or an m:ss clock. Both start from the
 * same whole-second count, with negatives clamped to zero.
 */
#include "core/duration_text.h"

#include <QStringList>
#include <algorithm>

namespace vestrana {

namespace {
qint64 wholeSecondsOf(std::chrono::microseconds duration)
{
    // The cast truncates toward zero, so 59.9 s gives 59 and −0.5 s gives 0 even before the clamp.
    return std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}
} // namespace

QString lengthText(std::chrono::microseconds duration)
{
    const qint64 seconds = wholeSecondsOf(duration);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours > 0)
        parts << QStringLiteral("%1 h").arg(hours);
    if (minutes > 0)
        parts << QStringLiteral("%1 min").arg(minutes);
    // Seconds are shown only under an hour, and also when minutes are zero so that 0 reads "0 s",
    // not an empty string. Example: 3725 s gives "1 h 2 min", 60 s gives "1 min", 3600 s gives "1
    // h".
    if (hours == 0 && (rest > 0 || minutes == 0))
        parts << QStringLiteral("%1 s").arg(rest);
    return parts.join(QLatin1Char(' '));
}

QString clockText(std::chrono::microseconds duration)
{
    const qint64 seconds = wholeSecondsOf(duration);
    // Minutes never roll over into hours: 3667 s gives "61:07".
    return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vestrana
