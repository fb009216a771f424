#pragma once

#include "audio/audio_importer.h"
#include "audio/audio_player.h"
#include "audio/audio_recorder.h"

#include <memory>

namespace vestrana {

// FFmpeg and Qt Multimedia take about as long to map and relocate as the rest
// of start-up, so the real player and recorder live in a module that is only
// loaded when a session first sounds or a take first starts.
namespace media_module {

// Bumped whenever the entry points or the interfaces they return change, so a
// stale module from another build is refused instead of crashing.
inline constexpr int abiVersion = 4;

inline constexpr char fileName[] = "libvestrana_media.so";

} // namespace media_module

// The audio module of one program run, loaded the first time one of its objects
// is asked for; the outcome, its entry points or why it could not be loaded, is
// kept for every later one. The root scope owns it; used on one thread.
class MediaModule
{
public:
    MediaModule();
    ~MediaModule();
    MediaModule(const MediaModule &) = delete;
    MediaModule &operator=(const MediaModule &) = delete;

    // The module's real player or recorder; when the module cannot be loaded, one
    // that fails every load or take with the reason (logged once).
    std::unique_ptr<AudioPlayer> createAudioPlayer();
    std::unique_ptr<AudioRecorder> createAudioRecorder();
    // The module's importer; without the module, one that refuses every file.
    std::unique_ptr<AudioImporter> createAudioImporter();

    // Its entry points, or why it could not be loaded.
    struct Loaded;

private:
    const Loaded &loaded();

    std::unique_ptr<Loaded> m_loaded;
};

} // namespace vestrana
