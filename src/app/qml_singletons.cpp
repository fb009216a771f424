/*
 * Supplies the static create functions QML calls for each singleton type, so every engine gets the
 * instance held by its attached container instead of a new one. rootInstance finds the container
 * on the engine, reads the entry (building it on first use), and marks it owned by C++ so the
 * JavaScript engine never deletes it; the container's shared pointer keeps ownership. The
 * container must be attached with ProviderContainer::attach before QML first uses any singleton.
 */
#include "app/entries.h"

#include "journal/journal.h"
#include "theme/theme_controller.h"
#include "ui/input_device_notifier.h"
#include "ui/playback_controls.h"
#include "ui/playback_state_holder.h"
#include "ui/recording_import_notifier.h"
#include "ui/recording_session_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/reminder_notifier.h"
#include "ui/session_config_notifier.h"
#include "ui/sound_mix_notifier.h"

#include <QQmlEngine>

// QML meets the entries of the engine's container as singletons: the one
// instance the root scope owns, never one of QML's own.

namespace vestrana {

namespace {
template<typename T>
T *rootInstance(QQmlEngine *qmlEngine, const Provider<T> &provider)
{
    auto *container = ProviderContainer::of(qmlEngine);
    Q_ASSERT_X(container, "QML singleton", "no state container attached to the QML engine");
    // The read may throw UnimplementedProviderError for an entry without a default or an override.
    T *value = container->read(provider);
    // Without this, QML's garbage collector could delete an object the container still owns and
    // releases at tear-down.
    QJSEngine::setObjectOwnership(value, QJSEngine::CppOwnership);
    return value;
}
} // namespace

Journal *Journal::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, journalProvider);
}

ThemeController *ThemeController::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, themeProvider);
}

InputDeviceNotifier *InputDeviceNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, inputDeviceProvider);
}

PlaybackControls *PlaybackControls::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, playbackControlsProvider);
}

PlaybackStateHolder *PlaybackStateHolder::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, playbackStateProvider);
}

RecordingImportNotifier *RecordingImportNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, recordingImportProvider);
}

RecordingSessionNotifier *RecordingSessionNotifier::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // Besides the shared instance, this notifier keeps the JavaScript engine QML passes; if
    // several engines create the singleton, the last one's engine is kept.
    auto *notifier = rootInstance(qmlEngine, recordingSessionProvider);
    notifier->m_jsEngine = jsEngine;
    return notifier;
}

RecordingsNotifier *RecordingsNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, recordingsProvider);
}

ReminderNotifier *ReminderNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, reminderProvider);
}

SessionConfigNotifier *SessionConfigNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, sessionConfigProvider);
}

SoundMixNotifier *SoundMixNotifier::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    return rootInstance(qmlEngine, soundMixProvider);
}

} // namespace vestrana
