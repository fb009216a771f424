#pragma once

#include "app/provider_container.h"

namespace vestrana {

class AudioImporter;
class BlessingAudioHandler;
class Clock;
class CompletionNotifier;
class DesktopSettings;
class InputDeviceNotifier;
class Journal;
class MediaModule;
class MediaSessionService;
class NowPlayingPublisher;
class PlaybackControls;
class PlaybackStateHolder;
class PreferencesService;
class PreferencesStore;
class QuitSignals;
class RecordingImportNotifier;
class ReminderNotifier;
class RecordingService;
class RecordingSessionNotifier;
class RecordingsNotifier;
class SessionConfigNotifier;
class SessionLogger;
class SleepInhibitor;
class SoundMixNotifier;
class ThemeController;

// The state container's named entries: each one's value and what it reads.

// The two the root scope may be given: the opened preferences store (no
// default) and the session player (by default the real one, on the audio module).
extern const Provider<PreferencesStore> sharedPreferencesProvider;
extern const Provider<BlessingAudioHandler> audioHandlerProvider;
// The audio module, loaded when the player, recorder or importer first needs it.
extern const Provider<MediaModule> mediaModuleProvider;

extern const Provider<Clock> clockProvider;
extern const Provider<PreferencesService> preferencesServiceProvider;
extern const Provider<SessionConfigNotifier> sessionConfigProvider;
extern const Provider<SoundMixNotifier> soundMixProvider;
extern const Provider<PlaybackControls> playbackControlsProvider;
extern const Provider<PlaybackStateHolder> playbackStateProvider;
// The single recording service with the desktop recorder; released at tear-down.
extern const Provider<RecordingService> recordingServiceProvider;
extern const Provider<RecordingsNotifier> recordingsProvider;
extern const Provider<RecordingSessionNotifier> recordingSessionProvider;
extern const Provider<InputDeviceNotifier> inputDeviceProvider;
// The importer with the media module's decoder, loaded on first import.
extern const Provider<AudioImporter> audioImporterProvider;
extern const Provider<RecordingImportNotifier> recordingImportProvider;
extern const Provider<Journal> journalProvider;
extern const Provider<SessionLogger> sessionLoggerProvider;
extern const Provider<DesktopSettings> desktopSettingsProvider;
extern const Provider<ThemeController> themeProvider;
// The daily reminder's settings; what they do on the desktop is set by start-up.
extern const Provider<ReminderNotifier> reminderProvider;

// What the desktop's media controls show of the player.
extern const Provider<NowPlayingPublisher> nowPlayingProvider;
// The desktop's media controls; start-up supplies them (the root has no default).
extern const Provider<MediaSessionService> mediaSessionProvider;
extern const Provider<SleepInhibitor> sleepInhibitorProvider;
// Tells of a session that ended while the app's window was not in front.
extern const Provider<CompletionNotifier> completionNotifierProvider;
// Logout and a terminal's Ctrl+C as a signal of the GUI thread.
extern const Provider<QuitSignals> quitSignalsProvider;

// Entries make their values and read what they are made from; none connects
// anything (app/wiring.cpp does).

} // namespace vestrana
