#include "audio/backend/pulse_output.h"

#include "audio/backend/pulse_properties.h"

#include <QLoggingCategory>
#include <pulse/pulseaudio.h>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcOutput, "PulseOutput", QtInfoMsg)

namespace vestrana {

namespace {

constexpr qint64 bytesPerFrame = PulseOutput::channelCount * qint64(sizeof(float));
// What the server holds for us unless told otherwise: the sound that plays
// on while the audio thread is held up. Pause is immediate (the stream is
// corked), and so is a volume change (the queued sound is written again).
constexpr int defaultBufferMs = 300;
// A stream that ran dry starts again once this much is queued.
constexpr int restartMs = 5;
// The server asks for more once this much room is free: few large writes
// rather than many small ones (each wakes this thread and the server; the
// default is 20 ms), and still 200 ms queued when it asks.
constexpr int defaultRequestMs = 100;
// How old the clock's last reading may grow while writes go on: the
// interpolation between readings follows the device closely.
constexpr int timingRefreshMs = 2000;
// Below the desktop's default priority, an audio thread gets the CPU first
// when something else hogs it. Raising it is allowed to fail.
constexpr int audioThreadNice = -11;

uint32_t bytesFor(int ms)
{
    return uint32_t(qint64(PulseOutput::sampleRate) * ms / 1000 * bytesPerFrame);
}

pa_buffer_attr bufferAttr(int bufferMs, int requestMs)
{
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bytesFor(bufferMs);
    attr.prebuf = bytesFor(restartMs);
    attr.minreq = bytesFor(requestMs);
    attr.fragsize = uint32_t(-1);
    return attr;
}

QString contextError(pa_context *context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

void raiseThreadPriority(pa_mainloop_api *, void *)
{
    const auto tid = id_t(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, audioThreadNice) != 0)
        qCDebug(lcOutput) << "The audio thread keeps the default priority";
}

} // namespace

PulseOutput::Locker::Locker(PulseOutput &output)
    : m_output(output)
{
    pa_threaded_mainloop_lock(m_output.m_loop);
}

PulseOutput::Locker::~Locker()
{
    pa_threaded_mainloop_unlock(m_output.m_loop);
}

PulseOutput::PulseOutput(Listener *listener)
    : m_listener(listener)
    , m_bufferMs(defaultBufferMs)
    , m_requestMs(defaultRequestMs)
{
    m_loop = pa_threaded_mainloop_new();
    Q_ASSERT(m_loop);
    pa_threaded_mainloop_set_name(m_loop, "vestrana-audio");
    m_api = pa_threaded_mainloop_get_api(m_loop);
    pa_threaded_mainloop_start(m_loop);
    Locker lock(*this);
    pa_mainloop_api_once(m_api, raiseThreadPriority, nullptr);
}

PulseOutput::~PulseOutput()
{
    {
        Locker lock(*this);
        dropStream();
        dropContext();
        m_probePending = false;
        m_openPending = false;
    }
    pa_threaded_mainloop_stop(m_loop);
    reap();
    pa_threaded_mainloop_free(m_loop);
}

void PulseOutput::reap()
{
    for (pa_stream *stream : std::exchange(m_deadStreams, {}))
        pa_stream_unref(stream);
    for (pa_context *context : std::exchange(m_deadContexts, {}))
        pa_context_unref(context);
}

void PulseOutput::connect()
{
    if (m_context)
        return; // under way or ready
    reap();
    pa_proplist *props = newAppProplist();
    m_context = pa_context_new_with_proplist(m_api, nullptr, props);
    pa_proplist_free(props);
    if (!m_context) {
        contextLost(QStringLiteral("out of memory"));
        return;
    }
    m_contextReady = false;
    pa_context_set_state_callback(m_context, contextStateChanged, this);
    // No autospawn: a server is the desktop's to start, not ours.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        contextLost(contextError(m_context));
}

void PulseOutput::contextStateChanged(pa_context *context, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (context != output->m_context)
        return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        output->m_contextReady = true;
        output->m_timer = pa_context_rttime_new(context, PA_USEC_INVALID, timerFired, output);
        if (output->m_probePending)
            output->probe();
        if (output->m_openPending)
            output->createStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        output->contextLost(contextError(context));
        break;
    default:
        break;
    }
}

