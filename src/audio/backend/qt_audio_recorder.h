#pragma once

#include "audio/audio_recorder.h"

#include <QThread>

namespace vestrana {

class TakeCapture;

// The desktop microphone. Capture and encoding run on the recorder's own audio
// thread (TakeCapture), so a busy GUI thread loses no sound; requests go there
// in order and their results come back queued on the GUI thread.
class QtAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    ~QtAudioRecorder() override;

    // Granted when the system has an input device at all.
    void hasPermission(PermissionDone done) override;
    void inputDevices(InputsDone done) override;
    void start(const Config &config, const QString &path, Done done) override;
    void pause(Done done) override;
    void resume(Done done) override;
    void stop(StopDone done) override;

    State state() const override { return m_state; }

private:
    // Runs work on the audio thread; its result, with the capture's state
    // after it, comes back to reply on this thread.
    template<typename Result>
    void onAudioThread(std::function<Result(TakeCapture &)> work, std::function<void(const Result &)> reply);
    // Runs job on this thread, after every answer handed over before it.
    void answer(std::function<void()> job);

    QThread m_thread;
    TakeCapture *m_capture;
    State m_state = State::Idle;
    // Name the two directions of handoff between the threads; never read.
    char m_requests = 0;
    char m_answers = 0;
};

} // namespace vestrana
