#pragma once

#include "core/playback_commands.h"

#include <QList>
#include <QString>
#include <chrono>

namespace vestrana {

enum class MediaProcessingState { Idle, Loading, Buffering, Ready, Completed, Error };

// What the desktop's now-playing entry shows about the running step.
struct MediaPlaybackState {
    // What the desktop may ask: the same rule as the app's own buttons.
    PlaybackCommands commands = playbackCommands(PlaybackState::idle());
    bool playing = false;
    std::chrono::microseconds position{};
    MediaProcessingState processingState = MediaProcessingState::Idle;
    // When position held, in ms since the epoch on the clock of the one who
    // publishes it: from there the desktop's position runs on while playing.
    qint64 updateTimeMs = 0;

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
