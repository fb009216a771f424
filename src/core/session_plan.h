#pragma once

#include "core/durations.h"
#include "core/custom_recording.h"
#include "core/playback_state.h"
#include "core/session_config.h"
#include "core/sound_mix.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

namespace vestrana {

// The music for each cycle length, by its whole seconds; each file lasts as
// many seconds as its key, and no other cycle length can be played.
const QMap<qint64, QString> &musicAssets();
inline const QString gongAsset = QStringLiteral("assets/audio/gong.mp3");
inline const QString thanksgivingAsset = QStringLiteral("assets/audio/formulas/multumire.mp3");

// One step of a session: what to play and how loud, and what the session
// shows while it sounds. The next step follows when its audio has played to
// its end; after the last one the session is complete.
struct SessionStep {
    enum class Kind { Formula, Recording, Music, Gong, GongAfterLastCycle, Thanksgiving };
    // What the published position does while the step sounds.
    enum class Position {
        FollowsAudio, // starts at zero and follows the player
        HeldAtLength, // stands at the step's published length (the gong)
        NotUpdated,   // starts at zero; the player's moves are not published
    };

    Kind kind = Kind::Music;
    // An asset path, or the recording's absolute file path.
    QString source;
    // Before the mix's level for the channel.
    double volume = 1.0;
    SoundMix::Channel channel = SoundMix::Channel::Voice;
    PlaybackPhase phase = PlaybackPhase::Music;
    // The cycle the step belongs to, from 1.
    qint64 cycle = 1;
    // The published length: this when set, else what the player reports of
    // the loaded audio, else `lengthWhenUnknown`.
    std::optional<Duration> fixedLength;
    Duration lengthWhenUnknown{};
    Position position = Position::FollowsAudio;
    // "Playing music: cycle 1/3, silent: false"
    QString logLine;
    // What a failure of the step is logged and published as, before ": {error}".
    QString failureLog;
    QString failurePrefix;

    Duration publishedLength(std::optional<Duration> reported) const
    {
        return fixedLength ? *fixedLength : reported.value_or(lengthWhenUnknown);
    }
    // A recording is a file on disk that may have gone since it was chosen.
    bool isFile() const { return kind == Kind::Recording; }

    bool operator==(const SessionStep &) const = default;
};

struct SessionPlan {
    QList<SessionStep> steps;
    qint64 cycles = 0;
    Duration cycleDuration{};
};

// The steps of a session in the order they play, or the reason the
// configuration cannot be played (an English message). A given recording
// replaces the formula in every cycle; a music-only session ignores it.
std::variant<SessionPlan, QString> planSession(const SessionConfig &config,
                                                const std::optional<CustomRecording> &recording);

} // namespace vestrana
