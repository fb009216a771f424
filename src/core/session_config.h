/*
 * Exposes the session configuration to QML as a value type whose properties are all CONSTANT; a
 * change is made in C++ through copyWith, which returns a new config built from the old one.
 */
#pragma once

#include "core/durations.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vestrana {

// The user's choice for the next session; replaced whole on every change.
struct SessionConfig {
    Q_GADGET
    Q_PROPERTY(qint64 cycleDurationUs READ cycleDurationUs CONSTANT)
    Q_PROPERTY(int repetitions MEMBER repetitions CONSTANT)
    Q_PROPERTY(QString formulaId READ formulaIdOrEmpty CONSTANT)
    Q_PROPERTY(bool hasFormula READ hasFormula CONSTANT)
    Q_PROPERTY(bool bellEnabled MEMBER bellEnabled CONSTANT)
    Q_PROPERTY(bool thanksgivingFormulaEnabled MEMBER thanksgivingFormulaEnabled CONSTANT)
    Q_PROPERTY(bool silentModeEnabled MEMBER silentModeEnabled CONSTANT)
    Q_PROPERTY(bool isMale MEMBER isMale CONSTANT)
    QML_VALUE_TYPE(sessionConfig)
public:
    Duration cycleDuration = defaultCycleDuration;
    int repetitions = 1;
    std::optional<QString> formulaId;
    bool bellEnabled = false;
    bool thanksgivingFormulaEnabled = false;
    bool silentModeEnabled = false;
    bool isMale = true;

    // Named optional arguments: config.copyWith({.repetitions = 7}).
    struct Changes {
        std::optional<Duration> cycleDuration;
        std::optional<int> repetitions;
        std::optional<QString> formulaId;
        std::optional<bool> bellEnabled;
        std::optional<bool> thanksgivingFormulaEnabled;
        std::optional<bool> silentModeEnabled;
        std::optional<bool> isMale;
        // An unset formulaId means "keep", so this flag is the only way to remove the formula; it
        // wins when both are set.
        bool clearFormulaId = false;
    };
    SessionConfig copyWith(const Changes &c) const;

    // Diagnostic form only; persistence uses individual keys.
    QJsonObject toJson() const;

    qint64 cycleDurationUs() const { return cycleDuration.count(); }
    // QML gets an empty string when no formula is chosen; hasFormula tells that case apart from a
    // formula whose id is itself empty.
    QString formulaIdOrEmpty() const { return formulaId.value_or(QString()); }
    bool hasFormula() const { return formulaId.has_value(); }

    // Compares every field, including whether formulaId is present, so copyWith with an empty
    // Changes gives an equal config.
    bool operator==(const SessionConfig &) const = default;
};

} // namespace vestrana
