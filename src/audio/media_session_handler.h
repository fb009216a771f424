#pragma once

#include "core/clock.h"
#include "core/media_item.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vestrana {

// The part of the session player that the media session forwards to the
// desktop: two values, replaced whole, and the commands the desktop may send.
class MediaSessionHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const MediaPlaybackState &mediaPlaybackState() const { return m_playbackState; }
    const std::optional<MediaItem> &mediaItem() const { return m_item; }
    // The overall volume the desktop shows, 0 to 1.
    double mediaVolume() const { return m_volume; }
    // The clock that stamps each playback state, and by which the position runs on.
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    qint64 nowMs() const { return m_clock->currentMsSinceEpoch(); }

    // Commands from the desktop's media controls.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setVolume(double) {}

    // What the desktop's play does while no session runs: start one with the
    // configuration as it is now, as the idle view's play button does.
    void setIdleStart(std::function<void()> start)
    {
        m_idleStart = std::move(start);
        emit mediaPlaybackStateChanged(); // the commands on offer changed
    }
    bool canStartFromIdle() const
    {
        return m_idleStart && m_playbackState.commands.play;
    }
    void startFromIdle()
    {
        if (canStartFromIdle())
            m_idleStart();
    }

signals:
    void mediaPlaybackStateChanged();
    void mediaItemChanged();
    void mediaVolumeChanged();

protected:
    void setMediaPlaybackState(const MediaPlaybackState &state)
    {
        m_playbackState = state;
        m_playbackState.updateTimeMs = nowMs();
        emit mediaPlaybackStateChanged();
    }
    void setMediaItem(const std::optional<MediaItem> &item)
    {
        m_item = item;
        emit mediaItemChanged();
    }
    void setMediaVolume(double volume)
    {
        m_volume = volume;
        emit mediaVolumeChanged();
    }

private:
    MediaPlaybackState m_playbackState;
    std::optional<MediaItem> m_item;
    std::function<void()> m_idleStart;
    std::shared_ptr<Clock> m_clock = std::make_shared<SystemClock>();
    double m_volume = 1.0;
};

} // namespace vestrana
