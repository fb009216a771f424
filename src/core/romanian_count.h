#pragma once

#include <QString>

namespace vestrana::romanian {

// A number with its noun as Romanian reads it: "1 repetare", "2 repetări",
// "20 de repetări", "101 repetări", "120 de repetări". Zero takes the plural
// without "de" ("0 repetări").
QString count(qint64 n, const QString &singular, const QString &plural);

QString repetitions(qint64 n);
QString minutes(qint64 n);
QString seconds(qint64 n);
QString days(qint64 n);
QString sessions(qint64 n);

} // namespace vestrana::romanian
