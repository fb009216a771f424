#include "storage/preferences_service.h"

#include <algorithm>
#include <limits>

namespace vestrana {

SessionConfig PreferencesService::loadConfig() const
{
    SessionConfig c;
    // A count of seconds that microseconds cannot hold is an invalid value, like a text.
    constexpr qint64 maxSeconds = std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();
    if (const auto s = _getInt(PrefKeys::cycleDurationSeconds); s && *s <= maxSeconds && *s >= -maxSeconds)
        c.cycleDuration = std::chrono::seconds(*s);
    if (const auto r = _getInt(PrefKeys::repetitions)) {
        // Out-of-int values are tampering; the player refuses them like any other bad count.
        c.repetitions = int(std::clamp<qint64>(*r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    c.formulaId = m_store->getString(PrefKeys::formulaId);
    c.bellEnabled = m_store->getBool(PrefKeys::bellEnabled).value_or(false);
    c.thanksgivingFormulaEnabled = m_store->getBool(PrefKeys::thanksgivingFormulaEnabled).value_or(false);
    c.silentModeEnabled = m_store->getBool(PrefKeys::silentModeEnabled).value_or(false);
    c.isMale = m_store->getBool(PrefKeys::isMale).value_or(true);
    return c;
}

void PreferencesService::saveConfig(const SessionConfig &config, Done done) const
{
    // One write for all seven keys: a crash cannot leave a mix of two configurations.
    using Value = PreferencesStore::Value;
    m_store->apply({{PrefKeys::cycleDurationSeconds, Value(qint64(wholeSeconds(config.cycleDuration)))},
                    {PrefKeys::repetitions, Value(qint64(config.repetitions))},
                    {PrefKeys::formulaId, config.formulaId ? std::optional<Value>(*config.formulaId) : std::nullopt},
                    {PrefKeys::bellEnabled, Value(config.bellEnabled)},
                    {PrefKeys::thanksgivingFormulaEnabled, Value(config.thanksgivingFormulaEnabled)},
                    {PrefKeys::silentModeEnabled, Value(config.silentModeEnabled)},
                    {PrefKeys::isMale, Value(config.isMale)}},
                   std::move(done));
}

} // namespace vestrana
