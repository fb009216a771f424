/*
 * Watches the PulseAudio server on a threaded main loop of its own and calls the stored callback
 * when a playback stream with the "phone" media role appears, or is already sounding when the
 * watch begins. The constructor connects without spawning a server. Once the context is ready,
 * contextStateChanged subscribes to sink-input events and lists the existing inputs. New inputs
 * reach streamInfo and the initial list reaches runningCall; both test the role and call
 * m_callStarted on the loop thread. The destructor stops the loop before detaching the callbacks
 * and releasing the context.
 */
#include "audio/backend/call_watch.h"

#include "audio/backend/pulse_properties.h"

#include <QLoggingCategory>
#include <cstring>
#include <pulse/pulseaudio.h>

Q_LOGGING_CATEGORY(lcCallWatch, "CallWatch", QtInfoMsg)

namespace vestrana {

CallWatch::CallWatch(std::function<void()> callStarted)
    : m_callStarted(std::move(callStarted))
{
    m_loop = pa_threaded_mainloop_new();
    // Each early return leaves the later members null, and the destructor checks for that before
    // touching them.
    if (!m_loop)
        return;
    pa_threaded_mainloop_set_name(m_loop, "vestrana-calls");
    pa_proplist *props = newAppProplist();
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, props);
    pa_proplist_free(props);
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, contextStateChanged, this);
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context *c, pa_subscription_event_type_t type, uint32_t index, void *self) {
            subscriptionEvent(c, int(type), index, self);
        },
        this);
    // NOAUTOSPAWN: with no server running, nothing is started and the failure is only logged; the
    // loop is then never started.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCWarning(lcCallWatch).noquote() << "Cannot watch for calls:" << pa_strerror(pa_context_errno(m_context));
        return;
    }
    pa_threaded_mainloop_start(m_loop);
}

CallWatch::~CallWatch()
{
    if (!m_loop)
        return;
    // Stopping the loop first means no callback is running on the loop thread while the callbacks
    // are cleared and the context is dropped.
    pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

void CallWatch::contextStateChanged(pa_context *context, void *self)
{
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // The subscription asks for new-input events, and the list reports the inputs that exist
        // now; neither result is awaited, so the operations are released at once.
        if (pa_operation *op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, self))
            pa_operation_unref(op);
        // A call already running when the watch begins counts as one beginning.
        if (pa_operation *op = pa_context_get_sink_input_info_list(context, runningCall, self))
            pa_operation_unref(op);
        break;
    case PA_CONTEXT_FAILED:
        qCWarning(lcCallWatch).noquote() << "Cannot watch for calls:" << pa_strerror(pa_context_errno(context));
        break;
    default:
        break;
    }
}

void CallWatch::subscriptionEvent(pa_context *context, int type, unsigned index, void *self)
{
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // Only the creation of a sink input counts; changes and removals of streams are ignored.
    if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT || kind != PA_SUBSCRIPTION_EVENT_NEW)
        return;
    if (pa_operation *op = pa_context_get_sink_input_info(context, index, streamInfo, self))
        pa_operation_unref(op);
}

namespace {
bool isCall(const pa_sink_input_info *info)
{
    const char *role = pa_proplist_gets(info->proplist, PA_PROP_MEDIA_ROLE);
    // A stream without a media.role property is never a call.
    return role && std::strcmp(role, "phone") == 0;
}
} // namespace

void CallWatch::streamInfo(pa_context *, const pa_sink_input_info *info, int eol, void *self)
{
    // Info callbacks end with a call that has eol set and no info, and that call is skipped.
    if (eol || !info || !isCall(info))
        return;
    qCInfo(lcCallWatch) << "A call began";
    static_cast<CallWatch *>(self)->m_callStarted();
}

void CallWatch::runningCall(pa_context *, const pa_sink_input_info *info, int eol, void *self)
{
    // A call on hold (its stream corked) holds nothing up.
    if (eol || !info || !isCall(info) || info->corked)
        return;
    qCInfo(lcCallWatch) << "A call is running";
    static_cast<CallWatch *>(self)->m_callStarted();
}

} // namespace vestrana
