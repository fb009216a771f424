#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace vestrana {

enum class MediaControl { Play, Pause, Stop };
enum class MediaProcessingState { Idle, Loading, Buffering, Ready, Completed, Error };

// What the desktop's now-playing entry shows about the running step.
struct MediaPlaybackState {
    QList<MediaControl> controls;
    bool playing = false;
    std::chrono::microseconds position{};
    MediaProcessingState processingState = MediaProcessingState::Idle;
    QDateTime updateTime = QDateTime::currentDateTimeUtc();

    bool operator==(const MediaPlaybackState &) const = default;
};

struct MediaItem {
    QString id;
    QString title;
    QString album;
    std::chrono::microseconds duration{};
    bool playable = true;

    bool operator==(const MediaItem &) const = default;
};

// The part of the session player that the media session forwards to the
// desktop: two values, replaced whole, and the commands the desktop may send.
class MediaSessionHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const MediaPlaybackState &mediaPlaybackState() const { return m_playbackState; }
    const std::optional<MediaItem> &mediaItem() const { return m_item; }

    // Commands from the desktop's media controls.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

signals:
    void mediaPlaybackStateChanged();
    void mediaItemChanged();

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

private:
    MediaPlaybackState m_playbackState;
    std::optional<MediaItem> m_item;
};

} // namespace vestrana
