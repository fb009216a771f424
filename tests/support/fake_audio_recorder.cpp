/*
 * Stands in for a microphone: a take is Idle, Recording or Paused and grows only through
 * capture(). State changes happen at call time, but each answer reaches its callback on the next
 * event-loop turn through later(), so a second call before the first answer already sees the new
 * state. The fail strings set by the test override each operation.
 */
#include "fake_audio_recorder.h"

#include <QFile>
#include <QTimer>
#include <algorithm>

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
    // Starting over a running or paused take fails and leaves that take untouched.
    if (error.isEmpty() && m_state != State::Idle)
        error = QStringLiteral("A recording is already running");
    if (error.isEmpty()) {
        QFile file(path);
        // The take file is created empty here; a dropped take deletes it again.
        if (!file.open(QIODevice::WriteOnly))
            error = file.errorString();
    }
    if (error.isEmpty()) {
        m_state = State::Recording;
        m_path = path;
        m_failure.clear();
        m_length = {};
        m_maxDuration = config.maxDuration;
        m_atLimit = false;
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
    later([this, done = std::move(done), error] {
        if (error.isEmpty())
            emit captured(m_length); // the exact length, before the answer
        done(error);
    });
}

void FakeAudioRecorder::resume(Done done)
{
    calls.append(QStringLiteral("resume"));
    QString error = failResume;
    if (error.isEmpty() && m_state == State::Idle)
        error = QStringLiteral("No recording to resume");
    // A take paused by reaching its maximum duration cannot resume.
    if (error.isEmpty() && m_atLimit)
        error = QStringLiteral("The take is at its limit");
    if (error.isEmpty())
        m_state = State::Recording;
    later([done = std::move(done), error] { done(error); });
}

void FakeAudioRecorder::stop(StopDone done)
{
    calls.append(QStringLiteral("stop"));
    QString error = failStop;
    std::optional<Take> take;
    if (error.isEmpty()) {
        if (m_state == State::Idle) {
            // After failTake the recorder is Idle, so the first stop reports that failure and
            // clears it; a later stop gets the plain no-recording error.
            error = std::exchange(m_failure, {});
            if (error.isEmpty())
                error = QStringLiteral("No recording to stop");
        } else if (!failFinish.isEmpty()) {
            error = failFinish;
            dropTake();
        } else {
            if (!stopReportsNoPath)
                take = Take{m_path, m_length};
            m_state = State::Idle;
        }
    }
    later([done = std::move(done), take, error] { done(take, error); });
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

void FakeAudioRecorder::capture(std::chrono::milliseconds sound)
{
    using namespace std::chrono;
    constexpr microseconds step = 100ms;
    microseconds left = sound;
    while (m_state == State::Recording && left > 0us) {
        // Sound is added in pieces that stop at each 100 ms boundary and at the limit, so captured
        // fires once per boundary: from 250 ms, capturing 300 ms adds 50, 100, 100 and 50,
        // emitting at 300, 400 and 500 ms and ending at 550.
        const microseconds toStep = step - m_length % step;
        const microseconds piece = std::min({left, toStep, m_maxDuration - m_length});
        m_length += piece;
        left -= piece;
        // At the limit the take pauses itself, so the loop ends and any sound left over is
        // dropped.
        if (m_length >= m_maxDuration) {
            m_state = State::Paused;
            m_atLimit = true;
            emit captured(m_length);
            emit limitReached();
        } else if (m_length % step == 0us) {
            emit captured(m_length);
        }
    }
}

void FakeAudioRecorder::interruptByCall()
{
    // Only a running take whose config asked to pause on interruption reacts.
    if (m_state != State::Recording || !lastConfig || !lastConfig->pauseOnInterruption)
        return;
    m_state = State::Paused;
    emit captured(m_length);
    emit interrupted();
}

void FakeAudioRecorder::sample(double dBFS)
{
    if (m_state == State::Recording)
        emit levelSampled(dBFS);
}

} // namespace vestrana::test
