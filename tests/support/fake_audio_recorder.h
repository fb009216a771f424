#pragma once

#include "audio/audio_recorder.h"

#include <QStringList>
#include <chrono>

namespace vestrana::test {

// A recorder whose outcomes the test sets beforehand. Operations complete on
// the next event-loop turn, in order, as the real one does. start() creates
// an empty file at the path; stop() reports it with the length capture() fed
// it. Failures behave as the real recorder's: a take that fails, or whose
// stop cannot finish the file, loses its file and leaves the recorder idle;
// failStop alone keeps the take, so that the stop can be tried again.
class FakeAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;

    void hasPermission(PermissionDone done) override;
    void inputDevices(InputsDone done) override;
    void start(const Config &config, const QString &path, Done done) override;
    void pause(Done done) override;
    void resume(Done done) override;
    void stop(StopDone done) override;
    State state() const override { return m_state; }

    // Delivers one level sample, as the device would while recording.
    void sample(double dBFS);
    // This much sound reaches the take, as the device would deliver it while
    // recording: captured() at every 100 ms of it, and the stop at the limit.
    void capture(std::chrono::milliseconds sound);
    std::chrono::microseconds length() const { return m_length; }
    // A call begins: a recording take pauses by itself, as the real one does
    // when its config asks for it.
    void interruptByCall();
    // The running take fails on its own (device lost, disk full).
    void failTake(const QString &error);

    bool permissionGranted = true;
    QList<InputDevice> devices;
    QString failStart, failPause, failResume; // error texts; empty succeeds
    QString failStop;                         // the take stays: stop may be tried again
    QString failFinish;                       // the file cannot be finished: the take is lost
    bool stopReportsNoPath = false;           // breaks the contract: idle, no path, no error
    QStringList calls;             // "start <path>", "pause", "resume", "stop"
    std::optional<Config> lastConfig;

private:
    void later(std::function<void()> f);
    void dropTake();
    State m_state = State::Idle;
    QString m_path;
    std::chrono::microseconds m_length{};
    std::chrono::microseconds m_maxDuration{};
    bool m_atLimit = false;
    QString m_failure;
};

} // namespace vestrana::test
