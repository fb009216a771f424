/*
 * Lets QML reach the Romanian count wording, which puts a number together with the right form of a
 * noun. Every method is static and holds no state; each forwards straight to the romanian::
 * function of the same purpose.
 */
#pragma once

#include "core/romanian_count.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// The screens' way to the one Romanian count rule: "21 de repetări".
class Counts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The general form for any noun: the caller supplies both forms, and romanian::count chooses
    // one by n.
    Q_INVOKABLE static QString of(qint64 n, const QString &singular, const QString &plural)
    {
        return romanian::count(n, singular, plural);
    }
    Q_INVOKABLE static QString repetitions(qint64 n) { return romanian::repetitions(n); }
    Q_INVOKABLE static QString minutes(qint64 n) { return romanian::minutes(n); }
    Q_INVOKABLE static QString seconds(qint64 n) { return romanian::seconds(n); }
    Q_INVOKABLE static QString days(qint64 n) { return romanian::days(n); }
};

} // namespace vestrana
