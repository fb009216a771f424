/*
 * Builds Romanian count phrases: count() chooses between the singular, a plain plural and a plural
 * with "de" from the number's magnitude, and each named helper only supplies its noun pair to it.
 */
#include "core/romanian_count.h"

#include <cstdlib>

namespace vestrana::romanian {

QString count(qint64 n, const QString &singular, const QString &plural)
{
    // The sign is ignored for the choice but kept in the printed number: -1 gives "-1 zi" and -20
    // gives "-20 de zile".
    const qint64 magnitude = std::llabs(n);
    if (magnitude == 1)
        return QString::number(n) + u' ' + singular;
    // "de" comes between the noun and a number whose last two digits are 00 or 20..99.
    const qint64 lastTwo = magnitude % 100;
    // Zero also has lastTwo == 0, so it is excluded here: 0 gives "0 zile", 100 gives "100 de
    // zile" and 119 gives "119 zile".
    const bool withDe = magnitude != 0 && (lastTwo == 0 || lastTwo >= 20);
    return QString::number(n) + (withDe ? QStringLiteral(" de ") : QStringLiteral(" ")) + plural;
}

QString repetitions(qint64 n)
{
    return count(n, QStringLiteral("repetare"), QStringLiteral("repetări"));
}

QString minutes(qint64 n)
{
    return count(n, QStringLiteral("minut"), QStringLiteral("minute"));
}

QString seconds(qint64 n)
{
    return count(n, QStringLiteral("secundă"), QStringLiteral("secunde"));
}

QString days(qint64 n)
{
    return count(n, QStringLiteral("zi"), QStringLiteral("zile"));
}

QString sessions(qint64 n)
{
    return count(n, QStringLiteral("sesiune"), QStringLiteral("sesiuni"));
}

} // namespace vestrana::romanian
