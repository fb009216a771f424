#pragma once

#include "core/custom_recording.h"
#include "core/media_item.h"
#include "core/playback_state.h"
#include "core/session_config.h"

#include <optional>

namespace vestrana {

// The status line the now-playing entry has always shown: the formula while
// it plays, otherwise the cycle (or just the session when it has one cycle).
QString nowPlayingStatus(const PlaybackState &state, const SessionConfig &config,
                         const std::optional<CustomRecording> &recording);

// What sounds in this phase, in the words the user knows it by.
QString nowPlayingTitle(PlaybackPhase phase, const SessionConfig &config,
                        const std::optional<CustomRecording> &recording);

// The desktop's entry for one step: `session` tells sessions apart, the cycle
// and phase tell the steps of one session apart, so a step played again after
// a failure keeps its id. `stepLength` is the length of the step's own audio.
MediaItem nowPlayingItem(const PlaybackState &state, const SessionConfig &config,
                         const std::optional<CustomRecording> &recording, quint64 session,
                         std::chrono::microseconds stepLength);

} // namespace vestrana
