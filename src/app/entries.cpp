/*
 * Builds each named entry of the state container as a name plus a factory that makes its value
 * from other entries read through the container, so dependencies are created on first read, depth
 * first. The two entries with a null factory, sharedPreferencesProvider and mediaSessionProvider,
 * must be overridden by the root scope before any read, or the read throws
 * UnimplementedProviderError. The player, recorder and importer get a lambda that asks the media
 * module for the real object instead of a ready one. Entries that hold work in progress register a
 * dispose hook, so the container stops them before it releases any entry.
 */
#include "app/entries.h"

#include "app/quit_signals.h"

#include "audio/blessing_audio_handler.h"
#include "audio/deferred_audio_importer.h"
#include "audio/deferred_audio_player.h"
#include "audio/deferred_audio_recorder.h"
#include "audio/media_module.h"
#include "audio/recording_service.h"
#include "core/clock.h"
#include "desktop/completion_notifier.h"
#include "desktop/desktop_settings.h"
#include "desktop/media_session_service.h"
#include "desktop/now_playing_publisher.h"
#include "desktop/sleep_inhibitor.h"
#include "journal/journal.h"
#include "journal/session_logger.h"
#include "storage/journal_store.h"
#include "storage/preferences_service.h"
#include "storage/preferences_store.h"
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

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

// Category for the checkpoint-period messages below, so they can be filtered under the name
// "SessionLogger".
Q_LOGGING_CATEGORY(lcLoggerSetting, "SessionLogger")

