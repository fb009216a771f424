#pragma once

#include "audio/audio_importer.h"

#include <functional>
#include <memory>

namespace vestrana {

// Stands in for the real importer until the first import, so the audio
// libraries are only loaded when the user picks a file.
class DeferredAudioImporter final : public AudioImporter
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioImporter>()>;
    explicit DeferredAudioImporter(Factory factory, QObject *parent = nullptr);
    ~DeferredAudioImporter() override;

    void import(const Request &request, Done done) override;
    void cancel() override;

    bool isCreated() const { return m_real != nullptr; }

private:
    Factory m_factory;
    std::unique_ptr<AudioImporter> m_real;
};

} // namespace vestrana
