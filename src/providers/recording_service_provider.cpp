/*
 * Builds the recording service around a deferred recorder from the media module, preselects the
 * input device stored in preferences, and registers the service's dispose to run at container
 * tear-down.
 */
#include "providers/recording_service_provider.h"

#include "platform/deferred_audio_recorder.h"
#include "platform/media_module.h"
#include "providers/input_device_provider.h"
#include "providers/session_provider.h"
#include "services/recording_service.h"

namespace vestrana {

const Provider<RecordingService> recordingServiceProvider{
    QStringLiteral("recordingServiceProvider"),
    [](ProviderContainer &c) {
        auto service = std::make_shared<RecordingService>(
            std::make_unique<DeferredAudioRecorder>(&media_module::createAudioRecorder));
        service->setInputDevice(InputDeviceNotifier::storedChoice(*c.read(sharedPreferencesProvider)).toUtf8());
        // The hook holds a raw pointer. This is sound because hooks run before any entry is
        // released, so the service still exists when dispose is called.
        c.onDispose([s = service.get()] { s->dispose(); });
        return service;
    },
};

} // namespace vestrana
