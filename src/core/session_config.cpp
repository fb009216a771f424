/*
 * Implements SessionConfig's change-by-copy and its diagnostic JSON form: copyWith starts from a
 * copy of the current config and overwrites only the fields whose Changes entry is set, leaving
 * this object untouched.
 */
#include "core/session_config.h"

namespace vestrana {

SessionConfig SessionConfig::copyWith(const Changes &c) const
{
    SessionConfig next = *this;
    if (c.cycleDuration)
        next.cycleDuration = *c.cycleDuration;
    if (c.repetitions)
        next.repetitions = *c.repetitions;
    // clearFormulaId takes precedence over formulaId, so if both are given the formula is cleared
    // and the new id is ignored.
    if (c.clearFormulaId)
        next.formulaId.reset();
    else if (c.formulaId)
        next.formulaId = c.formulaId;
    if (c.bellEnabled)
        next.bellEnabled = *c.bellEnabled;
    if (c.thanksgivingFormulaEnabled)
        next.thanksgivingFormulaEnabled = *c.thanksgivingFormulaEnabled;
    if (c.silentModeEnabled)
        next.silentModeEnabled = *c.silentModeEnabled;
    if (c.isMale)
        next.isMale = *c.isMale;
    return next;
}

QJsonObject SessionConfig::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("cycleDurationSeconds"), wholeSeconds(cycleDuration));
    o.insert(QStringLiteral("repetitions"), repetitions);
    // A missing formula is written as JSON null rather than being left out, so every config gives
    // the same set of keys.
    o.insert(QStringLiteral("formulaId"), formulaId ? QJsonValue(*formulaId) : QJsonValue());
    o.insert(QStringLiteral("bellEnabled"), bellEnabled);
    o.insert(QStringLiteral("thanksgivingFormulaEnabled"), thanksgivingFormulaEnabled);
    o.insert(QStringLiteral("silentModeEnabled"), silentModeEnabled);
    o.insert(QStringLiteral("isMale"), isMale);
    return o;
}

} // namespace vestrana
