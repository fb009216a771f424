#pragma once

#include "core/durations.h"
#include "core/formula.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// Read-only view of the constant catalogue and presets for the screens.
class CatalogueBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormulaCatalogue)
    QML_SINGLETON
    Q_PROPERTY(QList<vestrana::Formula> formulas READ formulas CONSTANT)
    Q_PROPERTY(QList<vestrana::DurationPreset> durationPresets READ durationPresetList CONSTANT)
    Q_PROPERTY(QList<int> repetitionPresets READ repetitionPresetList CONSTANT)
    Q_PROPERTY(int minRepetitions READ minReps CONSTANT)
    Q_PROPERTY(int maxRepetitions READ maxReps CONSTANT)
    Q_PROPERTY(QString noFormula READ noFormula CONSTANT)
public:
    using QObject::QObject;

    QList<Formula> formulas() const { return formulaCatalogue(); }
    QList<DurationPreset> durationPresetList() const { return durationPresets(); }
    QList<int> repetitionPresetList() const { return repetitionPresets(); }
    int minReps() const { return minRepetitions; }
    int maxReps() const { return maxRepetitions; }
    QString noFormula() const { return noFormulaDisplayValue; }

    // Formulas offered to the gender: a man is not offered the ones said only by women.
    Q_INVOKABLE QList<vestrana::Formula> formulasFor(bool isMale) const;
    // The text that stands for the configured formula ("+" for none).
    // recordings: a list of customRecording values, or undefined when not known.
    Q_INVOKABLE QString displayValue(const QString &formulaId, bool isMale, const QVariant &recordings = {}) const;
    // The label of the preset with this duration, or of the 60 s preset.
    Q_INVOKABLE QString presetLabel(qint64 durationUs) const;
    Q_INVOKABLE bool isRecordingId(const QString &id) const;
    // The catalogue entry with exactly this id, or undefined.
    Q_INVOKABLE QVariant formulaById(const QString &id) const;
};

} // namespace vestrana
