/*
 * Records from a PulseAudio source as 16-bit little-endian samples, with the server connection
 * running on a threaded main loop. open() builds the loop, the context and the record stream under
 * the loop lock, and it blocks in pa_threaded_mainloop_wait until each is ready, woken by the
 * state callbacks. On the loop thread, streamReadable appends each fragment to m_captured and
 * emits readyRead once, until read() takes the bytes; suspend() makes it discard incoming data
 * instead. m_captured, m_suspended and m_notified are shared with the loop thread and touched only
 * under the loop lock. After a successful open, a context or stream failure emits failed once.
 */
#include "audio/backend/pulse_input.h"

#include "audio/backend/pulse_properties.h"

#include <QLoggingCategory>
#include <pulse/pulseaudio.h>

Q_LOGGING_CATEGORY(lcInput, "PulseInput", QtInfoMsg)

namespace vestrana {

namespace {
// What the server gathers before handing it over: the take's level and
// length follow the sound this closely.
constexpr int fragmentMs = 20;
// Used both as the stream's name and as its title property.
const char *const streamTitle = "Înregistrare";

QString contextError(pa_context *context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

// Holds the threaded loop's lock for one scope, as PulseAudio calls and the buffers shared with
// the loop thread require.
class Lock
{
public:
    explicit Lock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};
} // namespace

PulseInput::PulseInput(QObject *parent)
    : QObject(parent)
{
}

PulseInput::~PulseInput()
{
    close();
}

QString PulseInput::open(const QByteArray &device, int sampleRate, int channels)
{
    // Any earlier connection is torn down first, so open() can be called again.
    close();
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return QStringLiteral("Cannot open the audio input: out of memory");
    pa_threaded_mainloop_set_name(m_loop, "vestrana-input");
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return QStringLiteral("Cannot open the audio input: no thread for it");

    QString error;
    {
        Lock lock(m_loop);
        pa_proplist *props = newAppProplist();
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, props);
        pa_proplist_free(props);
        if (!m_context)
            return QStringLiteral("Cannot open the audio input: out of memory");
        pa_context_set_state_callback(m_context, contextStateChanged, this);
        // No autospawn: a server is the desktop's to start, not ours.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            error = contextError(m_context);
        // Each context state change signals the loop and the check runs again; any state that is
        // not good ends the wait with the server's error.
        for (;;) {
            if (!error.isEmpty())
                break;
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = contextError(m_context);
                break;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        if (error.isEmpty()) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), uint8_t(channels)};
            props = newStreamProplist("production", streamTitle);
            m_stream = pa_stream_new_with_proplist(m_context, streamTitle, &spec, nullptr, props);
            pa_proplist_free(props);
            if (!m_stream)
                error = contextError(m_context);
        }
        if (error.isEmpty()) {
            pa_stream_set_state_callback(m_stream, streamStateChanged, this);
            pa_stream_set_read_callback(m_stream, streamReadable, this);
            pa_buffer_attr attr;
            attr.maxlength = uint32_t(-1);
            attr.tlength = uint32_t(-1);
            attr.prebuf = uint32_t(-1);
            attr.minreq = uint32_t(-1);
            // Bytes per fragment at 2 bytes a sample: 48000 Hz stereo gives 960 frames, 3840
            // bytes; the fields set to -1 are left to the server.
            attr.fragsize = uint32_t(qint64(sampleRate) * fragmentMs / 1000 * channels * 2);
            // An empty device name leaves the choice of source to the server.
            if (pa_stream_connect_record(m_stream, device.isEmpty() ? nullptr : device.constData(), &attr,
                                         PA_STREAM_ADJUST_LATENCY) < 0)
                error = contextError(m_context);
        }
        while (error.isEmpty()) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state)) {
                error = contextError(m_context);
                break;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        // Set only once both are ready, so a failure during open is returned here, not reported
        // through failed.
        m_opened = error.isEmpty();
    }
    if (!error.isEmpty()) {
        // After the locked block, since close() takes the lock itself and stops the loop thread
        // only after releasing it.
        close();
        return QStringLiteral("Cannot open the audio input: ") + error;
    }
    return {};
}

void PulseInput::contextStateChanged(pa_context *context, void *self)
{
    auto *input = static_cast<PulseInput *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // Runs on the loop thread; until open() succeeds, a bad state is left to open()'s wait loops.
    if (input->m_opened && !PA_CONTEXT_IS_GOOD(state))
        input->lost(QStringLiteral("the audio server went away: ") + contextError(context));
    // Always signals, so a waiting open() checks the state again.
    pa_threaded_mainloop_signal(input->m_loop, 0);
}

void PulseInput::streamStateChanged(pa_stream *stream, void *self)
{
    auto *input = static_cast<PulseInput *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (input->m_opened && !PA_STREAM_IS_GOOD(state))
        input->lost(QStringLiteral("the audio input failed: ") + contextError(pa_stream_get_context(stream)));
    pa_threaded_mainloop_signal(input->m_loop, 0);
}

void PulseInput::lost(const QString &error)
{
    if (!m_opened)
        return;
    m_opened = false; // once
    qCWarning(lcInput).noquote() << "Audio input lost:" << error;
    // Emitted on the loop thread while it holds the loop lock.
    emit failed(error);
}

void PulseInput::streamReadable(pa_stream *stream, size_t, void *self)
{
    auto *input = static_cast<PulseInput *>(self);
    bool more = false;
    // Drains every fragment the server holds, not only the one that triggered the callback.
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            input->lost(QStringLiteral("reading the audio input failed: ")
                        + contextError(pa_stream_get_context(stream)));
            return;
        }
        // No data left, so there is nothing to drop.
        if (bytes == 0)
            break;
        // While suspended, data is still taken from the server but thrown away.
        if (!input->m_suspended) {
            if (data)
                input->m_captured.append(static_cast<const char *>(data), qsizetype(bytes));
            else // a hole in the server's buffer: silence
                input->m_captured.append(qsizetype(bytes), '\0');
            more = true;
        }
        pa_stream_drop(stream);
    }
    // One readyRead per batch: it is sent again only after read() or suspend() resets m_notified.
    if (more && !input->m_notified) {
        input->m_notified = true;
        emit input->readyRead();
    }
}

void PulseInput::suspend()
{
    if (!m_loop)
        return;
    // The stream runs on and what it brings meanwhile is dropped: corked and
    // uncorked, a record stream was at times left silent after the resume.
    Lock lock(m_loop);
    m_suspended = true;
    // The caller has read what came before; the rest is after the pause.
    m_captured.clear();
    m_notified = false;
}

void PulseInput::resume()
{
    if (!m_loop)
        return;
    Lock lock(m_loop);
    m_suspended = false;
}

QByteArray PulseInput::read()
{
    if (!m_loop)
        return {};
    Lock lock(m_loop);
    m_notified = false;
    // Hands over everything gathered and empties the buffer; the next fragment notifies again.
    return std::exchange(m_captured, {});
}

void PulseInput::close()
{
    if (!m_loop)
        return;
    {
        Lock lock(m_loop);
        // Cleared first so the disconnects below report no loss.
        m_opened = false;
        if (m_stream) {
            // Callbacks are unhooked before disconnecting, so none reaches this object during or
            // after teardown.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_captured.clear();
        m_notified = false;
    }
    // Stopping waits for the loop thread to exit, so it runs only after the lock is released.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

} // namespace vestrana
