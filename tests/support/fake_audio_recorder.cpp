#include "fake_audio_recorder.h"

#include <QFile>
#include <QTimer>

namespace vestrana::test {

void FakeAudioRecorder::later(std::function<void()> f)
{
    QTimer::singleShot(0, this, std::move(f));
}

void FakeAudioRecorder::hasPermission(PermissionDone done)
{
    later([this, done = std::move(done)] { done(permissionGranted); });
}

void FakeAudioRecorder::inputDevices(InputsDone done)
{
    later([this, done = std::move(done)] { done(devices); });
}

void FakeAudioRecorder::start(const Config &config, const QString &path, Done done)
{
    calls.append(QStringLiteral("start ") + path);
    lastConfig = config;
    QString error = failStart;
    if (error.isEmpty() && m_state != State::Idle)
        error = QStringLiteral("A recording is already running");
    if (error.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            error = file.errorString();
    }
    if (error.isEmpty()) {
        m_state = State::Recording;
        m_path = path;
        m_failure.clear();
    }
    later([done = std::move(done), error] { done(error); });
}

void FakeAudioRecorder::pause(Done done)
{
    calls.append(QStringLiteral("pause"));
    QString error = failPause;
    if (error.isEmpty() && m_state == State::Idle)
        error = QStringLiteral("No recording to pause");
    if (error.isEmpty())
        m_state = State::Paused;
    later([done = std::move(done), error] { done(error); });
}

void FakeAudioRecorder::resume(Done done)
{
    calls.append(QStringLiteral("resume"));
    QString error = failResume;
    if (error.isEmpty() && m_state == State::Idle)
        error = QStringLiteral("No recording to resume");
    if (error.isEmpty())
        m_state = State::Recording;
    later([done = std::move(done), error] { done(error); });
}

void FakeAudioRecorder::stop(StopDone done)
{
    calls.append(QStringLiteral("stop"));
    QString error = failStop;
    std::optional<QString> path;
    if (error.isEmpty()) {
        if (m_state == State::Idle) {
            error = std::exchange(m_failure, {});
            if (error.isEmpty())
                error = QStringLiteral("No recording to stop");
        } else if (!failFinish.isEmpty()) {
            error = failFinish;
            dropTake();
        } else {
            if (!stopReportsNoPath)
                path = m_path;
            m_state = State::Idle;
        }
    }
    later([done = std::move(done), path, error] { done(path, error); });
}

void FakeAudioRecorder::failTake(const QString &error)
{
    if (m_state == State::Idle)
        return;
    dropTake();
    m_failure = error;
    emit failed(error);
}

void FakeAudioRecorder::dropTake()
{
    QFile::remove(m_path);
    m_state = State::Idle;
}

void FakeAudioRecorder::sample(double dBFS)
{
    if (m_state == State::Recording)
        emit levelSampled(dBFS);
}

} // namespace vestrana::test