void PulseOutput::contextLost(const QString &error)
{
    qCWarning(lcOutput).noquote() << "Audio server connection lost:" << error;
    const bool hadStream = m_stream || m_openPending;
    const bool probing = m_probePending;
    m_openPending = false;
    m_probePending = false;
    dropStream();
    dropContext();
    if (probing)
        m_listener->outputProbed(QStringLiteral("cannot reach the audio server: %1").arg(error));
    if (hadStream)
        m_listener->outputFailed(QStringLiteral("the audio server went away: %1").arg(error));
}

void PulseOutput::dropContext()
{
    if (m_timer) {
        m_api->time_free(m_timer);
        m_timer = nullptr;
    }
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    m_deadContexts.push_back(m_context);
    m_context = nullptr;
    m_contextReady = false;
}

void PulseOutput::probe()
{
    m_probePending = true;
    if (!m_contextReady) {
        connect();
        return;
    }
    if (pa_operation *op = pa_context_get_sink_info_by_name(m_context, "@DEFAULT_SINK@", sinkInfo, this)) {
        pa_operation_unref(op);
        return;
    }
    const QString error = contextError(m_context);
    qCWarning(lcOutput).noquote() << "Asking for the default output failed:" << error;
    m_probePending = false;
    m_listener->outputProbed(QStringLiteral("cannot ask the audio server for its output: %1").arg(error));
}

void PulseOutput::sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (context != output->m_context || !output->m_probePending)
        return;
    if (info) {
        output->m_probePending = false;
        output->m_listener->outputProbed({});
    } else if (eol != 0) { // the end of the list without an entry, or an error
        output->m_probePending = false;
        output->m_listener->outputProbed(QStringLiteral("no audio output device"));
    }
}

void PulseOutput::open()
{
    if (m_stream)
        return;
    m_openPending = true;
    if (m_contextReady)
        createStream();
    else
        connect();
}

void PulseOutput::createStream()
{
    m_openPending = false;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channelCount)};
    m_streamMediaName = m_mediaName.isEmpty() ? QByteArrayLiteral("Vestrana") : m_mediaName;
    pa_proplist *props = newStreamProplist("music", m_streamMediaName.constData());
    m_stream = pa_stream_new_with_proplist(m_context, m_streamMediaName.constData(), &spec, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream) {
        m_listener->outputFailed(QStringLiteral("cannot create an audio stream: %1").arg(contextError(m_context)));
        return;
    }
    m_streamReady = false;
    m_corked = false;
    m_written = 0;
    m_heard = 0;
    m_drained = false;
    m_timingPending = false;
    m_sinceTiming.invalidate();
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_write_callback(m_stream, streamWritable, this);
    pa_stream_set_underflow_callback(m_stream, streamDrained, this);
    pa_stream_set_event_callback(m_stream, streamEvent, this);

    const pa_buffer_attr attr = bufferAttr(m_bufferMs, m_requestMs);
    // No device named: the stream goes wherever the server's default goes.
    // The clock is interpolated between readings asked for here (at start,
    // after a write now and then, near a source's end), not by the library's
    // automatic updates: those ask again 10, 30, 70 ms... after every write,
    // and each answer wakes this thread.
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        const QString error = contextError(m_context);
        dropStream();
        m_listener->outputFailed(QStringLiteral("cannot open the audio output: %1").arg(error));
    }
}

