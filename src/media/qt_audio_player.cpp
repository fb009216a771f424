#include "media/qt_audio_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlayer, "QtAudioPlayer", QtInfoMsg)

namespace vestrana {

using namespace std::chrono;

namespace {

constexpr int sampleRate = 44100;
constexpr int channelCount = 2;
// How far ahead of the ear the sink is kept while a source plays: enough to
// ride out a busy GUI thread, short enough for volume changes to follow.
constexpr int sinkBufferMs = 200;
// Silence kept queued between sources. It is the gap the next source
// starts after, so it is as small as keeps the stream from underrunning.
constexpr int carrierLeadMs = 10;
// Timer periods: relaxed while a source streams into a full buffer, tight
// around a source's end, where the next one's start depends on it. Streaming,
// every tick reports a position; two ticks are just over the session player's
// 100 ms between published positions, so timer jitter never skips one.
constexpr int streamingTickMs = 55;
constexpr int tailTickMs = 5;
constexpr int positionIntervalMs = 50;
// An output with nothing to play is closed after this long.
constexpr int idleCloseMs = 1000;
constexpr int historyMs = 500;
// Peak limiter for gains above 1: instant attack, smooth release, so loud
// recordings get quieter peaks instead of clipped ones.
constexpr float limiterCeiling = 0.98f;
constexpr double limiterReleaseSeconds = 0.2;

qint64 framesFor(microseconds us)
{
    return us.count() * sampleRate / 1000000;
}

microseconds durationOf(qint64 frames)
{
    return microseconds(frames * 1000000 / sampleRate);
}

QAudioFormat decodeFormat()
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

QString sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("the output did not start");
    case QAudio::OpenError:
        return QStringLiteral("the output could not be opened");
    case QAudio::IOError:
        return QStringLiteral("writing to the output failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the output ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the audio server is not available");
    }
    return QStringLiteral("unknown output error");
}

} // namespace

QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
{
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(tailTickMs);
    connect(&m_tick, &QTimer::timeout, this, &QtAudioPlayer::tick);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    m_endTimer.setSingleShot(true);
    connect(&m_endTimer, &QTimer::timeout, this, &QtAudioPlayer::tick);
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Deleting a sink may spin the event loop; nothing queued for us may run then.
    QCoreApplication::removePostedEvents(this);
    m_pending = {};
    m_tick.stop();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        retireSink(m_sink.release());
    }
}

void QtAudioPlayer::retireSink(QAudioSink *sink)
{
    // Qt 6.4's PulseAudio sink can still emit from the server's thread just
    // after stop(); deleting it at once crashes there. Give it time to settle.
    QTimer::singleShot(sinkRetireDelayMs, sink, &QObject::deleteLater);
}

void QtAudioPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void QtAudioPlayer::load(const QString &source, LoadDone done)
{
    // The audio server is first contacted here, not at start-up: the window
    // should not wait for it.
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &QtAudioPlayer::onOutputsChanged);
    }
    interruptPendingLoad();
    // Audio of an unfinished source must not play on; after a completed one
    // the sink only holds silence and stays open for the next.
    if (m_sourceStart >= 0 && m_state.processingState != ProcessingState::Completed)
        closeSink(false);
    m_decoder.close();
    m_sourceStart = -1;
    m_sourceEnd = -1;
    m_heldPosition = microseconds(0);
    m_duration.reset();
    m_limiterEnvelope = 0.0f;
    setState({false, ProcessingState::Loading});

    LoadResult result;
    if (QMediaDevices::audioOutputs().isEmpty())
        result.error = QStringLiteral("Failed to load %1: no audio output device").arg(source);
    else if (!m_decoder.open(source, decodeFormat()))
        result.error = m_decoder.errorString();
    else
        result.duration = m_decoder.declaredDuration();

    m_pending = {++m_nextLoadId, std::move(done), result};
    QMetaObject::invokeMethod(this, [this, id = m_pending.id] { finishLoad(id); }, Qt::QueuedConnection);
}

