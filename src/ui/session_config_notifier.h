#pragma once

#include "core/session_config.h"
#include "storage/preferences_service.h"
#include "storage/preferences_store.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

// The single holder of the current configuration. Every operation validates,
// replaces the value whole (observers hear every replacement, even an equal
// one) and saves it in the background.
class SessionConfigNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vestrana::SessionConfig state READ state NOTIFY stateChanged)
public:
    explicit SessionConfigNotifier(PreferencesService *prefsService, QObject *parent = nullptr);

    static SessionConfigNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const SessionConfig &state() const { return m_state; }

    Q_INVOKABLE void toggleGender();
    Q_INVOKABLE void toggleBell();
    Q_INVOKABLE void toggleSilentMode();
    Q_INVOKABLE void toggleThanksgivingFormula();
    void updateFormula(const std::optional<QString> &formulaId);
    // QML forms: an empty id or clearFormula() means music only.
    Q_INVOKABLE void updateFormula(const QString &formulaId);
    Q_INVOKABLE void clearFormula() { updateFormula(std::optional<QString>()); }
    Q_INVOKABLE void updateRepetitions(int n);
    void updateDuration(Duration d);
    Q_INVOKABLE void updateDurationUs(qint64 microseconds) { updateDuration(Duration(microseconds)); }

signals:
    void stateChanged();

private:
    void replace(const SessionConfig &next);
    void _persistState();

    PreferencesService *_prefsService;
    SessionConfig m_state;
};

} // namespace vestrana
