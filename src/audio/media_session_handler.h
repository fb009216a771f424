#pragma once

#include "core/media_item.h"

#include <QObject>
#include <functional>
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
        return m_idleStart && m_playbackState.processingState == MediaProcessingState::Idle;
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
    double m_volume = 1.0;
};

} // namespace vestrana