void QtAudioPlayer::finishLoad(quint64 id)
{
    if (m_pending.id != id || !m_pending.done)
        return;
    PendingLoad pending = std::move(m_pending);
    m_pending = {};

    if (pending.result.ok()) {
        m_duration = pending.result.duration;
        setState({m_state.playing, ProcessingState::Ready});
        if (m_state.playing) {
            const QString error = startOutput();
            if (!error.isEmpty())
                fail(error);
        }
    } else {
        m_decoder.close();
        setState({false, ProcessingState::Idle});
        emit errorOccurred(pending.result.error);
    }
    pending.done(pending.result);
}

void QtAudioPlayer::interruptPendingLoad()
{
    if (!m_pending.done)
        return;
    LoadDone done = std::move(m_pending.done);
    m_pending = {};
    QMetaObject::invokeMethod(
        this, [done] { done({std::nullopt, QStringLiteral("Loading interrupted")}); }, Qt::QueuedConnection);
}

void QtAudioPlayer::setVolume(double volume)
{
    if (std::isfinite(volume))
        m_volume = std::clamp(volume, 0.0, 3.0);
}

void QtAudioPlayer::play()
{
    const ProcessingState processing = m_state.processingState;
    if (m_state.playing || processing == ProcessingState::Idle || processing == ProcessingState::Completed)
        return;
    setState({true, processing});
    if (processing != ProcessingState::Ready)
        return; // starts when the load finishes

    const QString error = startOutput();
    if (!error.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (m_state.playing)
                    fail(error);
            },
            Qt::QueuedConnection);
    }
}

void QtAudioPlayer::pause()
{
    if (!m_state.playing)
        return;
    if (m_sink && m_state.processingState == ProcessingState::Ready) {
        playedFrames(); // the sink reports its last reading while suspended: make it current
        m_sink->suspend();
        m_tick.stop();
    }
    setState({false, m_state.processingState});
}

void QtAudioPlayer::stop()
{
    interruptPendingLoad();
    closeSink(false);
    m_decoder.close();
    m_written = 0;
    m_sinkBase = 0;
    m_sourceStart = -1;
    m_sourceEnd = -1;
    m_heldPosition = microseconds(0);
    m_duration.reset();
    m_history.clear();
    m_historyStart = 0;
    setState({false, ProcessingState::Idle});
}

microseconds QtAudioPlayer::position() const
{
    if (m_state.processingState == ProcessingState::Completed || m_sourceStart < 0 || !m_sink)
        return m_heldPosition;
    const qint64 end = m_sourceEnd >= 0 ? m_sourceEnd : m_written;
    return durationOf(std::clamp(playedFrames() - m_sourceStart, qint64(0), end - m_sourceStart));
}

void QtAudioPlayer::fail(const QString &message)
{
    qCWarning(lcPlayer).noquote() << message;
    closeSink(true);
    setState({false, m_state.processingState});
    emit errorOccurred(message);
}

QString QtAudioPlayer::startOutput()
{
    if (!m_sink) {
        const QString error = openSink();
        if (!error.isEmpty())
            return error;
    } else if (m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
    }
    m_sinceIdle.invalidate();
    m_sincePosition.start();
    fill(); // the first chunk goes out now, not a tick later
    m_tick.start();
    return {};
}

QString QtAudioPlayer::openSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return QStringLiteral("Failed to open the audio output: no audio output device");
    QAudioFormat format = decodeFormat();
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return QStringLiteral("Failed to open the audio output: %1 does not take 44.1 kHz stereo")
                .arg(device.description());
    }

    auto sink = std::make_unique<QAudioSink>(device, format);
    sink->setBufferSize(format.bytesForDuration(sinkBufferMs * 1000));
    QIODevice *io = sink->start();
    // Without a server the sink stays stopped and may not even report an error.
    if (!io || sink->state() == QAudio::StoppedState || sink->error() == QAudio::OpenError
        || sink->error() == QAudio::FatalError) {
        const QString why = sinkErrorText(sink->error());
        sink->stop();
        return QStringLiteral("Failed to open the audio output %1: %2").arg(device.description(), why);
    }
    connect(sink.get(), &QAudioSink::stateChanged, this, &QtAudioPlayer::onSinkStateChanged);
    m_sink = std::move(sink);
    m_sinkIo = io;
    m_sinkFormat = format;
    m_sinkBase = m_written;
    m_sinkRunning = false;
    qCDebug(lcPlayer).noquote() << "Audio output opened on" << device.description();

    if (!m_replay.isEmpty()) {
        const QVector<float> replay = std::move(m_replay);
        m_replay.clear();
        writeFrames(replay.constData(), replay.size() / channelCount);
    }
    return {};
}

