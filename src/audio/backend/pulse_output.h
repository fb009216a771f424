#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_proplist;

namespace vestrana {

// The sound device: one playback stream of stereo float at 44.1 kHz on the
// PulseAudio client library (which PipeWire serves as well), driven by the
// library's own thread, called the audio thread below.
//
// It follows the server's default output, so a changed default or a removed
// device moves the stream instead of ending it. A connection that fails is
// given up; the next probe() or open() connects anew, so a server that went
// away and came back is reached again without restarting the app. (Qt
// Multimedia's backend keeps one connection per process and stops retrying
// after one failed reconnect.)
//
// Every call needs the lock (Locker), except from a Listener callback: those
// run on the audio thread with the lock already held.
class PulseOutput
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // probe() finished: empty when an output device is there.
        virtual void outputProbed(const QString &error) = 0;
        // The stream opened by open() takes data now.
        virtual void outputStarted() = 0;
        // The stream wants more data.
        virtual void outputWritable() = 0;
        virtual void outputTimer() = 0;
        // The stream failed or the connection was lost; the stream is closed.
        virtual void outputFailed(const QString &error) = 0;
        // The server asks the stream to fall silent (a call begins; it mutes
        // the stream meanwhile), or lets it go again.
        virtual void outputInterrupted(bool interrupted) = 0;
    };

    class Locker
    {
    public:
        explicit Locker(PulseOutput &output);
        ~Locker();
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;

    private:
        PulseOutput &m_output;
    };

    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;

    explicit PulseOutput(Listener *listener);
    ~PulseOutput();
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    // Checks that the server answers and has a default output.
    void probe();
    // Opens the stream (connecting first when needed).
    void open();
    void close();
    bool isOpen() const { return m_stream != nullptr; }
    bool isRunning() const { return m_stream && m_streamReady; }
    void setCorked(bool corked);
    // What the mixer shows the stream playing, now and in the streams to come.
    void setMediaName(const QByteArray &name);
    bool isCorked() const { return m_corked; }
    // How much the server holds for us, and how much room it lets free before
    // asking for more; applied to the open stream at once (what it holds
    // beyond a smaller target plays out first) and to the streams to come.
    void setBufferTarget(int bufferMs, int requestMs);
    int bufferMs() const { return m_bufferMs; }

    // What can be written now: what the server asked for, or, when the
    // stream holds less than its target (about to run dry, a new source
    // starting), enough to fill it up to that.
    qint64 writableFrames();
    void write(const float *samples, qint64 frames);
    // Replaces the last `frames` frames written, where the server has not
    // played them yet (it takes back what the device was given).
    void rewrite(const float *samples, qint64 frames);
    // Frames of this stream that have been heard, never decreasing.
    qint64 heardFrames();
    // Asks the server for a fresh reading of the stream's clock (one at a
    // time): heardFrames() is otherwise interpolated from the last one. The
    // library asks by itself only at open and after a cork; each answer
    // wakes the audio thread, so the caller asks where it matters.
    void refreshTiming();

    // One shot on the audio thread after `ms`; re-arming replaces it.
    void startTimer(int ms);
    void stopTimer();

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamWritable(pa_stream *stream, size_t bytes, void *self);
    static void streamDrained(pa_stream *stream, void *self);
    static void streamEvent(pa_stream *stream, const char *name, pa_proplist *props, void *self);
    static void callLookup(pa_context *context, const pa_sink_input_info *info, int eol, void *self);
    static void sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void timingUpdated(pa_stream *stream, int success, void *self);
    static void timerFired(pa_mainloop_api *api, pa_time_event *event, const struct timeval *tv, void *self);

    void connect();
    void createStream();
    void contextLost(const QString &error);
    void dropStream();
    void dropContext();
    void reap();
    void applyMediaName();
    void applyBufferTarget();
    // A request the library could not even send: the connection is unusable.
    void operationFailed(const char *what);

    Listener *m_listener;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_mainloop_api *m_api = nullptr;
    pa_context *m_context = nullptr;
    bool m_contextReady = false;
    pa_stream *m_stream = nullptr;
    bool m_streamReady = false;
    bool m_corked = false;
    int m_bufferMs;
    int m_requestMs;
    QByteArray m_mediaName;
    QByteArray m_streamMediaName; // what the open stream shows
    pa_stream *m_callLookupStream = nullptr; // the stream a look for a call runs for
    bool m_callSeen = false;
    bool m_mutedByServer = false;
    qint64 m_written = 0; // frames written to this stream
    qint64 m_heard = 0;
    // A stream that ran dry stops its clock where the server took the last
    // frame, before the device has played it: from then on the device's
    // time counts, up to what was written.
    bool m_drained = false;
    QElapsedTimer m_sinceDrain;
    qint64 m_heardAtDrain = 0;
    qint64 m_writtenAtDrain = 0;
    bool m_timingPending = false;
    QElapsedTimer m_sinceTiming; // since the clock was last asked for
    pa_time_event *m_timer = nullptr;
    bool m_probePending = false;
    bool m_openPending = false;
    // Released outside their own callbacks.
    std::vector<pa_context *> m_deadContexts;
    std::vector<pa_stream *> m_deadStreams;
};

} // namespace vestrana
