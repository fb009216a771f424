// Imports a 60 s file as a recording (decode, level, AAC encode) and compares
// time and peak memory with ffmpeg transcoding the same file to the same
// format; then times the refusal of 1 GiB files that must not be read whole.
// See README.md.
#include "audio/backend/ffmpeg_audio_importer.h"
#include "audio/recording_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace vestrana;

namespace {

// Peak resident set size as getrusage reports it, in kilobytes on Linux. With RUSAGE_SELF it
// covers this process so far; with RUSAGE_CHILDREN it is the largest child that has ended and been
// waited for, so each ffmpeg run counts only after run() has waited for it.
long peakKb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Bytes this process has read through system calls so far.
qint64 bytesRead()
{
    // rchar counts bytes asked for through read-like system calls, including those served from the
    // page cache, so it measures what the importer requested rather than disk traffic. mid(6)
    // skips the six characters of "rchar:". Returns -1 when the file cannot be opened or has no
    // rchar line.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Waits up to 300 s; a timeout or a nonzero exit code prints the program's stderr and returns
// false, and every caller then ends the bench with status 1.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Takes the list by value so sorting leaves the caller's samples in order. For an odd count it
// returns the middle value, e.g. 5 runs gives index 2; for an even count the upper of the two
// middle values. The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Every import here uses the same request: the app's recording format, a 60 s maximum and
// keepFirstPart off. The 60 s source sits exactly at that limit, while the 1 GiB WAV declares far
// more.
AudioImporter::Request requestFor(const QString &source, const QString &destination)
{
    return {.source = source, .destination = destination, .format = RecordingService::recordingConfig,
            .maxDuration = std::chrono::seconds(60), .keepFirstPart = false};
}

// Reports the outcome as its integer value, together with the bytes read during the attempt, so a
// refusal that reads the whole file shows about 1024 MiB instead of a small figure.
void refusal(const QString &what, const QString &path)
{
    std::atomic<bool> cancelled{false};
    const qint64 before = bytesRead();
    QElapsedTimer timer;
    timer.start();
    const auto result = importAudioFile(requestFor(path, path + QStringLiteral(".m4a")), cancelled);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%-28s refused as %d in %7.1f ms, read %.1f MiB\n", qPrintable(what), int(result.outcome), ms,
                (bytesRead() - before) / 1048576.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = 5;
    // The optional first argument picks the parent directory, defaulting to the system temp path;
    // QTemporaryDir replaces XXXXXX to make a unique name.
    QTemporaryDir dir(QCoreApplication::arguments().value(1, QDir::tempPath()) + QStringLiteral("/import-bench-XXXXXX"));
    const QString wav = dir.filePath(QStringLiteral("source.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("source.mp3"));
    // Speech-like material: stereo 44.1 kHz, a chord under pink noise, as MP3 from a phone.
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                      QStringLiteral("60"), QStringLiteral("pinknoise"), QStringLiteral("sine"),
                                      QStringLiteral("220"), QStringLiteral("vol"), QStringLiteral("0.3")})
        || !run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                           QStringLiteral("-i"), wav, QStringLiteral("-b:a"), QStringLiteral("192k"), mp3}))
        return 1;

    // ru_maxrss only grows, so oursKb - startKb below is the largest rise across all five imports
    // over the footprint before the first one.
    const long startKb = peakKb(RUSAGE_SELF);
    QList<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        const QString out = dir.filePath(QStringLiteral("ours%1.m4a").arg(i));
        std::atomic<bool> cancelled{false};
        QElapsedTimer timer;
        timer.start();
        const auto result = importAudioFile(requestFor(mp3, out), cancelled);
        ours << timer.nsecsElapsed() / 1e6;
        // A failed import ends the bench before ffmpeg runs, so no mismatched pair of timings is
        // recorded.
        if (result.outcome != AudioImporter::Outcome::Imported) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(result.error));
            return 1;
        }

        // The ffmpeg command produces the target format that the report prints, mono 44.1 kHz AAC
        // at 128 kbit/s. -nostdin keeps ffmpeg from reading the terminal.
        timer.restart();
        if (!run(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-i"), mp3, QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                  QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                  QStringLiteral("128k"), dir.filePath(QStringLiteral("theirs%1.m4a").arg(i))}))
            return 1;
        theirs << timer.nsecsElapsed() / 1e6;
    }
    const long oursKb = peakKb(RUSAGE_SELF);
    std::printf("60 s MP3 to AAC-LC mono 128 kbit/s .m4a, median of %d:\n", runs);
    std::printf("  import   %7.1f ms  peak RSS %ld KiB (process, +%ld KiB over its start)\n", median(ours), oursKb,
                oursKb - startKb);
    std::printf("  ffmpeg   %7.1f ms  peak RSS %ld KiB (largest child)\n", median(theirs), peakKb(RUSAGE_CHILDREN));
    // Above 1 means the importer took longer than ffmpeg; e.g. 900 ms against 600 ms prints 1.50x.
    std::printf("  ratio    %.2fx\n", median(ours) / median(theirs));

    // 1 GiB of noise (random bytes, then a hole), and a WAV whose header declares 1 GiB.
    const qint64 gib = qint64(1) << 30;
    const QString junk = dir.filePath(QStringLiteral("junk.mp3"));
    {
        QFile f(junk);
        QFile random(QStringLiteral("/dev/urandom"));
        if (!f.open(QIODevice::WriteOnly) || !random.open(QIODevice::ReadOnly))
            return 1;
        // 64 << 20 is 64 MiB of random bytes; resize then extends the file to 1 GiB without
        // writing the rest, which reads back as zeros.
        f.write(random.read(64 << 20));
        f.resize(gib);
    }
    refusal(QStringLiteral("1 GiB of junk"), junk);
    const QString hugeWav = dir.filePath(QStringLiteral("huge.wav"));
    {
        // A plain 44-byte PCM header (stereo, 44.1 kHz, 16-bit), then a hole.
        QFile f(hugeWav);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Little-endian encoder for the header: emits the lowest bytes bytes of v, least
        // significant first; e.g. le(16, 4) gives 10 00 00 00 and le(1, 2) gives 01 00.
        auto le = [](quint32 v, int bytes) {
            QByteArray out;
            for (int i = 0; i < bytes; ++i)
                out.append(char((v >> (8 * i)) & 0xff));
            return out;
        };
        // Declared data size, chosen so that header plus data equals the 1 GiB file; the RIFF size
        // is data + 36, the bytes after the first 8 of the 44-byte header.
        const quint32 data = quint32(gib - 44);
        // After "fmt ": chunk size 16, format 1 for PCM, 2 channels, 44100 Hz, byte rate 44100 * 4
        // because one stereo 16-bit frame is 4 bytes, block align 4, 16 bits per sample. At 176400
        // bytes per second the declared data lasts about 6087 s, the ~1h41 in the label.
        f.write("RIFF" + le(data + 36, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4)
                + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(data, 4));
        f.resize(gib);
    }
    refusal(QStringLiteral("1 GiB WAV (~1h41)"), hugeWav);
    return 0;
}
