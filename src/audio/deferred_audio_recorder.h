#pragma once

#include "audio/audio_recorder.h"

#include <functional>
#include <memory>

namespace vestrana {

// Stands in for the real recorder until it is first asked for anything, so
// the audio libraries are only loaded when the user goes to record.
class DeferredAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioRecorder>()>;
    explicit DeferredAudioRecorder(Factory factory, QObject *parent = nullptr);
    ~DeferredAudioRecorder() override;

    void hasPermission(PermissionDone done) override;
    void inputDevices(InputsDone done) override;
    void start(const Config &config, const QString &path, Done done) override;
    void pause(Done done) override;
    void resume(Done done) override;
    void stop(StopDone done) override;

    State state() const override;

    bool isCreated() const { return m_real != nullptr; }

private:
    AudioRecorder &real();

    Factory m_factory;
    std::unique_ptr<AudioRecorder> m_real;
};

} // namespace vestrana