void PulseOutput::streamStateChanged(pa_stream *stream, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (stream != output->m_stream)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        output->m_streamReady = true;
        qCDebug(lcOutput) << "Audio output opened on" << pa_stream_get_device_name(stream);
        output->applyMediaName(); // renamed while it opened
        // The server's cork request for a stream that opens during a call
        // comes before the stream is known here, and is lost: look for a call.
        output->m_callLookupStream = stream;
        output->m_callSeen = false;
        output->m_mutedByServer = false;
        if (pa_operation *op = pa_context_get_sink_input_info_list(output->m_context, callLookup, output))
            pa_operation_unref(op);
        else
            qCWarning(lcOutput).noquote() << "Looking for a running call failed:" << contextError(output->m_context);
        output->m_listener->outputStarted();
        break;
    case PA_STREAM_FAILED: {
        const QString error = contextError(pa_stream_get_context(stream));
        qCWarning(lcOutput).noquote() << "Audio output failed:" << error;
        output->dropStream();
        output->m_listener->outputFailed(QStringLiteral("the audio output failed: %1").arg(error));
        break;
    }
    default:
        break;
    }
}

void PulseOutput::streamWritable(pa_stream *stream, size_t, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (stream == output->m_stream && output->m_streamReady)
        output->m_listener->outputWritable();
}

void PulseOutput::streamDrained(pa_stream *stream, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (stream != output->m_stream)
        return;
    output->m_drained = true;
    output->m_heardAtDrain = output->heardFrames();
    output->m_writtenAtDrain = output->m_written;
    output->m_sinceDrain.start();
}

void PulseOutput::streamEvent(pa_stream *stream, const char *name, pa_proplist *, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (stream != output->m_stream || !name)
        return;
    if (strcmp(name, PA_STREAM_EVENT_REQUEST_CORK) == 0)
        output->m_listener->outputInterrupted(true);
    else if (strcmp(name, PA_STREAM_EVENT_REQUEST_UNCORK) == 0)
        output->m_listener->outputInterrupted(false);
}

void PulseOutput::callLookup(pa_context *context, const pa_sink_input_info *info, int eol, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (context != output->m_context || !output->m_stream || output->m_callLookupStream != output->m_stream)
        return;
    if (!eol && info) {
        const char *role = pa_proplist_gets(info->proplist, PA_PROP_MEDIA_ROLE);
        output->m_callSeen |= role && strcmp(role, "phone") == 0 && !info->corked;
        if (info->index == pa_stream_get_index(output->m_stream))
            output->m_mutedByServer = info->mute;
        return;
    }
    // Muted as it opened while a call runs: the server's policy holds it, and
    // will say when the call ends. A server without that policy mutes nothing.
    output->m_callLookupStream = nullptr;
    if (output->m_callSeen && output->m_mutedByServer) {
        qCInfo(lcOutput) << "The audio output opened during a call";
        output->m_listener->outputInterrupted(true);
    }
}

void PulseOutput::setMediaName(const QByteArray &name)
{
    m_mediaName = name;
    applyMediaName();
}

void PulseOutput::applyMediaName()
{
    if (!isRunning() || m_mediaName.isEmpty() || m_mediaName == m_streamMediaName)
        return;
    m_streamMediaName = m_mediaName;
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, m_mediaName.constData());
    if (pa_operation *op = pa_stream_proplist_update(m_stream, PA_UPDATE_REPLACE, props, nullptr, nullptr))
        pa_operation_unref(op);
    else
        qCWarning(lcOutput).noquote() << "Renaming the audio output failed:" << contextError(m_context);
    pa_proplist_free(props);
}

void PulseOutput::close()
{
    m_openPending = false;
    dropStream();
}

void PulseOutput::dropStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    pa_stream_set_event_callback(m_stream, nullptr, nullptr);
    if (m_streamReady)
        pa_stream_disconnect(m_stream);
    m_deadStreams.push_back(m_stream);
    m_stream = nullptr;
    m_callLookupStream = nullptr;
    m_streamReady = false;
    m_corked = false;
}

