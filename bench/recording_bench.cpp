// Records the default input with QtAudioRecorder (AAC-LC, 128 kbit/s mono
// .m4a) and reports the process's CPU time while a take runs and the time
// from stop() to the finished file. See README.md.
#include "audio/backend/qt_audio_recorder.h"
#include "audio/recording_service.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace vestrana;

namespace {

// User plus system CPU time of the whole process, so the recorder's threads are included; e.g. 1 s
// 200000 µs user and 0 s 300000 µs system gives 1.5.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop instead of sleeping, so the recorder's queued work and callbacks keep being
// processed during the wait.
void waitFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (QMediaDevices::audioInputs().isEmpty()) {
        std::fprintf(stderr, "no audio input device: start an audio server and set PULSE_SERVER\n");
        return 1;
    }
    // The optional first argument sets the measured seconds per take, 20 by default.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int takes = 3;
    QTemporaryDir dir;
    QtAudioRecorder recorder;

    for (int take = 1; take <= takes; ++take) {
        const QString path = dir.filePath(QStringLiteral("recording_%1.m4a").arg(take));
        bool started = false;
        recorder.start(RecordingService::recordingConfig, path, [&](const QString &error) {
            if (!error.isEmpty())
                std::fprintf(stderr, "start failed: %s\n", qPrintable(error));
            started = error.isEmpty();
        });
        // start reports through its callback; 100 ms of event processing is the time allowed
        // before the take counts as failed.
        waitFor(100);
        if (!started)
            return 1;
        // Past the device's start-up, then a steady stretch.
        waitFor(1000);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        waitFor(seconds * 1000);
        // Divided by the measured wall time rather than by seconds, so a late timer does not
        // inflate the figure; 100 % is one full core.
        const double cpuPercent = 100.0 * (cpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);

        QElapsedTimer stopTimer;
        stopTimer.start();
        qint64 stopNs = -1;
        // The loop below blocks in processEvents until this callback has stored the elapsed time,
        // with no timeout.
        recorder.stop([&](const std::optional<AudioRecorder::Take> &, const QString &error) {
            stopNs = stopTimer.nsecsElapsed();
            if (!error.isEmpty())
                std::fprintf(stderr, "stop failed: %s\n", qPrintable(error));
        });
        while (stopNs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("take %d: CPU while recording %.2f %% of a core over %d s; stop to finished file %.2f ms; "
                    "file %lld bytes\n",
                    take, cpuPercent, seconds, double(stopNs) / 1e6, QFileInfo(path).size());
    }
    return 0;
}
