#pragma once

#include "platform/audio_recorder.h"

#include <QStringList>

namespace vestrana::test {

// A recorder whose outcomes the test sets beforehand. Operations complete on
// the next event-loop turn, in order, as the real one does. start() creates
// an empty file at the path; stop() reports it unless stopReportsNoPath.
class FakeAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;

    void hasPermission(PermissionDone done) override;
    void start(const Config &config, const QString &path, Done done) override;
    void pause(Done done) override;
    void resume(Done done) override;
    void stop(StopDone done) override;
    State state() const override { return m_state; }

    // Delivers one level sample, as the device would while recording.
    void sample(double dBFS);

    bool permissionGranted = true;
    QString failStart, failPause, failResume, failStop; // error texts; empty succeeds
    bool stopReportsNoPath = false;
    QStringList calls;             // "start <path>", "pause", "resume", "stop"
    std::optional<Config> lastConfig;

private:
    void later(std::function<void()> f);
    State m_state = State::Idle;
    QString m_path;
};

} // namespace vestrana::test
