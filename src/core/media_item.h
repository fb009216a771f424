#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>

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

// One step of a session as the desktop shows it: a new id for every step, so
// the desktop restarts its length and position with the step.
struct MediaItem {
    QString id; // letters, digits and underscores only
    QString title;
    QString artist;
    QString album;
    std::chrono::microseconds duration{};
    bool playable = true;

    bool operator==(const MediaItem &) const = default;
};

} // namespace vestrana
