/*
 * Bridges the session player to the media session: the player's now-playing signals set the shown
 * item and state, and the desktop's commands are forwarded to the player.
 */
#include "desktop/now_playing_publisher.h"

namespace vestrana {

NowPlayingPublisher::NowPlayingPublisher(BlessingAudioHandler *player, QObject *parent)
    : MediaSessionHandler(parent)
    , m_player(player)
{
    connect(player, &BlessingAudioHandler::nowPlayingChanged, this, &NowPlayingPublisher::show);
    connect(player, &BlessingAudioHandler::nowPlayingCleared, this, &NowPlayingPublisher::clear);
}

void NowPlayingPublisher::play()
{
    // The QPointer reads null once the player is gone, which turns the command into a no-op.
    if (m_player)
        m_player->resumePlayback();
}

void NowPlayingPublisher::pause()
{
    if (m_player)
        m_player->pausePlayback();
}

void NowPlayingPublisher::stop()
{
    if (m_player)
        m_player->stopPlayback();
}

void NowPlayingPublisher::showVolume(double volume)
{
    if (mediaVolume() != volume)
        setMediaVolume(volume);
}

void NowPlayingPublisher::show(const PlaybackState &state, const StepAudio &audio)
{
    // The item is set before the state, so a state listener that reads the item's length sees the
    // new step.
    setMediaItem(nowPlayingItem(state, audio));
    setMediaPlaybackState(nowPlayingPlayback(state, audio));
}

void NowPlayingPublisher::clear(bool completed)
{
    // Clearing builds a not-playing state with the commands of the Idle or Complete phase, then
    // drops the item.
    setMediaPlaybackState(MediaPlaybackState{
        .commands = playbackCommands({.phase = completed ? PlaybackPhase::Complete : PlaybackPhase::Idle}),
        .playing = false,
        .processingState = completed ? MediaProcessingState::Completed : MediaProcessingState::Idle,
    });
    setMediaItem(std::nullopt);
}

} // namespace vestrana
