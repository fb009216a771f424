#include "providers/recording_service_provider.h"

#include "platform/qt_audio_recorder.h"
#include "services/recording_service.h"

namespace vestrana {

const Provider<RecordingService> recordingServiceProvider{
    QStringLiteral("recordingServiceProvider"),
    [](ProviderContainer &c) {
        auto service = std::make_shared<RecordingService>(std::make_unique<QtAudioRecorder>());
        c.onDispose([s = service.get()] { s->dispose(); });
        return service;
    },
};

} // namespace vestrana
