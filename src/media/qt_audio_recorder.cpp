/*
 * Records the default audio input into an AAC file written under a hidden part name, which is
 * renamed to the requested path only when stop() finishes it without error. start() checks the
 * device and format, opens the writer and then the QAudioSource. Each readyRead drains the source
 * through readAvailable(), which keeps any trailing partial frame, and consume() writes the frames
 * and measures a level per block. Every failure goes through fail() or discardTake(), which close
 * the source, abort the writer, delete the part file and leave the recorder Idle. Every Done and
 * StopDone is delivered queued, never from inside the call.
 */
#include "media/qt_audio_recorder.h"

#include "constants/recording_constants.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QMediaDevices>
#include <QVarLengthArray>
#include <cmath>

Q_LOGGING_CATEGORY(lcRecorder, "QtAudioRecorder")

namespace vestrana {

namespace {
// Reported for a block of pure silence, where log10 of zero has no finite value, and the lowest
// level any block reports.
constexpr double silenceFloorDbfs = -160.0;
}

QtAudioRecorder::QtAudioRecorder(QObject *parent)
    : AudioRecorder(parent)
{
}

QtAudioRecorder::~QtAudioRecorder()
{
    // Nobody will finish a take that is still running; leave no partial file.
    if (m_state != State::Idle)
        discardTake();
}

// For "/rec/take.m4a" this gives "/rec/.take" followed by takePartSuffix, because completeBaseName
// drops only the last extension.
QString QtAudioRecorder::temporaryPathFor(const QString &path)
{
    const QFileInfo info(path);
    // Hidden, and still ending in ".m4a" for the muxer.
    return info.path() + QLatin1String("/.") + info.completeBaseName() + takePartSuffix;
}

// Queued, so the callback runs on a later event-loop pass, after the caller has returned and
// m_state is already set.
void QtAudioRecorder::complete(Done done, const QString &error)
{
    QMetaObject::invokeMethod(this, [done = std::move(done), error] { done(error); }, Qt::QueuedConnection);
}

void QtAudioRecorder::hasPermission(PermissionDone done)
{
    // Only checks that some input device exists; nothing asks the system for a permission.
    const bool granted = !QMediaDevices::audioInputs().isEmpty();
    QMetaObject::invokeMethod(this, [done = std::move(done), granted] { done(granted); }, Qt::QueuedConnection);
}

void QtAudioRecorder::start(const Config &config, const QString &path, Done done)
{
    if (m_state != State::Idle)
        return complete(std::move(done), QStringLiteral("A recording is already running"));
    // A failure left by an earlier take must not be reported by this take's stop().
    m_failure.clear();

    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return complete(std::move(done), QStringLiteral("No audio input device"));
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Only Int16 is requested, and readAvailable() and consume() read the data as 16-bit samples.
    if (!device.isFormatSupported(format))
        return complete(std::move(done), QStringLiteral("The audio input does not support ")
                                             + QString::number(config.sampleRate) + QLatin1String(" Hz, ")
                                             + QString::number(config.numChannels) + QLatin1String(" channel(s)"));

    m_path = path;
    m_partPath = temporaryPathFor(path);
    if (QString error = m_writer.open(m_partPath, config.sampleRate, config.numChannels, config.bitRate);
        !error.isEmpty()) {
        // Removes anything the failed open may have left at the part path.
        QFile::remove(m_partPath);
        return complete(std::move(done), error);
    }

    m_channels = config.numChannels;
    // At 48000 Hz this is 9600 frames, so about five levels are reported each second.
    m_levelBlockFrames = config.sampleRate / 5; // 200 ms
    m_levelFrames = 0;
    m_levelSumSquares = 0;
    // Bytes of an incomplete frame from an earlier take would shift every sample of this one.
    m_partialSample.clear();

    m_source = std::make_unique<QAudioSource>(device, format);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
        // Underruns are tolerated; any other error fails the take, and fail() ignores it once the
        // recorder is Idle.
        if (m_source && m_source->error() != QAudio::NoError && m_source->error() != QAudio::UnderrunError)
            fail(QStringLiteral("Audio input error ") + QString::number(int(m_source->error())));
    });
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        const QString error = QStringLiteral("Cannot open the audio input (error ")
            + QString::number(int(m_source->error())) + QLatin1Char(')');
        // The source already exists here, so the writer is aborted and the part file removed.
        discardTake();
        return complete(std::move(done), error);
    }
    connect(m_input, &QIODevice::readyRead, this, &QtAudioRecorder::readAvailable);
    m_state = State::Recording;
    complete(std::move(done), {});
}

