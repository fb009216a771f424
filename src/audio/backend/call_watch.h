#pragma once

#include <functional>

struct pa_context;
struct pa_sink_input_info;
struct pa_threaded_mainloop;

namespace vestrana {

// Watches the audio server for calls: a new playback stream with the phone
// role, or one that already sounds when the watch begins. Its own connection
// and thread, from construction to destruction; a server that cannot be
// reached is logged and only means no call is seen.
// `callStarted` runs on the watch's thread: it must only post elsewhere.
class CallWatch
{
public:
    explicit CallWatch(std::function<void()> callStarted);
    ~CallWatch();
    CallWatch(const CallWatch &) = delete;
    CallWatch &operator=(const CallWatch &) = delete;

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void subscriptionEvent(pa_context *context, int type, unsigned index, void *self);
    static void streamInfo(pa_context *context, const pa_sink_input_info *info, int eol, void *self);
    static void runningCall(pa_context *context, const pa_sink_input_info *info, int eol, void *self);

    std::function<void()> m_callStarted;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace vestrana
