#include "app/wiring.h"

#include "app/entries.h"
#include "app/quit_signals.h"
#include "app/reminder_mode.h"
#include "app/root_scope.h"
#include "audio/blessing_audio_handler.h"
#include "desktop/completion_notifier.h"
#include "desktop/media_session_service.h"
#include "desktop/now_playing_publisher.h"
#include "desktop/sleep_inhibitor.h"
#include "journal/session_logger.h"
#include "ui/playback_controls.h"
#include "ui/playback_state_holder.h"
#include "ui/sound_mix_notifier.h"

#include <QCoreApplication>
#include <cstdio>

namespace vestrana {

void connectSoundMix(BlessingAudioHandler *handler, SoundMixNotifier *mix)
{
    handler->setMix(mix->state());
    QObject::connect(mix, &SoundMixNotifier::stateChanged, handler, [handler, mix] { handler->setMix(mix->state()); });
}

void connectDesktopVolume(NowPlayingPublisher *publisher, SoundMixNotifier *mix)
{
    const auto show = [publisher, mix] { publisher->showVolume(mix->state().overall / 100.0); };
    show();
    QObject::connect(mix, &SoundMixNotifier::stateChanged, publisher, show);
    QObject::connect(publisher, &NowPlayingPublisher::volumeRequested, mix, &SoundMixNotifier::setOverallFraction);
}

void connectParts(RootScope &root)
{
    ProviderContainer &c = root.container();
    BlessingAudioHandler *player = root.player();

    // What the player publishes: the screens, the journal, the desktop.
    QObject::connect(player, &BlessingAudioHandler::playbackStateStream, c.read(playbackStateProvider),
                     &PlaybackStateHolder::publish);
    SessionLogger *logger = c.read(sessionLoggerProvider);
    QObject::connect(player, &BlessingAudioHandler::sessionStarting, logger, &SessionLogger::onSessionStarting);
    QObject::connect(player, &BlessingAudioHandler::sessionStateStream, logger, &SessionLogger::onPlaybackState);
    QObject::connect(player, &BlessingAudioHandler::playbackStateStream, c.read(sleepInhibitorProvider),
                     &SleepInhibitor::onPlaybackState);
    QObject::connect(player, &BlessingAudioHandler::playbackStateStream, c.read(completionNotifierProvider),
                     &CompletionNotifier::onPlaybackState);

    // The mix: the player follows it, the desktop shows and sets its overall volume.
    SoundMixNotifier *mix = c.read(soundMixProvider);
    connectSoundMix(player, mix);
    NowPlayingPublisher *nowPlaying = c.read(nowPlayingProvider);
    connectDesktopVolume(nowPlaying, mix);
    // The desktop's play starts a session when none runs, as the play button does.
    PlaybackControls *controls = c.read(playbackControlsProvider);
    nowPlaying->setIdleStart([controls] { controls->startConfiguredSession(); });
    c.onDispose([nowPlaying] { nowPlaying->setIdleStart({}); });

    // The desktop's media controls, when start-up supplies them; without them
    // sessions still play inside the app.
    MediaSessionService *mediaSession = c.canRead(mediaSessionProvider) ? c.read(mediaSessionProvider) : nullptr;
    if (mediaSession) {
        if (const auto error = mediaSession->initialize([nowPlaying]() -> MediaSessionHandler * { return nowPlaying; })) {
            std::fprintf(stderr, "Warning: %s initialization failed, background playback disabled: %s\n",
                         qPrintable(mediaSession->name()), qPrintable(*error));
        }
    }

    // The reminder's settings reach the desktop: its autostart entry follows the switch.
    connectReminderDesktop(c.read(reminderProvider));

    // Logout and a terminal's Ctrl+C end the app the orderly way, the running
    // session written as interrupted at once.
    QObject::connect(c.read(quitSignalsProvider), &QuitSignals::received, qApp, [&root] {
        root.endSession(RootScope::SessionEnd::Interrupted);
        QCoreApplication::quit();
    });
}

} // namespace vestrana
