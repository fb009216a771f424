#pragma once

#include "audio/audio_importer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vestrana {

// Decodes with FFmpeg and encodes with the take's AAC writer, on a thread of
// its own per import.
class FfmpegAudioImporter final : public AudioImporter
{
    Q_OBJECT
public:
    explicit FfmpegAudioImporter(QObject *parent = nullptr);
    ~FfmpegAudioImporter() override;

    void import(const Request &request, Done done) override;
    void cancel() override;

private:
    struct Job;

    std::shared_ptr<Job> m_job;
    std::thread m_thread;
};

// The whole import on the calling thread: what the worker runs. `cancelled`
// is polled between chunks; `progress` gets the fraction done now and then.
AudioImporter::Result importAudioFile(const AudioImporter::Request &request, const std::atomic<bool> &cancelled,
                                      const std::function<void(double)> &progress = {});

} // namespace vestrana
