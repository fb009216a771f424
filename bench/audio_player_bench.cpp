// Measures the PulseAudioPlayer on a real audio server: the silence between
// consecutive sources (loaded and played from the completion event, as the
// session player does) and the CPU time spent while one source plays.
// Needs PULSE_SERVER pointing at tests/support/pulse-test-server.
#include "audio/backend/pulse_audio_player.h"
#include "audio_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>
#include <cmath>
#include <cstdio>

using namespace vestrana;
using namespace std::chrono;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop (sleeping, not spinning) until done() or the timeout.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= ms)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return done();
}

// Plays the sources one after another, each started from the previous one's
// completion; true when the last one completed.
bool playChain(PulseAudioPlayer &player, const QStringList &sources)
{
    int next = 0;
    bool finished = false;
    std::function<void()> playNext = [&] {
        if (next == sources.size()) {
            finished = true;
            return;
        }
        player.load(sources.at(next++), [&](const AudioPlayer::LoadResult &result) {
            if (!result.ok()) {
                std::fprintf(stderr, "load failed: %s\n", qPrintable(result.error));
                finished = true;
                return;
            }
            player.play();
        });
    };
    const auto connection = QObject::connect(&player, &AudioPlayer::stateChanged, [&](AudioPlayer::State s) {
        if (s.processingState == AudioPlayer::ProcessingState::Completed)
            playNext();
    });
    playNext();
    const bool ok = waitFor([&] { return finished; }, 60000);
    QObject::disconnect(connection);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (QMediaDevices::audioOutputs().isEmpty()) {
        std::fprintf(stderr, "no audio output device (is PULSE_SERVER set?)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp3"));
    const QString b = dir.filePath(QStringLiteral("b.mp3"));
    const QString longClip = dir.filePath(QStringLiteral("long.mp3"));
    for (const auto &[path, seconds, frequency] :
         {std::tuple{a, 1.0, 440.0}, std::tuple{b, 1.0, 660.0}, std::tuple{longClip, 20.0, 440.0}}) {
        const QString error = test::makeEncodedTone(path, seconds, frequency, 0.5);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }

    PulseAudioPlayer player;
    const QString sink = QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                                          QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                          QStringLiteral("--latency-msec=10")});
    parec.waitForStarted();

    // Warm-up: a fresh null sink swallows the start of its first stream.
    playChain(player, {a});

    QByteArray recorded;
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, [&] { recorded += parec.readAllStandardOutput(); });
    waitFor([] { return false; }, 300);
    recorded.clear();
    const int steps = 8;
    QStringList chain;
    for (int i = 0; i < steps; ++i)
        chain << (i % 2 ? b : a);
    if (!playChain(player, chain)) {
        std::fprintf(stderr, "chain did not complete\n");
        return 1;
    }
    waitFor([] { return false; }, 300);
    recorded += parec.readAllStandardOutput();

    // Silent runs between the first and the last sound are the gaps; a sine
    // at 0.5 never stays below 0.01 for even one sample.
    const auto *x = reinterpret_cast<const float *>(recorded.constData());
    const qsizetype n = recorded.size() / 4;
    qsizetype first = 0, last = n - 1;
    while (first < n && std::abs(x[first]) < 0.01f)
        ++first;
    while (last > first && std::abs(x[last]) < 0.01f)
        --last;
    QList<double> gaps;
    qsizetype run = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (std::abs(x[i]) < 0.01f) {
            ++run;
        } else {
            if (run > 2)
                gaps << run * 1000.0 / 44100;
            run = 0;
        }
    }
    const double heard = double(last - first + 1) / 44100;
    double worst = 0, sum = 0;
    for (double g : gaps) {
        worst = std::max(worst, g);
        sum += g;
    }
    std::printf("consecutive sources: %d x 1 s, heard %.3f s from first to last sample\n", steps, heard);
    for (double g : gaps)
        std::printf("  gap %.1f ms\n", g);
    std::printf("gaps between sources: %lld, mean %.1f ms, worst %.1f ms\n", static_cast<long long>(gaps.size()),
                gaps.isEmpty() ? 0.0 : sum / gaps.size(), worst);

    parec.disconnect();
    parec.terminate();
    parec.waitForFinished();
    {
        const double before = cpuSeconds();
        waitFor([] { return false; }, 5000);
        std::printf("idle baseline: %.1f %% of a core\n", 100.0 * (cpuSeconds() - before) / 5.0);
    }
    // CPU while one 20 s MP3 plays.
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    playChain(player, {longClip});
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("CPU while playing a 20 s MP3: %.2f s in %.2f s = %.1f %% of a core\n", cpu,
                wall.elapsed() / 1000.0, 100.0 * cpu / (wall.elapsed() / 1000.0));

    player.stop();
    return 0;
}
