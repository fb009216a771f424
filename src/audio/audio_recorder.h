#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vestrana {

// The microphone: one take at a time, written to a file. Capture and encoding
// run on the recorder's own audio thread, so a busy GUI thread loses no sound;
// the recorder is used from the GUI thread and everything it reports (done
// callbacks, signals) arrives there, queued.
//
// Contract (a fake does the same):
// - Every operation's done is called exactly once, never inside the call,
//   and operations complete in the order they were requested.
// - start(config, path): fails when a take is running, when there is no input
//   device or the file cannot be created. The take is written at path itself:
//   the caller picks a temporary name for it and gives it its final name when
//   the user keeps it.
// - pause() / resume(): nothing is captured in between, and the file has no
//   gap. Pausing a paused take or resuming a running one does nothing; both
//   fail when no take exists.
// - stop(): finalises the file and reports the take: its path and its length.
//   When finishing fails the take is lost: its file is removed, the state is
//   Idle and the error is reported. With no take it fails too ("No recording
//   to stop"), or reports once the error of a last take that failed on its
//   own. A stop never reports neither a take nor an error.
// - A take's length is counted from the frames written to its file, never
//   from a clock: captured(length) follows it while recording, each time
//   another 100 ms or more has been written, and gives the exact length
//   before a pause's done.
// - config.maxDuration bounds every take: nothing past it is written. The
//   recorder pauses a take that reaches it by itself, emits captured(max)
//   then limitReached(), and the take is stopped or dropped as any paused
//   one; resume() then fails ("The take is at its limit").
// - With config.pauseOnInterruption, a call beginning while the take records
//   (a playback stream with the phone role appearing on the audio server)
//   pauses it by itself: captured(length) then interrupted(); the take then
//   waits for the user as any paused one.
// - state() is Idle as soon as a take has ended, however it ended; a failed
//   stop that leaves the state Recording or Paused may be tried again.
// - inputDevices(): the input devices present now, in the system's order.
// - start() records from config.inputDevice when that device is present, and
//   from the system's default input otherwise (logged), so a choice whose
//   device is unplugged still records.
// - levelSampled(dBFS) every 200 ms of captured sound, only while recording:
//   the RMS level of those 200 ms, 0 at full scale, -160 for digital silence.
// - A take that fails while running (device lost, write error, full disk) is
//   abandoned: its file is removed, the state becomes Idle and failed(error)
//   is emitted.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    // The fixed configuration of every take. The voice-processing switches
    // apply where the platform offers them.
    struct Config {
        int bitRate = 128000;
        int sampleRate = 44100;
        int numChannels = 1;
        bool autoGain = true;
        bool echoCancel = false;
        bool noiseSuppress = true;
        bool pauseOnInterruption = true;
        // An InputDevice id; empty for the system's default input.
        QByteArray inputDevice;
        // The longest take: the recorder stops capturing there.
        std::chrono::microseconds maxDuration = std::chrono::seconds(60);
    };

    // A stopped take: its file and the length of the sound in it.
    struct Take {
        QString path;
        std::chrono::microseconds duration{};
        bool operator==(const Take &) const = default;
    };

    struct InputDevice {
        QByteArray id;
        QString description;
        bool operator==(const InputDevice &) const = default;
    };

    enum class State { Idle, Recording, Paused };
    Q_ENUM(State)

    using Done = std::function<void(const QString &error)>; // error empty on success
    using PermissionDone = std::function<void(bool granted)>;
    using StopDone = std::function<void(const std::optional<Take> &take, const QString &error)>;
    using InputsDone = std::function<void(const QList<InputDevice> &devices)>;

    using QObject::QObject;
    ~AudioRecorder() override = default;

    virtual void hasPermission(PermissionDone done) = 0;
    virtual void inputDevices(InputsDone done) = 0;
    virtual void start(const Config &config, const QString &path, Done done) = 0;
    virtual void pause(Done done) = 0;
    virtual void resume(Done done) = 0;
    virtual void stop(StopDone done) = 0;

    virtual State state() const = 0;

signals:
    void levelSampled(double dBFS);
    void captured(std::chrono::microseconds length);
    void limitReached();
    void interrupted();
    void failed(const QString &error);
};

} // namespace vestrana
