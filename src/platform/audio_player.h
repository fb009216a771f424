#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vestrana {

enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };

struct PlayerState {
    bool playing = false;
    ProcessingState processingState = ProcessingState::Idle;
    bool operator==(const PlayerState &) const = default;
};

// The one audio output the session player plays every step on. No Qt
// Multimedia types leak through here, so tests can script a fake.
//
// Event order for one step:
//   load(src)  -> stateChanged{playing?, Loading} -> (later) done(length) and
//                 stateChanged{playing?, Ready}; a failed load calls done with
//                 an error and leaves the player Idle.
//   play()     -> playing() is true at once; stateChanged{true, Ready};
//                 positionChanged repeatedly while sound is produced;
//                 at the end of the source stateChanged{true, Completed}.
//   pause()    -> stateChanged{false, <same>}; position kept.
//   stop()     -> stateChanged{false, Idle}; position 0.
// A load's callback is never called from inside load(); state signals may be.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using Length = std::optional<std::chrono::microseconds>;
    using LoadDone = std::function<void(Length length, const std::optional<QString> &error)>;

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // A compiled-in asset ("assets/...") or an absolute file path. Replaces
    // whatever was loaded; nothing sounds until play(). The playing flag is
    // left as it was, so a session does not flicker to "paused" between steps.
    virtual void load(const QString &source, LoadDone done) = 0;
    // 0.0 to 3.0; above 1.0 is a real gain, limited softly rather than clipped.
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    virtual std::chrono::microseconds position() const = 0;
    virtual PlayerState state() const = 0;
    bool playing() const { return state().playing; }

signals:
    void positionChanged(std::chrono::microseconds position);
    void stateChanged(vestrana::PlayerState state);
    void errorOccurred(const QString &error);
};

} // namespace vestrana
