#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vestrana {

// The microphone: one take at a time, written to a file. Everything happens
// on the thread that owns it (the GUI thread).
//
// Contract (a fake does the same):
// - Every operation's done is called exactly once, never inside the call,
//   and operations complete in the order they were requested.
// - start(config, path): fails when a take is running, when there is no input
//   device or the file cannot be created. The file appears at path only when
//   stop() completes; until then it is written under a temporary name in the
//   same folder, so a crash never leaves a half-written file under path.
// - pause() / resume(): nothing is captured in between, and the file has no
//   gap. Pausing a paused take or resuming a running one does nothing; both
//   fail when no take exists.
// - stop(): finalises the file and reports its path; with no take it reports
//   no path and no error, unless the last take failed on its own, whose error
//   it then reports once.
// - levelSampled(dBFS) every 200 ms of captured sound, only while recording:
//   the RMS level of those 200 ms, 0 at full scale, -160 for digital silence.
// - A take that fails while running (device lost, write error, full disk) is
//   abandoned: its temporary file is removed and failed(error) is emitted.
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
    };

    enum class State { Idle, Recording, Paused };
    Q_ENUM(State)

    using Done = std::function<void(const QString &error)>; // error empty on success
    using PermissionDone = std::function<void(bool granted)>;
    using StopDone = std::function<void(const std::optional<QString> &path, const QString &error)>;

    using QObject::QObject;
    ~AudioRecorder() override = default;

    virtual void hasPermission(PermissionDone done) = 0;
    virtual void start(const Config &config, const QString &path, Done done) = 0;
    virtual void pause(Done done) = 0;
    virtual void resume(Done done) = 0;
    virtual void stop(StopDone done) = 0;

    virtual State state() const = 0;

signals:
    void levelSampled(double dBFS);
    void failed(const QString &error);
};

} // namespace vestrana
