#pragma once

#include "audio/blessing_audio_handler.h"
#include "audio/media_session_handler.h"

#include <QPointer>

namespace vestrana {

// Shows the session player's steps as the desktop's now-playing entry, one
// entry per step, and hands the desktop's commands back to the player.
class NowPlayingPublisher : public MediaSessionHandler
{
    Q_OBJECT
public:
    explicit NowPlayingPublisher(BlessingAudioHandler *player, QObject *parent = nullptr);

    void play() override;
    void pause() override;
    void stop() override;
    // The desktop asks for another overall volume; the mix's owner decides.
    void setVolume(double volume) override { emit volumeRequested(volume); }

    // The overall volume the desktop shows, 0 to 1.
    void showVolume(double volume);

signals:
    void volumeRequested(double volume);

private:
    void show(const PlaybackState &state, const StepAudio &audio);
    void clear(bool completed);

    QPointer<BlessingAudioHandler> m_player;
};

} // namespace vestrana
