#pragma once

#include "core/session_config.h"
#include "storage/preferences_store.h"

#include <QString>
#include <functional>
#include <optional>

namespace vestrana {

namespace PrefKeys {
inline const QString cycleDurationSeconds = QStringLiteral("cycle_duration_seconds");
inline const QString repetitions = QStringLiteral("repetitions");
inline const QString formulaId = QStringLiteral("formula_id");
inline const QString bellEnabled = QStringLiteral("bell_enabled");
inline const QString thanksgivingFormulaEnabled = QStringLiteral("thanksgiving_formula_enabled");
inline const QString silentModeEnabled = QStringLiteral("silent_mode_enabled");
inline const QString isMale = QStringLiteral("is_male");
inline const QString customRecordings = QStringLiteral("custom_recordings");
} // namespace PrefKeys

// Reads and writes the session configuration as seven individual keys.
class PreferencesService
{
public:
    using Done = PreferencesStore::Done;

    explicit PreferencesService(PreferencesStore *store) : m_store(store) {}

    SessionConfig loadConfig() const;
    // Writes the seven keys as one change of the store: all of them or, on
    // failure (its error reaches done), none.
    void saveConfig(const SessionConfig &config, Done done) const;

    PreferencesStore *store() const { return m_store; }

private:
    std::optional<qint64> _getInt(const QString &key) const { return m_store->getInt(key); }

    PreferencesStore *m_store;
};

} // namespace vestrana
