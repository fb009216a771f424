#include "audio/backend/take_capture.h"

#include <QAudioSource>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>
#include <QVarLengthArray>
#include <cmath>

Q_LOGGING_CATEGORY(lcTakeCapture, "TakeCapture")

namespace vestrana {

namespace {
constexpr double silenceFloorDbfs = -160.0;
}

TakeCapture::TakeCapture(QObject *parent)
    : QObject(parent)
{
}

TakeCapture::~TakeCapture()
{
    // Nobody will finish a take that is still running; leave no partial file.
    discard();
}

QString TakeCapture::start(const QAudioDevice &device, const QAudioFormat &format, int bitRate, const QString &path)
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
    m_levelBlockFrames = format.sampleRate() / 5; // 200 ms
    m_levelFrames = 0;
    m_levelSumSquares = 0;
    m_partialSample.clear();

    m_source = std::make_unique<QAudioSource>(device, format);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
        if (m_source && m_source->error() != QAudio::NoError && m_source->error() != QAudio::UnderrunError)
            fail(QStringLiteral("Audio input error ") + QString::number(int(m_source->error())));
    });
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        const QString error = QStringLiteral("Cannot open the audio input (error ")
            + QString::number(int(m_source->error())) + QLatin1Char(')');
        m_state = State::Recording; // so that discard() cleans up
        discard();
        return error;
    }
    connect(m_input, &QIODevice::readyRead, this, &TakeCapture::readAvailable);
    m_state = State::Recording;
    return {};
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
        m_source->suspend();
        m_state = State::Paused;
    }
    return {};
}

QString TakeCapture::resume()
{
    if (m_state == State::Idle)
        return QStringLiteral("No recording to resume");
    if (m_state == State::Paused) {
        m_source->resume();
        m_state = State::Recording;
    }
    return {};
}

std::pair<std::optional<QString>, QString> TakeCapture::stop()
{
    auto noTake = [this]() -> std::pair<std::optional<QString>, QString> {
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
    return {m_path, {}};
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
    QByteArray data = m_input->readAll();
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
    if (QString error = m_writer.write(samples, frames); !error.isEmpty()) {
        fail(error);
        return;
    }
    QVarLengthArray<double, 4> levels;
    for (qsizetype i = 0; i < frames; ++i) {
        for (int ch = 0; ch < m_channels; ++ch) {
            const double s = samples[i * m_channels + ch] / 32768.0;
            m_levelSumSquares += s * s;
        }
        if (++m_levelFrames == m_levelBlockFrames) {
            const double rms = std::sqrt(m_levelSumSquares / double(m_levelFrames * m_channels));
            levels.append(rms > 0 ? std::max(20.0 * std::log10(rms), silenceFloorDbfs) : silenceFloorDbfs);
            m_levelFrames = 0;
            m_levelSumSquares = 0;
        }
    }
    for (const double level : levels)
        emit levelSampled(level);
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
    if (!m_source)
        return;
    m_source->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    m_source->stop();
    m_input = nullptr;
    // Deleted later: this may run inside one of the source's own signals, and
    // Qt 6.4's PulseAudio backend can still call in from its thread just after stop().
    QTimer::singleShot(2000, m_source.release(), &QObject::deleteLater);
}

} // namespace vestrana
