#include "audio/backend/qt_audio_recorder.h"

#include "audio/backend/take_capture.h"
#include "core/worker_thread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>

Q_LOGGING_CATEGORY(lcQtAudioRecorder, "QtAudioRecorder")

namespace vestrana {

namespace {

// The chosen input when it is present, else the system's default. Qt keeps
// its device list current, but its change signal is not reliable, so the
// list is read afresh on every take.
QAudioDevice inputFor(const QByteArray &id)
{
    if (!id.isEmpty()) {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        for (const QAudioDevice &device : inputs) {
            if (device.id() == id)
                return device;
        }
        qCWarning(lcQtAudioRecorder).noquote()
            << "The chosen audio input" << QString::fromUtf8(id) << "is not present; recording from the default input";
    }
    return QMediaDevices::defaultAudioInput();
}

} // namespace

QtAudioRecorder::QtAudioRecorder(QObject *parent)
    : AudioRecorder(parent)
    , m_capture(new TakeCapture)
{
    m_thread.setObjectName(QStringLiteral("vestrana-capture"));
    m_capture->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_capture, &QObject::deleteLater);
    // Handed across the threads in the order the capture emitted them and its replies.
    connect(m_capture, &TakeCapture::levelSampled, m_capture,
            [this](double dBFS) { answer([this, dBFS] { emit levelSampled(dBFS); }); }, Qt::DirectConnection);
    connect(m_capture, &TakeCapture::captured, m_capture,
            [this](std::chrono::microseconds length) { answer([this, length] { emit captured(length); }); },
            Qt::DirectConnection);
    connect(m_capture, &TakeCapture::limitReached, m_capture, [this] {
        answer([this] {
            m_state = State::Paused;
            emit limitReached();
        });
    }, Qt::DirectConnection);
    connect(m_capture, &TakeCapture::interrupted, m_capture, [this] {
        answer([this] {
            m_state = State::Paused;
            emit interrupted();
        });
    }, Qt::DirectConnection);
    connect(m_capture, &TakeCapture::failed, m_capture, [this](const QString &error) {
        answer([this, error] {
            m_state = State::Idle;
            emit failed(error);
        });
    }, Qt::DirectConnection);
    m_thread.start(QThread::HighPriority);
}

QtAudioRecorder::~QtAudioRecorder()
{
    // Waits for every request before it; the capture removes a running take's
    // file and deletes its audio sources there, while their thread still runs.
    thread_handoff::run_blocking(m_capture, &m_requests, &m_answers, [c = m_capture] { c->shutDown(); });
    m_thread.quit();
    m_thread.wait();
}

template<typename Result>
void QtAudioRecorder::onAudioThread(std::function<Result(TakeCapture &)> work,
                                    std::function<void(const Result &)> reply)
{
    thread_handoff::post(m_capture, &m_requests, [this, c = m_capture, work = std::move(work), reply = std::move(reply)] {
        const Result result = work(*c);
        const State after = c->state();
        answer([this, reply, result, after] {
            m_state = after;
            reply(result);
        });
    });
}

void QtAudioRecorder::answer(std::function<void()> job)
{
    // This recorder outlives the capture's thread: its destructor joins it,
    // and an answer still queued when it goes is dropped with it.
    thread_handoff::post(this, &m_answers, std::move(job));
}

void QtAudioRecorder::hasPermission(PermissionDone done)
{
    const bool granted = !QMediaDevices::audioInputs().isEmpty();
    QMetaObject::invokeMethod(this, [done = std::move(done), granted] { done(granted); }, Qt::QueuedConnection);
}

void QtAudioRecorder::inputDevices(InputsDone done)
{
    QList<InputDevice> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append({device.id(), device.description()});
    QMetaObject::invokeMethod(this, [done = std::move(done), devices] { done(devices); }, Qt::QueuedConnection);
}

void QtAudioRecorder::start(const Config &config, const QString &path, Done done)
{
    // The device list is asked for here: Qt Multimedia's device registry belongs to this thread.
    const QAudioDevice device = inputFor(config.inputDevice);
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    QString error;
    if (device.isNull())
        error = QStringLiteral("No audio input device");
    else if (!device.isFormatSupported(format))
        error = QStringLiteral("The audio input does not support ") + QString::number(config.sampleRate)
            + QLatin1String(" Hz, ") + QString::number(config.numChannels) + QLatin1String(" channel(s)");
    if (!error.isEmpty()) {
        // Still after the requests before it, and refused by a running take first.
        onAudioThread<QString>(
            [error](TakeCapture &c) {
                return c.state() != State::Idle ? QStringLiteral("A recording is already running") : error;
            },
            std::move(done));
        return;
    }
    const int bitRate = config.bitRate;
    const auto maxDuration = config.maxDuration;
    const bool pauseOnCall = config.pauseOnInterruption;
    onAudioThread<QString>(
        [device, format, bitRate, maxDuration, path, pauseOnCall](TakeCapture &c) {
            return c.start(device, format, bitRate, maxDuration, path, pauseOnCall);
        },
        std::move(done));
}

void QtAudioRecorder::pause(Done done)
{
    onAudioThread<QString>([](TakeCapture &c) { return c.pause(); }, std::move(done));
}

void QtAudioRecorder::resume(Done done)
{
    onAudioThread<QString>([](TakeCapture &c) { return c.resume(); }, std::move(done));
}

void QtAudioRecorder::stop(StopDone done)
{
    using Stopped = std::pair<std::optional<Take>, QString>;
    onAudioThread<Stopped>([](TakeCapture &c) { return c.stop(); },
                           [done = std::move(done)](const Stopped &r) { done(r.first, r.second); });
}

} // namespace vestrana
