/*
 * Gives the screens a QML view of the constant formula catalogue. It filters formulas by gender,
 * turns a formula id and an optional recordings list into display text, maps a duration to a
 * preset label and looks up an entry by id. Each method hands off to the core functions and only
 * converts QML values (strings, QVariant) into their types.
 */
#include "ui/catalogue_bridge.h"

#include "core/recording_constants.h"

namespace vestrana {

QList<Formula> CatalogueBridge::formulasFor(bool isMale) const
{
    QList<Formula> out;
    for (const auto &f : formulaCatalogue()) {
        // For a man only entries with availableForMale pass; when isMale is false, every entry
        // passes.
        if (!isMale || f.availableForMale)
            out.append(f);
    }
    return out;
}

QString CatalogueBridge::displayValue(const QString &formulaId, bool isMale, const QVariant &recordings) const
{
    // An empty id from QML means no formula is configured, so it becomes nullopt.
    const std::optional<QString> id = formulaId.isEmpty() ? std::nullopt : std::optional<QString>(formulaId);
    // Undefined or null recordings from QML pass nullptr, so the core function gets no list at
    // all.
    if (!recordings.isValid() || recordings.isNull())
        return getFormulaDisplayValue(id, isMale, nullptr);
    QList<CustomRecording> list;
    if (recordings.canConvert<QList<CustomRecording>>()) {
        list = recordings.value<QList<CustomRecording>>();
    } else {
        // A JavaScript array arrives as a variant list, so each element is converted on its own.
        for (const QVariant &v : recordings.toList())
            list.append(v.value<CustomRecording>());
    }
    return getFormulaDisplayValue(id, isMale, &list);
}

QString CatalogueBridge::presetLabel(qint64 durationUs) const
{
    if (const auto *p = findDurationPreset(Duration(durationUs)))
        return p->label;
    // Any other duration falls back to the default cycle duration's preset, which is dereferenced
    // unchecked.
    return findDurationPreset(defaultCycleDuration)->label;
}

bool CatalogueBridge::isRecordingId(const QString &id) const
{
    return vestrana::isRecordingId(id);
}

QVariant CatalogueBridge::formulaById(const QString &id) const
{
    const Formula *f = findFormula(id);
    // Copies the entry, or returns an invalid QVariant, which QML sees as undefined.
    return f ? QVariant::fromValue(*f) : QVariant();
}

} // namespace vestrana
