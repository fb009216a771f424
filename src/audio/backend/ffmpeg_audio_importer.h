#pragma once

#include "audio/audio_importer.h"
#include "core/worker_thread.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace vestrana {

// Runs imports one after the other on the thread it lives on. Each job
// carries the flag its owner raises to cancel it: the one thing both threads
// see, and an atomic.
class ImportWorker : public QObject
{
    Q_OBJECT
public:
    void run(quint64 job, const AudioImporter::Request &request, const std::shared_ptr<const std::atomic<bool>> &cancelled);

signals:
    void progressed(quint64 job, double fraction);
    void finished(quint64 job, const AudioImporter::Result &result);
};

// Decodes with FFmpeg and encodes with the take's AAC writer, on a worker
// thread of its own. A new import cancels the running one and queues behind
// it, so the caller never waits for it.
class FfmpegAudioImporter final : public AudioImporter
{
    Q_OBJECT
public:
    explicit FfmpegAudioImporter(QObject *parent = nullptr);
    // Cancels every import and joins the worker; their completions are dropped.
    ~FfmpegAudioImporter() override;

    void import(const Request &request, Done done) override;
    void cancel() override;

private:
    struct Job {
        Request request;
        Done done;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    void onProgressed(quint64 job, double fraction);
    void onFinished(quint64 job, const Result &result);

    std::map<quint64, Job> m_jobs;
    quint64 m_lastJob = 0;
    WorkerThread<ImportWorker> m_worker;
};

// The whole import on the calling thread: what the worker runs. `cancelled`
// is polled between chunks; `progress` gets the fraction done now and then.
AudioImporter::Result importAudioFile(const AudioImporter::Request &request, const std::atomic<bool> &cancelled,
                                      const std::function<void(double)> &progress = {});

} // namespace vestrana