void QtAudioRecorder::pause(Done done)
{
    if (m_state == State::Idle)
        return complete(std::move(done), QStringLiteral("No recording to pause"));
    if (m_state == State::Recording) {
        // Captured data is drained before suspending. The read can fail the take, which leaves the
        // recorder Idle so the error in m_failure is returned.
        readAvailable();
        if (m_state == State::Recording) {
            m_source->suspend();
            m_state = State::Paused;
        }
    }
    complete(std::move(done), m_state == State::Paused ? QString() : m_failure);
}

void QtAudioRecorder::resume(Done done)
{
    if (m_state == State::Idle)
        return complete(std::move(done), QStringLiteral("No recording to resume"));
    if (m_state == State::Paused) {
        m_source->resume();
        m_state = State::Recording;
    }
    complete(std::move(done), {});
}

void QtAudioRecorder::stop(StopDone done)
{
    // done is moved out of the captured reference, so each stop() answers exactly once.
    auto reply = [this, &done](const std::optional<QString> &path, const QString &error) {
        QMetaObject::invokeMethod(this, [done = std::move(done), path, error] { done(path, error); },
                                  Qt::QueuedConnection);
    };
    if (m_state == State::Idle) {
        // After a take failed on its own, the next stop() reports that error once and clears it.
        reply(std::nullopt, std::exchange(m_failure, {}));
        return;
    }
    // What the source has captured up to now belongs to the take.
    if (m_state == State::Recording)
        readAvailable();
    if (m_state == State::Idle) { // the last read failed the take
        reply(std::nullopt, std::exchange(m_failure, {}));
        return;
    }
    // The source is closed before finish() so that no further readyRead writes into a finished
    // file.
    closeSource();
    m_state = State::Idle;
    QString error = m_writer.finish();
    if (error.isEmpty() && !QFile::rename(m_partPath, m_path))
        error = QStringLiteral("Cannot rename ") + m_partPath + QLatin1String(" to ") + m_path;
    if (!error.isEmpty()) {
        qCWarning(lcRecorder).noquote() << "Failed to finish recording:" << error;
        QFile::remove(m_partPath);
        reply(std::nullopt, error);
        return;
    }
    reply(m_path, {});
}

void QtAudioRecorder::readAvailable()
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
    // With stereo, a frame is 4 bytes: a read of 10 bytes gives 2 frames and keeps 2 bytes for the
    // next read.
    if (const qsizetype rest = data.size() % frameBytes)
        m_partialSample = data.right(rest);
    consume(reinterpret_cast<const qint16 *>(data.constData()), frames);
}

void QtAudioRecorder::consume(const qint16 *samples, qsizetype frames)
{
    if (QString error = m_writer.write(samples, frames); !error.isEmpty()) {
        fail(error);
        return;
    }
    // Emitted after the loop: a listener may stop the take.
    QVarLengthArray<double, 4> levels;
    for (qsizetype i = 0; i < frames; ++i) {
        for (int ch = 0; ch < m_channels; ++ch) {
            const double s = samples[i * m_channels + ch] / 32768.0;
            m_levelSumSquares += s * s;
        }
        // m_levelFrames carries over between calls, so a block may span several reads.
        if (++m_levelFrames == m_levelBlockFrames) {
            // Example: a block where every sample is 16384 gives s = 0.5 and rms 0.5, so the level
            // is about -6.02 dBFS.
            const double rms = std::sqrt(m_levelSumSquares / double(m_levelFrames * m_channels));
            levels.append(rms > 0 ? std::max(20.0 * std::log10(rms), silenceFloorDbfs) : silenceFloorDbfs);
            m_levelFrames = 0;
            m_levelSumSquares = 0;
        }
    }
    for (const double level : levels)
        emit levelSampled(level);
}

void QtAudioRecorder::fail(const QString &error)
{
    // Once Idle, a later error neither overwrites m_failure nor emits failed() a second time.
    if (m_state == State::Idle)
        return;
    qCWarning(lcRecorder).noquote() << "Recording failed:" << error;
    discardTake();
    m_failure = error;
    emit failed(error);
}

void QtAudioRecorder::closeSource()
{
    if (!m_source)
        return;
    // Disconnecting first keeps stop() from running the stateChanged handler and calling back into
    // fail().
    m_source->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    m_source->stop();
    m_input = nullptr;
    // Deleted later: this may run inside one of the source's own signals, and
    // Qt 6.4's PulseAudio backend can still call in from its thread just after stop().
    QTimer::singleShot(2000, m_source.release(), &QObject::deleteLater);
}

void QtAudioRecorder::discardTake()
{
    closeSource();
    m_writer.abort();
    QFile::remove(m_partPath);
    m_state = State::Idle;
}

} // namespace vestrana
