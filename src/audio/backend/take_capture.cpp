#include "audio/backend/take_capture.h"

#include "audio/backend/call_watch.h"
#include "audio/backend/pulse_input.h"
#include "core/worker_thread.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTakeCapture, "TakeCapture")

namespace vestrana {

namespace chr = std::chrono;

namespace {
// How often the length is reported while recording: as often as a clock shows tenths.
constexpr chr::milliseconds lengthReportPeriod{100};
} // namespace

TakeCapture::TakeCapture(QObject *parent)
    : QObject(parent)
{
}

TakeCapture::~TakeCapture()
{
    // Nobody will finish a take that is still running; leave no partial file.
    shutDown();
}

void TakeCapture::shutDown()
{
    discard();
}

QString TakeCapture::start(const QAudioDevice &device, const QAudioFormat &format, int bitRate,
                           chr::microseconds maxDuration, const QString &path, bool pauseOnCall)
{
    if (m_state != State::Idle)
        return QStringLiteral("A recording is already running");
    m_failure.clear();

    m_path = path;
    if (QString error = m_writer.open(path, format.sampleRate(), format.channelCount(), bitRate); !error.isEmpty()) {
        QFile::remove(path);
        return error;
    }

    m_channels = format.channelCount();
    m_sampleRate = format.sampleRate();
    m_meter.emplace(m_sampleRate, m_channels);
    m_frames = 0;
    m_reportedFrames = 0;
    m_maxFrames = maxDuration.count() * m_sampleRate / 1000000;
    m_atLimit = false;
    m_partialSample.clear();

    const quint64 take = ++m_take;
    m_input = new PulseInput(this);
    // Both come from the input's own thread, queued to this one, where they
    // may still arrive once it is gone: a failure counts for its own take only.
    connect(m_input, &PulseInput::readyRead, this, &TakeCapture::readAvailable);
    connect(m_input, &PulseInput::failed, this, [this, take](const QString &error) {
        if (take == m_take)
            fail(error);
    });
    // Qt's device ids are the audio server's source names.
    if (QString error = m_input->open(device.id(), m_sampleRate, m_channels); !error.isEmpty()) {
        m_state = State::Recording; // so that discard() cleans up
        discard();
        return error;
    }
    m_state = State::Recording;
    if (pauseOnCall) {
        m_callWatch = std::make_unique<CallWatch>([this, take] {
            // On the audio server's thread.
            thread_handoff::post(this, &m_callReports, [this, take] {
                pauseForCall(take);
            });
        });
    }
    return {};
}

void TakeCapture::pauseForCall(quint64 take)
{
    if (take != m_take || m_state != State::Recording)
        return;
    qCInfo(lcTakeCapture) << "A call began: pausing the take";
    if (!pause().isEmpty() || m_state != State::Paused || m_atLimit)
        return; // failed or stopped at the limit meanwhile, and said so
    emit interrupted();
}

QString TakeCapture::pause()
{
    if (m_state == State::Idle)
        return QStringLiteral("No recording to pause");
    if (m_state == State::Recording) {
        // What the source holds was captured before the pause.
        readAvailable();
        if (m_state == State::Idle)
            return m_failure;
        if (m_state == State::Recording) { // not stopped at the limit meanwhile
            m_input->suspend();
            m_state = State::Paused;
            reportLength();
        }
    }
    return {};
}

QString TakeCapture::resume()
{
    if (m_state == State::Idle)
        return QStringLiteral("No recording to resume");
    if (m_state == State::Paused) {
        if (m_atLimit)
            return QStringLiteral("The take is at its limit");
        m_input->resume();
        m_state = State::Recording;
    }
    return {};
}

std::pair<std::optional<TakeCapture::Take>, QString> TakeCapture::stop()
{
    auto noTake = [this]() -> std::pair<std::optional<Take>, QString> {
        QString error = std::exchange(m_failure, {});
        return {std::nullopt, error.isEmpty() ? QStringLiteral("No recording to stop") : error};
    };
    if (m_state == State::Idle)
        return noTake();
    // What the source has captured up to now belongs to the take.
    if (m_state == State::Recording)
        readAvailable();
    if (m_state == State::Idle) // the last read failed the take
        return noTake();
    closeSource();
    m_state = State::Idle;
    // The encoder cannot resume after a failed finish: the take is lost.
    if (QString error = m_writer.finish(); !error.isEmpty()) {
        qCWarning(lcTakeCapture).noquote() << "Failed to finish recording:" << error;
        QFile::remove(m_path);
        return {std::nullopt, error};
    }
    return {Take{m_path, length()}, {}};
}

void TakeCapture::discard()
{
    if (m_state == State::Idle)
        return;
    closeSource();
    m_writer.abort();
    QFile::remove(m_path);
    m_state = State::Idle;
}

void TakeCapture::readAvailable()
{
    if (!m_input || m_state != State::Recording)
        return;
    QByteArray data = m_input->read();
    if (data.isEmpty())
        return;
    if (!m_partialSample.isEmpty())
        data.prepend(std::exchange(m_partialSample, {}));
    const qsizetype frameBytes = qsizetype(sizeof(qint16)) * m_channels;
    const qsizetype frames = data.size() / frameBytes;
    if (const qsizetype rest = data.size() % frameBytes)
        m_partialSample = data.right(rest);
    consume(reinterpret_cast<const qint16 *>(data.constData()), frames);
}

void TakeCapture::consume(const qint16 *samples, qsizetype frames)
{
    // Nothing past the limit is written.
    const qsizetype kept = qsizetype(std::min<qint64>(frames, m_maxFrames - m_frames));
    if (kept > 0) {
        if (QString error = m_writer.write(samples, kept); !error.isEmpty()) {
            fail(error);
            return;
        }
        m_frames += kept;
        for (const double level : m_meter->add(samples, kept))
            emit levelSampled(level);
        if (m_frames - m_reportedFrames >= qint64(m_sampleRate) * lengthReportPeriod.count() / 1000)
            reportLength();
    }
    if (m_frames >= m_maxFrames)
        reachLimit();
}

chr::microseconds TakeCapture::length() const
{
    return chr::microseconds(m_frames * 1000000 / m_sampleRate);
}

void TakeCapture::reportLength()
{
    m_reportedFrames = m_frames;
    emit captured(length());
}

void TakeCapture::reachLimit()
{
    // Paused as the user would pause it: the take waits to be stopped.
    m_input->suspend();
    m_state = State::Paused;
    m_atLimit = true;
    reportLength();
    emit limitReached();
}

void TakeCapture::fail(const QString &error)
{
    if (m_state == State::Idle)
        return;
    qCWarning(lcTakeCapture).noquote() << "Recording failed:" << error;
    discard();
    m_failure = error;
    emit failed(error);
}

void TakeCapture::closeSource()
{
    m_callWatch.reset();
    if (!m_input)
        return;
    // Its signals arrive queued, so this is never inside one of them; what
    // it still has queued goes with it.
    m_input->disconnect(this);
    delete std::exchange(m_input, nullptr);
}

} // namespace vestrana