namespace vestrana {

// No factory: the preferences service, the sound mix, the recordings library, the input device,
// the recording service, the journal and the reminder all read it, so the root scope must override
// it before any of them is first read.
const Provider<PreferencesStore> sharedPreferencesProvider{
    QStringLiteral("sharedPreferencesProvider"),
    nullptr,
};

// The handler gets its own SystemClock rather than reading clockProvider, so it and the session
// logger hold two separate clock instances.
const Provider<BlessingAudioHandler> audioHandlerProvider{
    QStringLiteral("audioHandlerProvider"),
    [](ProviderContainer &c) {
        // The player is made from the module, which therefore outlives it.
        MediaModule *media = c.read(mediaModuleProvider);
        // Reading mediaModuleProvider above puts the module earlier in the creation order than
        // this entry, so reverse-order tear-down releases the handler before the module, and the
        // raw pointer in the lambda stays valid while the handler exists.
        return std::make_shared<BlessingAudioHandler>(
            std::make_unique<DeferredAudioPlayer>([media] { return media->createAudioPlayer(); }),
            std::make_shared<SystemClock>());
    },
};

const Provider<MediaModule> mediaModuleProvider{
    QStringLiteral("mediaModuleProvider"),
    [](ProviderContainer &) { return std::make_shared<MediaModule>(); },
};

const Provider<Clock> clockProvider{
    QStringLiteral("clockProvider"),
    [](ProviderContainer &) { return std::make_shared<SystemClock>(); },
};

const Provider<PreferencesService> preferencesServiceProvider{
    QStringLiteral("preferencesServiceProvider"),
    [](ProviderContainer &c) { return std::make_shared<PreferencesService>(c.read(sharedPreferencesProvider)); },
};

const Provider<SessionConfigNotifier> sessionConfigProvider{
    QStringLiteral("sessionConfigProvider"),
    [](ProviderContainer &c) { return std::make_shared<SessionConfigNotifier>(c.read(preferencesServiceProvider)); },
};

const Provider<SoundMixNotifier> soundMixProvider{
    QStringLiteral("soundMixProvider"),
    [](ProviderContainer &c) { return std::make_shared<SoundMixNotifier>(c.read(sharedPreferencesProvider)); },
};

// The two lambdas read their entries only when called, so making the controls does not create the
// session configuration or the recordings library, with its leftover-take cleanup; once made, each
// call returns the kept instance.
const Provider<PlaybackControls> playbackControlsProvider{
    QStringLiteral("playbackControlsProvider"),
    [](ProviderContainer &c) {
        // The container outlives its entries.
        return std::make_shared<PlaybackControls>(
            c.read(audioHandlerProvider),
            PlaybackControls::Configuration{
                .config = [&c] { return c.read(sessionConfigProvider); },
                .recordings = [&c] { return c.read(recordingsProvider); },
            });
    },
};

// Reads nothing from the container and has no parent; the container alone owns it.
const Provider<PlaybackStateHolder> playbackStateProvider{
    QStringLiteral("playbackStateProvider"),
    [](ProviderContainer &) { return std::make_shared<PlaybackStateHolder>(nullptr); },
};

const Provider<RecordingService> recordingServiceProvider{
    QStringLiteral("recordingServiceProvider"),
    [](ProviderContainer &c) {
        // Read before the service, so the module is released after the service at tear-down.
        MediaModule *media = c.read(mediaModuleProvider);
        auto service = std::make_shared<RecordingService>(
            std::make_unique<DeferredAudioRecorder>([media] { return media->createAudioRecorder(); }));
        // The stored input device is applied before the service is handed out, so the first
        // recording already uses it; the choice is passed as UTF-8 bytes.
        service->setInputDevice(InputDeviceNotifier::storedChoice(*c.read(sharedPreferencesProvider)).toUtf8());
        // The raw pointer is safe in the hook because every dispose hook runs before any entry is
        // released.
        c.onDispose([s = service.get()] { s->dispose(); });
        return service;
    },
};

// A factory runs once per container, so the leftover-take cleanup happens at most once per run, on
// the first read of the library.
const Provider<RecordingsNotifier> recordingsProvider{
    QStringLiteral("recordingsProvider"),
    [](ProviderContainer &c) {
        // A take still running when the app was killed left its part file behind;
        // single-instance start-up means no other process is writing one now.
        RecordingService::removeLeftoverTakes(RecordingService::defaultDocumentsDir());
        // The configuration and the recording service are read when a delete needs them.
        auto *container = &c;
        return std::make_shared<RecordingsNotifier>(
            c.read(sharedPreferencesProvider), [container] { return container->read(sessionConfigProvider); },
            [container] { return container->read(recordingServiceProvider); });
    },
};

// Reading recordingServiceProvider below registers the service's dispose hook before this
// notifier's; hooks run newest first, so the notifier is always disposed before the service,
// whether or not the service already existed.
const Provider<RecordingSessionNotifier> recordingSessionProvider{
    QStringLiteral("recordingSessionProvider"),
    [](ProviderContainer &c) {
        // The library removes takes left behind by a crash when it loads; it
        // must do so before a take of this run is written, never after.
        c.read(recordingsProvider);
        auto *container = &c;
        auto notifier = std::make_shared<RecordingSessionNotifier>(
            c.read(recordingServiceProvider), std::make_shared<SystemClock>(),
            [container] { return container->read(recordingsProvider); });
        c.onDispose([n = notifier.get()] { n->dispose(); });
        return notifier;
    },
};

const Provider<InputDeviceNotifier> inputDeviceProvider{
    QStringLiteral("inputDeviceProvider"),
    [](ProviderContainer &c) {
        return std::make_shared<InputDeviceNotifier>(c.read(recordingServiceProvider),
                                                     c.read(sharedPreferencesProvider));
    },
};

const Provider<AudioImporter> audioImporterProvider{
    QStringLiteral("audioImporterProvider"),
    [](ProviderContainer &c) {
        // Only the module pointer is captured; the importer itself is asked of the module when the
        // lambda is called.
        MediaModule *media = c.read(mediaModuleProvider);
        return std::make_shared<DeferredAudioImporter>([media] { return media->createAudioImporter(); });
    },
};

const Provider<RecordingImportNotifier> recordingImportProvider{
    QStringLiteral("recordingImportProvider"),
    [](ProviderContainer &c) {
        // As with the session notifier, reading recordingServiceProvider here comes before the
        // hook below, so this notifier is disposed before the service.
        auto notifier = std::make_shared<RecordingImportNotifier>(
            c.read(recordingServiceProvider), c.read(audioImporterProvider),
            [&c] { return c.read(recordingsProvider); });
        c.onDispose([n = notifier.get()] { n->dispose(); });
        return notifier;
    },
};

const Provider<Journal> journalProvider{
    QStringLiteral("journalProvider"),
    [](ProviderContainer &c) {
        // Start-up opens it once the window is drawn.
        return std::make_shared<Journal>(JournalStore::defaultFilePath(), c.read(sharedPreferencesProvider),
                                         JournalStore::Options{}, Journal::Opening::OnRequest);
    },
};

namespace {
// Tests shorten the period so that a checkpoint comes within seconds.
std::chrono::milliseconds checkpointPeriodFromEnvironment()
{
    // Unset keeps the default silently; set but rejected by checkpointPeriodSetting logs its error
    // and keeps the default; accepted logs the period in milliseconds.
    const char *name = "VESTRANA_JOURNAL_CHECKPOINT_MS";
    if (!qEnvironmentVariableIsSet(name))
        return SessionLogger::defaultCheckpointPeriod;
    QString error;
    if (const auto period = checkpointPeriodSetting(qEnvironmentVariable(name), &error)) {
        qCInfo(lcLoggerSetting).noquote() << "Journal checkpoint every" << period->count() << "ms, as" << name << "asks";
        return *period;
    }
    qCWarning(lcLoggerSetting).noquote() << "Failed to read" << name << "(the default is kept):" << error;
    return SessionLogger::defaultCheckpointPeriod;
}
} // namespace

const Provider<SessionLogger> sessionLoggerProvider{
    QStringLiteral("sessionLoggerProvider"),
    [](ProviderContainer &c) {
        // The clock entry is created before the logger, so reverse tear-down keeps it alive for as
        // long as the monotonic lambda can be called.
        Clock *clock = c.read(clockProvider);
        return std::make_shared<SessionLogger>(c.read(journalProvider), clock, [clock] { return clock->monotonicMs(); },
                                               checkpointPeriodFromEnvironment());
    },
};

// Reading the audio handler here creates it, and the media module with it, if nothing has yet.
const Provider<NowPlayingPublisher> nowPlayingProvider{
    QStringLiteral("nowPlayingProvider"),
    [](ProviderContainer &c) { return std::make_shared<NowPlayingPublisher>(c.read(audioHandlerProvider)); },
};

// No factory, like the shared preferences: reading it before start-up overrides it throws.
const Provider<MediaSessionService> mediaSessionProvider{
    QStringLiteral("mediaSessionProvider"),
    nullptr,
};

const Provider<SleepInhibitor> sleepInhibitorProvider{
    QStringLiteral("sleepInhibitorProvider"),
    [](ProviderContainer &) { return std::make_shared<SleepInhibitor>(); },
};

// The lambda asks Qt each time it is called, so the answer follows focus changes rather than the
// state at creation.
const Provider<CompletionNotifier> completionNotifierProvider{
    QStringLiteral("completionNotifierProvider"),
    [](ProviderContainer &) {
        // The app has one window: it is in front when one of the app's windows has the focus.
        return std::make_shared<CompletionNotifier>([] { return QGuiApplication::focusWindow() != nullptr; });
    },
};

const Provider<QuitSignals> quitSignalsProvider{
    QStringLiteral("quitSignalsProvider"),
    [](ProviderContainer &) { return std::make_shared<QuitSignals>(); },
};

const Provider<DesktopSettings> desktopSettingsProvider{
    QStringLiteral("desktopSettingsProvider"),
    [](ProviderContainer &) { return std::make_shared<DesktopSettings>(); },
};

const Provider<ThemeController> themeProvider{
    QStringLiteral("themeProvider"),
    [](ProviderContainer &c) { return std::make_shared<ThemeController>(c.read(desktopSettingsProvider)); },
};

const Provider<ReminderNotifier> reminderProvider{
    QStringLiteral("reminderProvider"),
    [](ProviderContainer &c) {
        // The journal is created before the reminder, so the pointer captured below outlives the
        // reminder at tear-down.
        Journal *journal = c.read(journalProvider);
        return std::make_shared<ReminderNotifier>(
            c.read(sharedPreferencesProvider),
            ReminderNotifier::Hooks{
                .now = [] { return QDateTime::currentDateTimeUtc(); },
                .zone = [] { return QTimeZone::systemTimeZone(); },
                .practisedDays = [journal] { return practisedDays(journal->entries(), QTimeZone::systemTimeZone()); },
            });
    },
};

} // namespace vestrana
