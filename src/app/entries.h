#pragma once

#include "app/provider_container.h"

namespace vestrana {

class AudioImporter;
class BlessingAudioHandler;
class Clock;
class DesktopSettings;
class InputDeviceNotifier;
class Journal;
class MediaModule;
class NowPlayingPublisher;
class PlaybackControls;
class PlaybackStateHolder;
class PreferencesService;
class PreferencesStore;
class RecordingImportNotifier;
class ReminderNotifier;
class RecordingService;
class RecordingSessionNotifier;
class RecordingsNotifier;
class SessionConfigNotifier;
class SessionLogger;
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

// The player follows the mix from now on.
void connectSoundMix(BlessingAudioHandler *handler, SoundMixNotifier *mix);
// The desktop shows the mix's overall volume, and its volume requests reach the mix.
void connectDesktopVolume(NowPlayingPublisher *publisher, SoundMixNotifier *mix);

} // namespace vestrana