void QtAudioPlayer::closeSink(bool keepUnplayed)
{
    if (!m_sink)
        return;
    const qint64 played = playedFrames();
    m_heldPosition = position();

    // Rewind the timeline to what was heard; what was written past it is
    // kept to be written again when an output opens.
    m_replay.clear();
    const qint64 from = std::max(played, m_historyStart);
    if (keepUnplayed && from < m_written) {
        const qsizetype offset = qsizetype(from - m_historyStart) * channelCount;
        m_replay = m_history.mid(offset);
    }
    m_history.resize(qsizetype(std::max<qint64>(from - m_historyStart, 0)) * channelCount);
    m_written = from;

    m_tick.stop();
    m_sink->disconnect(this);
    m_sink->stop();
    // Not deleted here: this may run inside the sink's own signal.
    retireSink(m_sink.release());
    m_sinkIo = nullptr;
    m_sinkRunning = false;
}

void QtAudioPlayer::onSinkStateChanged(QAudio::State state)
{
    if (m_sink && state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
        outputFailed(QStringLiteral("Audio output failed: %1").arg(sinkErrorText(m_sink->error())));
}

void QtAudioPlayer::onOutputsChanged()
{
    // The server itself moves our stream when the default output changes or
    // the one in use goes away; only losing every output is ours to report.
    if (m_sink && QMediaDevices::audioOutputs().isEmpty())
        outputFailed(QStringLiteral("Audio output lost: no audio output device"));
}

void QtAudioPlayer::outputFailed(const QString &message)
{
    if (m_state.playing) {
        fail(message);
    } else {
        qCWarning(lcPlayer).noquote() << message;
        closeSink(true);
    }
}

qint64 QtAudioPlayer::playedFrames() const
{
    if (!m_sink)
        return m_written;
    return std::min(m_sinkBase + framesFor(microseconds(m_sink->processedUSecs())), m_written);
}

void QtAudioPlayer::tick()
{
    if (!m_sink) {
        m_tick.stop();
        return;
    }
    // A stream the server dropped shows up as a failed write, not as a state.
    if (m_sink->error() == QAudio::IOError || m_sink->error() == QAudio::FatalError) {
        outputFailed(QStringLiteral("Audio output failed: %1").arg(sinkErrorText(m_sink->error())));
        return;
    }
    fill();
    if (!m_sink)
        return;
    if (m_state.playing && m_state.processingState == ProcessingState::Ready && m_sourceEnd >= 0) {
        const qint64 left = m_sourceEnd - playedFrames();
        if (left <= 0) {
            complete();
            return;
        }
        // The end is near: wake up when it is due rather than at the next tick.
        if (left * 1000 / sampleRate < tailTickMs && !m_endTimer.isActive())
            m_endTimer.start(int(left * 1000 / sampleRate));
    }
    if (m_state.playing && m_sincePosition.elapsed() >= positionIntervalMs) {
        m_sincePosition.restart();
        emit positionChanged(position());
    }
    if (!m_state.playing && m_sinceIdle.isValid() && m_sinceIdle.elapsed() > idleCloseMs) {
        qCDebug(lcPlayer) << "Closing the idle audio output";
        closeSink(false);
        return;
    }
    const bool streaming = m_state.playing && m_state.processingState == ProcessingState::Ready && m_sourceEnd < 0;
    const int interval = streaming ? streamingTickMs : tailTickMs;
    if (m_tick.interval() != interval)
        m_tick.setInterval(interval);
}

void QtAudioPlayer::fill()
{
    if (!m_sink || m_sink->state() == QAudio::SuspendedState)
        return;
    const qint64 played = playedFrames();
    if (played > m_sinkBase)
        m_sinkRunning = true;
    qint64 room = m_sink->bytesFree() / m_sinkFormat.bytesPerFrame();

    const bool sourcePlaying = m_state.playing && m_state.processingState == ProcessingState::Ready;
    if (sourcePlaying && m_sourceEnd < 0 && room > 0)
        room -= writeSource(room);
    if (sourcePlaying && m_sourceEnd < 0)
        return;

    // Between sources a little silence keeps the stream running, so the next
    // source starts at once; a stream that has not started needs its buffer
    // full before the server starts it.
    const qint64 carrier = sampleRate * carrierLeadMs / 1000;
    const qint64 wanted = m_sinkRunning ? carrier - (m_written - played) : room;
    if (wanted > 0 && room > 0)
        writeSilence(std::min(wanted, room));
}

qint64 QtAudioPlayer::writeSource(qint64 frames)
{
    m_floatBuffer.resize(qsizetype(frames) * channelCount);
    const qint64 bytes = m_decoder.read(reinterpret_cast<char *>(m_floatBuffer.data()),
                                        frames * channelCount * qint64(sizeof(float)));
    const qint64 got = bytes / (channelCount * qint64(sizeof(float)));
    if (m_sourceStart < 0)
        m_sourceStart = m_written;
    applyGain(m_floatBuffer.data(), got);
    writeFrames(m_floatBuffer.constData(), got);

    if (got < frames) { // the decoder has nothing more
        m_sourceEnd = m_written;
        if (m_decoder.hasError()) {
            QMetaObject::invokeMethod(
                this, [this, error = m_decoder.errorString()] { emit errorOccurred(error); },
                Qt::QueuedConnection);
        }
    }
    return got;
}

void QtAudioPlayer::writeSilence(qint64 frames)
{
    m_floatBuffer.fill(0.0f, qsizetype(frames) * channelCount);
    writeFrames(m_floatBuffer.constData(), frames);
}

void QtAudioPlayer::writeFrames(const float *samples, qint64 frames)
{
    if (frames <= 0 || !m_sinkIo)
        return;
    const qint64 sampleCount = frames * channelCount;
    const char *data = reinterpret_cast<const char *>(samples);
    qint64 bytes = sampleCount * qint64(sizeof(float));
    if (m_sinkFormat.sampleFormat() == QAudioFormat::Int16) {
        m_byteBuffer.resize(qsizetype(sampleCount) * 2);
        auto *out = reinterpret_cast<qint16 *>(m_byteBuffer.data());
        for (qint64 i = 0; i < sampleCount; ++i)
            out[i] = qint16(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        data = m_byteBuffer.constData();
        bytes = sampleCount * 2;
    }
    const qint64 written = m_sinkIo->write(data, bytes);
    const qint64 writtenFrames = std::max<qint64>(written, 0) / m_sinkFormat.bytesPerFrame();
    if (writtenFrames < frames)
        qCWarning(lcPlayer) << "Audio output took" << writtenFrames << "of" << frames << "frames";

    m_history.resize(m_history.size() + qsizetype(writtenFrames) * channelCount);
    std::copy_n(samples, writtenFrames * channelCount, m_history.end() - writtenFrames * channelCount);
    m_written += writtenFrames;
    const qsizetype keep = qsizetype(sampleRate) * historyMs / 1000 * channelCount;
    if (m_history.size() > 2 * keep) {
        const qsizetype drop = m_history.size() - keep;
        m_history.remove(0, drop);
        m_historyStart += drop / channelCount;
    }
}

void QtAudioPlayer::applyGain(float *samples, qint64 frames)
{
    static const float release = float(std::exp(-1.0 / (limiterReleaseSeconds * sampleRate)));
    const float gain = float(m_volume);
    float envelope = m_limiterEnvelope;
    for (qint64 f = 0; f < frames; ++f) {
        float *frame = samples + f * channelCount;
        float peak = 0.0f;
        for (int c = 0; c < channelCount; ++c) {
            frame[c] *= gain;
            peak = std::max(peak, std::abs(frame[c]));
        }
        envelope = peak > envelope ? peak : envelope * release;
        if (envelope > limiterCeiling) {
            const float reduction = limiterCeiling / envelope;
            for (int c = 0; c < channelCount; ++c)
                frame[c] *= reduction;
        }
    }
    m_limiterEnvelope = envelope;
}

void QtAudioPlayer::complete()
{
    m_heldPosition = durationOf(m_sourceEnd - m_sourceStart);
    m_decoder.close();
    m_sinceIdle.start();
    emit positionChanged(m_heldPosition);
    setState({false, ProcessingState::Completed});
}

} // namespace vestrana
