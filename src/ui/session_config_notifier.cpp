/*
 * Applies the configuration operations to the value PreferencesService loads at construction. Each
 * operation builds the next value with copyWith and drops it when it fails validation; otherwise
 * it hands the value to replace, which notifies and starts a save.
 */
#include "ui/session_config_notifier.h"

#include "core/formula.h"
#include "core/recording_constants.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcSessionConfig, "SessionConfigNotifier")

namespace vestrana {

SessionConfigNotifier::SessionConfigNotifier(PreferencesService *prefsService, QObject *parent)
    : QObject(parent)
    , _prefsService(prefsService)
    , m_state(prefsService->loadConfig())
{
}

void SessionConfigNotifier::toggleGender()
{
    replace(m_state.copyWith({.isMale = !m_state.isMale}));
}

void SessionConfigNotifier::toggleBell()
{
    replace(m_state.copyWith({.bellEnabled = !m_state.bellEnabled}));
}

void SessionConfigNotifier::toggleSilentMode()
{
    replace(m_state.copyWith({.silentModeEnabled = !m_state.silentModeEnabled}));
}

void SessionConfigNotifier::toggleThanksgivingFormula()
{
    replace(m_state.copyWith({.thanksgivingFormulaEnabled = !m_state.thanksgivingFormulaEnabled}));
}

void SessionConfigNotifier::updateFormula(const std::optional<QString> &formulaId)
{
    // No id clears the formula; the QString overload sends an empty string here too.
    if (!formulaId) {
        replace(m_state.copyWith({.clearFormulaId = true}));
        return;
    }
    // A recording id is taken as is: the home screen checks it exists before playing.
    if (!isRecordingId(formulaId) && !findFormula(*formulaId))
        return;
    // Reached only for a recording id or a known formula; any other id returns with the state
    // untouched and nothing notified or saved.
    replace(m_state.copyWith({.formulaId = formulaId}));
}

void SessionConfigNotifier::updateFormula(const QString &formulaId)
{
    updateFormula(formulaId.isEmpty() ? std::nullopt : std::optional<QString>(formulaId));
}

void SessionConfigNotifier::updateRepetitions(int n)
{
    // Counts outside minRepetitions..maxRepetitions are bounded to the nearer limit, not refused.
    replace(m_state.copyWith({.repetitions = qBound(minRepetitions, n, maxRepetitions)}));
}

void SessionConfigNotifier::updateDuration(Duration d)
{
    // Only a duration that matches a preset is accepted; any other returns without notifying.
    if (!findDurationPreset(d))
        return;
    replace(m_state.copyWith({.cycleDuration = d}));
}

void SessionConfigNotifier::replace(const SessionConfig &next)
{
    m_state = next;
    emit stateChanged();
    _persistState();
}

void SessionConfigNotifier::_persistState()
{
    // A failed save is only logged: the new value stays in memory and no retry is made.
    _prefsService->saveConfig(m_state, [](const std::optional<StorageError> &error) {
        if (error)
            qCWarning(lcSessionConfig).noquote() << "Failed to persist session config:" << error->detail;
    });
}

} // namespace vestrana