void PulseOutput::setCorked(bool corked)
{
    if (!isRunning() || corked == m_corked)
        return;
    m_corked = corked;
    if (pa_operation *op = pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
    else
        operationFailed(corked ? "Pausing the audio output" : "Resuming the audio output");
}

void PulseOutput::setBufferTarget(int bufferMs, int requestMs)
{
    if (bufferMs == m_bufferMs && requestMs == m_requestMs)
        return;
    m_bufferMs = bufferMs;
    m_requestMs = requestMs;
    applyBufferTarget();
}

void PulseOutput::applyBufferTarget()
{
    if (!isRunning())
        return; // the next stream opens with it
    const pa_buffer_attr attr = bufferAttr(m_bufferMs, m_requestMs);
    if (pa_operation *op = pa_stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr))
        pa_operation_unref(op);
    else
        operationFailed("Resizing the audio output's buffer");
}

void PulseOutput::operationFailed(const char *what)
{
    const QString error = contextError(m_context);
    qCWarning(lcOutput).noquote() << what << "failed:" << error;
    dropStream();
    m_listener->outputFailed(QStringLiteral("the audio server refused a request: %1").arg(error));
}

qint64 PulseOutput::writableFrames()
{
    if (!isRunning())
        return 0;
    const size_t bytes = pa_stream_writable_size(m_stream);
    const qint64 requested = bytes == size_t(-1) ? 0 : qint64(bytes) / bytesPerFrame;
    // The server asks again only once a whole request is missing: the next
    // source, started as the last one ran out, would otherwise begin with
    // what was left of the last request, perhaps a few frames, and run dry.
    // Heard frames count what the device still holds as queued, so this never
    // fills past the target.
    const qint64 queued = m_written - heardFrames();
    return std::max(requested, qint64(sampleRate) * m_bufferMs / 1000 - queued);
}

void PulseOutput::write(const float *samples, qint64 frames)
{
    if (!isRunning() || frames <= 0)
        return;
    if (pa_stream_write(m_stream, samples, size_t(frames * bytesPerFrame), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        qCWarning(lcOutput).noquote() << "Writing to the audio output failed:" << contextError(m_context);
        return;
    }
    m_written += frames;
    if (!m_sinceTiming.isValid() || m_sinceTiming.elapsed() >= timingRefreshMs)
        refreshTiming();
}

void PulseOutput::rewrite(const float *samples, qint64 frames)
{
    if (!isRunning() || frames <= 0 || frames > m_written)
        return;
    const auto bytes = int64_t(frames * bytesPerFrame);
    if (pa_stream_write(m_stream, samples, size_t(bytes), nullptr, -bytes, PA_SEEK_RELATIVE) < 0)
        qCWarning(lcOutput).noquote() << "Rewriting the audio output failed:" << contextError(m_context);
}

qint64 PulseOutput::heardFrames()
{
    pa_usec_t usec = 0;
    if (isRunning() && pa_stream_get_time(m_stream, &usec) >= 0)
        m_heard = std::max(m_heard, qint64(usec) * sampleRate / 1000000);
    if (m_drained) {
        const qint64 played = m_heardAtDrain + m_sinceDrain.elapsed() * sampleRate / 1000;
        m_heard = std::max(m_heard, std::min(played, m_writtenAtDrain));
    }
    return m_heard;
}

void PulseOutput::refreshTiming()
{
    if (!isRunning() || m_timingPending)
        return;
    if (pa_operation *op = pa_stream_update_timing_info(m_stream, timingUpdated, this)) {
        m_timingPending = true;
        m_sinceTiming.start();
        pa_operation_unref(op);
    } else {
        qCWarning(lcOutput).noquote() << "Reading the audio output's clock failed:" << contextError(m_context);
    }
}

void PulseOutput::timingUpdated(pa_stream *stream, int, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (stream == output->m_stream)
        output->m_timingPending = false;
}

void PulseOutput::startTimer(int ms)
{
    if (m_timer)
        pa_context_rttime_restart(m_context, m_timer, pa_rtclock_now() + pa_usec_t(ms) * 1000);
}

void PulseOutput::stopTimer()
{
    if (m_timer)
        pa_context_rttime_restart(m_context, m_timer, PA_USEC_INVALID);
}

void PulseOutput::timerFired(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *self)
{
    auto *output = static_cast<PulseOutput *>(self);
    if (event != output->m_timer)
        return;
    output->reap();
    output->m_listener->outputTimer();
}

} // namespace vestrana
