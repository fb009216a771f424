#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vestrana {

// The audio player the session player sounds on: one source at a time,
// loaded, played to its end, then the next one loaded on the same player.
// It is called, and its events arrive, on the thread that owns it (the GUI
// thread); a player may make the sound elsewhere, so a busy owner is not heard.
//
// Sources: "assets/..." or ":/assets/..." (compiled-in resources) or an
// absolute file path.
//
// Events, in order (this is the whole contract; a fake does the same):
//
// load(source, done)
//   at once:   stateChanged{false, Loading} - the previous source is dropped
//              (its sound stops), the playing flag is cleared, position is 0.
//              A load still pending gets done({error: "Loading interrupted"}).
//   later, on success: stateChanged{playing, Ready}, then done({duration}).
//   later, on failure: stateChanged{false, Idle}, errorOccurred(text),
//              then done({error: text}). A missing or unreadable file, or no
//              audio output device at all, fails here.
//   `done` is called exactly once, never inside load().
// play()       with a source Ready (or Loading: it starts once ready):
//   at once:   stateChanged{true, ...}. Nothing happens when nothing is loaded
//              or the source has completed.
//   then:      positionChanged about every 200 ms while the sound runs.
//   at the end, once the last sample has been heard:
//              positionChanged(length), stateChanged{false, Completed}.
//   if the output fails to start or is lost later (no audio server, the
//   server going away, no output device left), within about a second:
//              errorOccurred(text), stateChanged{false, Ready}; position kept,
//              so play() may be tried again: it reconnects and goes on from
//              what was heard. A later load() also reconnects, so after the
//              server comes back the same player sounds again.
//   An output that changes (another default device, the one in use removed
//   while others remain) is not a failure: the sound moves with it.
// pause()      when playing: at once stateChanged{false, Ready}; position kept.
// stop()       unless already idle: at once stateChanged{false, Idle}; the
//              source is dropped, position is 0.
// setVolume(v) no event; applies to the sound from then on.
// setMediaName(name) no event; what the system's mixer shows for the sound
//              from then on.
// setBackground(true) no event: nobody sees the app. The player may keep
//              more sound queued ahead and sends no positionChanged until
//              setBackground(false), which is followed at once by one (when
//              playing), then the usual ones. Everything else acts as before:
//              pause, stop and setVolume at once, completion when heard.
// The audio server asking the sound to fall silent for a while (a call
// begins), and letting it go again (the call ends): interruptionChanged(true),
// later interruptionChanged(false). The player plays on as it was told (the
// server keeps it muted meanwhile); pausing and resuming is the owner's call.
// Only reported while the player's output is open: an output that closes
// while interrupted (stop(), a load() that cuts a source short, the output
// lost) ends it with interruptionChanged(false); an output opened during the
// call reports interruptionChanged(true) again.
//
// stateChanged is only emitted when the state differs from the previous one;
// a new listener reads state() for the current one. Failures while a source
// plays (a damaged frame run, a decoding error) emit errorOccurred and end
// the source early with the usual completion, so a caller waiting for the
// end is never left hanging.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    enum class ProcessingState {
        Idle,      // nothing loaded
        Loading,   // a load is under way
        Buffering, // part of the contract for players that stream; this one never waits for data
        Ready,     // loaded, playing or paused
        Completed, // played to its end
    };
    Q_ENUM(ProcessingState)

    struct State {
        bool playing = false;
        ProcessingState processingState = ProcessingState::Idle;
        friend bool operator==(const State &, const State &) = default;
    };

    struct LoadResult {
        // The length the source declares; nothing when it declares none.
        std::optional<std::chrono::microseconds> duration;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };
    using LoadDone = std::function<void(const LoadResult &result)>;

    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual void load(const QString &source, LoadDone done) = 0;
    // 0.0 silent, 1.0 as recorded, up to 3.0 louder (a limiter keeps it clean).
    virtual void setVolume(double volume) = 0;
    virtual void setMediaName(const QString &name) = 0;
    // A player with nothing to save out of sight ignores it.
    virtual void setBackground(bool background) { Q_UNUSED(background); }
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    virtual State state() const = 0;
    bool playing() const { return state().playing; }
    // Heard position within the loaded source.
    virtual std::chrono::microseconds position() const = 0;
    // Length of the loaded source as load() reported it.
    virtual std::optional<std::chrono::microseconds> duration() const = 0;
    virtual double volume() const = 0;

signals:
    void positionChanged(std::chrono::microseconds position);
    void stateChanged(vestrana::AudioPlayer::State state);
    void errorOccurred(const QString &message);
    void interruptionChanged(bool interrupted);
};

} // namespace vestrana

Q_DECLARE_METATYPE(vestrana::AudioPlayer::State)
