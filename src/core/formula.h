/*
 * Declares the built-in formula value type that QML reads through constant gadget properties. Each
 * field comes in a male and a female copy, and the accessors pick one side from an isMale flag.
 * Durations are kept as microseconds and given to QML as plain integer counts. Also declares the
 * catalogue lookup and the function that turns a formula id into the label screens show.
 */
#pragma once

#include "core/custom_recording.h"

#include <QObject>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace vestrana {

// A built-in blessing formula in its male and female variants.
struct Formula {
    // A gadget rather than a QObject: QML gets it as a value type, and since every property is
    // CONSTANT no change signals exist.
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString shortNameMale MEMBER shortNameMale CONSTANT)
    Q_PROPERTY(QString shortNameFemale MEMBER shortNameFemale CONSTANT)
    Q_PROPERTY(QString titleMale MEMBER titleMale CONSTANT)
    Q_PROPERTY(QString titleFemale MEMBER titleFemale CONSTANT)
    Q_PROPERTY(QString audioPathMale MEMBER audioPathMale CONSTANT)
    Q_PROPERTY(QString audioPathFemale MEMBER audioPathFemale CONSTANT)
    Q_PROPERTY(QString textMale MEMBER textMale CONSTANT)
    Q_PROPERTY(QString textFemale MEMBER textFemale CONSTANT)
    Q_PROPERTY(qint64 durationMaleUs READ durationMaleUs CONSTANT)
    Q_PROPERTY(qint64 durationFemaleUs READ durationFemaleUs CONSTANT)
    Q_PROPERTY(bool availableForMale MEMBER availableForMale CONSTANT)
    Q_PROPERTY(bool availableForFemale MEMBER availableForFemale CONSTANT)
    QML_VALUE_TYPE(formula)
public:
    QString id;
    QString shortNameMale;
    QString shortNameFemale;
    QString titleMale;
    QString titleFemale;
    QString audioPathMale;
    QString audioPathFemale;
    QString textMale;
    QString textFemale;
    // QML reads these through the qint64 getters below, as microsecond counts.
    std::chrono::microseconds durationMale{};
    std::chrono::microseconds durationFemale{};
    // The catalogue sets this false only for formula 6; availableForFemale is true for all eight.
    bool availableForMale = true;
    bool availableForFemale = true;

    qint64 durationMaleUs() const { return durationMale.count(); }
    qint64 durationFemaleUs() const { return durationFemale.count(); }

    // Invokable so QML can pick a side by gender. audioPath and duration below are neither
    // invokable nor properties, so QML cannot reach them.
    Q_INVOKABLE QString shortName(bool isMale) const { return isMale ? shortNameMale : shortNameFemale; }
    Q_INVOKABLE QString title(bool isMale) const { return isMale ? titleMale : titleFemale; }
    Q_INVOKABLE QString text(bool isMale) const { return isMale ? textMale : textFemale; }
    QString audioPath(bool isMale) const { return isMale ? audioPathMale : audioPathFemale; }
    std::chrono::microseconds duration(bool isMale) const { return isMale ? durationMale : durationFemale; }

    // The defaulted comparison checks every member, the full texts included.
    bool operator==(const Formula &) const = default;
};

// The eight built-in formulas in display order.
const QList<Formula> &formulaCatalogue();

// Exact, case-sensitive lookup; the first match in catalogue order, or nullptr.
const Formula *findFormula(const QString &id);

// The placeholder that stands for "no formula" everywhere.
inline const QString noFormulaDisplayValue = QStringLiteral("+");

// Returns noFormulaDisplayValue for no id, an unknown id, or a recording id missing from
// recordings.
QString getFormulaDisplayValue(const std::optional<QString> &formulaId, bool isMale,
                               const QList<CustomRecording> *recordings = nullptr);

} // namespace vestrana
