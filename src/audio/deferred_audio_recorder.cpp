/*
 * Builds the real recorder the first time any command is made and passes every command to it. Its
 * five signals are forwarded as this object's own.
 */
#include "audio/deferred_audio_recorder.h"

namespace vestrana {

DeferredAudioRecorder::DeferredAudioRecorder(Factory factory, QObject *parent)
    : AudioRecorder(parent)
    , m_factory(std::move(factory))
{
}

DeferredAudioRecorder::~DeferredAudioRecorder() = default;

// Every command goes through here, so the first one, even hasPermission, creates the recorder and
// connects its signals before passing the request on.
AudioRecorder &DeferredAudioRecorder::real()
{
    if (!m_real) {
        m_real = m_factory();
        connect(m_real.get(), &AudioRecorder::levelSampled, this, &AudioRecorder::levelSampled);
        connect(m_real.get(), &AudioRecorder::captured, this, &AudioRecorder::captured);
        connect(m_real.get(), &AudioRecorder::limitReached, this, &AudioRecorder::limitReached);
        connect(m_real.get(), &AudioRecorder::interrupted, this, &AudioRecorder::interrupted);
        connect(m_real.get(), &AudioRecorder::failed, this, &AudioRecorder::failed);
    }
    return *m_real;
}

void DeferredAudioRecorder::hasPermission(PermissionDone done)
{
    real().hasPermission(std::move(done));
}

void DeferredAudioRecorder::inputDevices(InputsDone done)
{
    real().inputDevices(std::move(done));
}

void DeferredAudioRecorder::start(const Config &config, const QString &path, Done done)
{
    real().start(config, path, std::move(done));
}

void DeferredAudioRecorder::pause(Done done)
{
    real().pause(std::move(done));
}

void DeferredAudioRecorder::resume(Done done)
{
    real().resume(std::move(done));
}

void DeferredAudioRecorder::stop(StopDone done)
{
    real().stop(std::move(done));
}

AudioRecorder::State DeferredAudioRecorder::state() const
{
    // Unlike the commands, state() creates nothing: before the first request it reports Idle.
    return m_real ? m_real->state() : State::Idle;
}

} // namespace vestrana
