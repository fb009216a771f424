/*
 * Imports one audio file into an AAC .m4a file. importAudioFile checks the source and decodes it
 * to 16-bit PCM at the requested rate and channel count. It meters and encodes each chunk into a
 * hidden part file, and renames that file to the destination only on success. ImportWorker runs it
 * on the worker thread and emits progress and the result tagged with a job number.
 * FfmpegAudioImporter keeps pending jobs in a map by number, each with a shared cancel flag that
 * the decoding loop polls between chunks. A new import raises every flag before queuing, and
 * onFinished drops jobs it does not know before calling the job's done.
 */
#include "audio/backend/ffmpeg_audio_importer.h"

#include "audio/backend/aac_file_writer.h"
#include "audio/backend/audio_decoder.h"
#include "core/level_meter.h"

#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcImporter, "AudioImporter")

namespace vestrana {

namespace chr = std::chrono;

namespace {

using Outcome = AudioImporter::Outcome;
using Result = AudioImporter::Result;

// Containers round their declared length and encoders pad the last frame:
// this much past the limit still fits, and is cut.
constexpr chr::milliseconds lengthTolerance{500};
constexpr qsizetype chunkFrames = 4096;

Result failed(Outcome outcome, QString error)
{
    Result result;
    result.outcome = outcome;
    result.error = std::move(error);
    return result;
}

qint64 framesIn(chr::microseconds duration, int sampleRate)
{
    // For example, 500 ms at 48000 Hz gives 500000 * 48000 / 1000000 = 24000 frames.
    return duration.count() * sampleRate / 1000000;
}

} // namespace

Result importAudioFile(const AudioImporter::Request &request, const std::atomic<bool> &cancelled,
                       const std::function<void(double)> &progress)
{
    const QFileInfo source(request.source);
    if (!source.exists())
        return failed(Outcome::Unreadable, QStringLiteral("%1 does not exist").arg(request.source));
    // A pipe or a device would block the reader or never end.
    if (!source.isFile())
        return failed(Outcome::Unreadable, QStringLiteral("%1 is not a regular file").arg(request.source));
    if (!source.isReadable())
        return failed(Outcome::Unreadable, QStringLiteral("%1 cannot be read").arg(request.source));
    if (source.size() == 0)
        return failed(Outcome::Empty, QStringLiteral("%1 is empty").arg(request.source));

    const int rate = request.format.sampleRate;
    const int channels = request.format.numChannels;
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);

    // Opening reads only the headers and a few packets, whatever the file's size.
    AudioDecoder decoder;
    if (!decoder.open(source.absoluteFilePath(), format))
        return failed(Outcome::NotAudio, decoder.errorString());

    const std::optional<chr::microseconds> declared = decoder.declaredDuration();
    // A declared length past the limit is rejected before any decoding, unless keepFirstPart asks
    // for the start to be kept. The declared length is returned with the failure.
    if (declared && *declared > request.maxDuration + lengthTolerance && !request.keepFirstPart) {
        Result result = failed(Outcome::TooLong, QStringLiteral("%1 lasts %2 s").arg(request.source).arg(declared->count() / 1e6));
        result.duration = declared;
        return result;
    }

    const qint64 maxFrames = framesIn(request.maxDuration, rate);
    const qint64 toleranceFrames = framesIn(lengthTolerance, rate);
    // This is only the denominator for progress; without a declared length it is the limit, so
    // progress can stay below 1 until the final report.
    const qint64 expectedFrames = declared ? std::min(framesIn(*declared, rate), maxFrames) : maxFrames;

    // Hidden beside the destination, named like a take's file (".recording_*.part.m4a"),
    // so a crash mid-import leaves what the start-up clean-up removes.
    const QFileInfo destination(request.destination);
    // For example, ".recording_x.part.m4a" gives base "recording_x" and the part file
    // ".recording_x.import.part.m4a"; "take.m4a" gives ".take.import.part.m4a".
    QString base = destination.completeBaseName();
    if (base.startsWith(u'.'))
        base.remove(0, 1);
    if (base.endsWith(QLatin1String(".part")))
        base.chop(5);
    const QString partPath = destination.dir().filePath(u'.' + base + QLatin1String(".import.part.m4a"));
    AacFileWriter writer;
    if (QString error = writer.open(partPath, rate, channels, request.format.bitRate); !error.isEmpty()) {
        QFile::remove(partPath);
        return failed(Outcome::WriteFailed, error);
    }
    // Every failure after the writer opened goes through here, so the part file never outlives a
    // failed import.
    auto abandon = [&](Outcome outcome, const QString &error) {
        writer.abort();
        QFile::remove(partPath);
        return failed(outcome, error);
    };

    LevelMeter meter(rate, channels);
    QList<double> levels;
    // The buffer holds interleaved samples; in stereo that is 8192 qint16 values, and a full read
    // is 16384 bytes.
    std::vector<qint16> buffer(chunkFrames * channels);
    const qint64 frameBytes = qint64(sizeof(qint16)) * channels;
    qint64 frames = 0;
    qint64 beyond = 0; // decoded past the limit, only counted
    double reported = -1;
    while (true) {
        if (cancelled.load(std::memory_order_relaxed))
            return abandon(Outcome::Cancelled, QStringLiteral("Import cancelled"));
        const qint64 bytes = decoder.read(reinterpret_cast<char *>(buffer.data()), qint64(buffer.size()) * frameBytes);
        if (bytes <= 0)
            break;
        qint64 got = bytes / frameBytes;
        // Past the limit nothing more is written. With keepFirstPart decoding stops at once;
        // otherwise it goes on only to learn whether the overflow exceeds the tolerance.
        if (frames >= maxFrames) {
            beyond += got;
            if (request.keepFirstPart || beyond > toleranceFrames)
                break;
            continue;
        }
        // For example, with maxFrames 2880000 (60 s at 48000 Hz), frames 2878000 and got 4096,
        // kept is 2000 and beyond becomes 2096.
        const qint64 kept = std::min(got, maxFrames - frames);
        beyond += got - kept;
        levels.append(meter.add(buffer.data(), kept));
        if (QString error = writer.write(buffer.data(), kept); !error.isEmpty())
            return abandon(Outcome::WriteFailed, error);
        frames += kept;
        if (progress && expectedFrames > 0) {
            const double fraction = std::min(1.0, double(frames) / double(expectedFrames));
            // Reports come at steps of at least 2%. Because reported starts at -1, the first chunk
            // always reports.
            if (fraction - reported >= 0.02) {
                reported = fraction;
                progress(fraction);
            }
        }
    }
    // A decoding failure wins over the length checks, even when some sound was already written.
    if (decoder.hasError())
        return abandon(Outcome::NotAudio, decoder.errorString());
    if (!request.keepFirstPart && beyond > toleranceFrames)
        return abandon(Outcome::TooLong, QStringLiteral("%1 is longer than %2 s").arg(request.source).arg(request.maxDuration.count() / 1e6));
    if (frames == 0)
        return abandon(Outcome::Empty, QStringLiteral("%1 holds no sound").arg(request.source));

    if (QString error = writer.finish(); !error.isEmpty())
        return abandon(Outcome::WriteFailed, error);
    // An existing destination is never overwritten: the import fails and the part file is removed.
    if (QFile::exists(request.destination) || !QFile::rename(partPath, request.destination)) {
        QFile::remove(partPath);
        return failed(Outcome::WriteFailed, QStringLiteral("Cannot rename %1 to %2").arg(partPath, request.destination));
    }
    if (progress)
        progress(1.0);

    Result result;
    result.outcome = Outcome::Imported;
    // For example, 96000 frames at 48000 Hz gives 2000000 µs.
    result.duration = chr::microseconds(frames * 1000000 / rate);
    result.levels = std::move(levels);
    return result;
}

void ImportWorker::run(quint64 job, const AudioImporter::Request &request,
                       const std::shared_ptr<const std::atomic<bool>> &cancelled)
{
    Result result = importAudioFile(request, *cancelled, [this, job](double fraction) { emit progressed(job, fraction); });
    // A cancelled job reports Cancelled even when it finished first; its file is not wanted.
    if (*cancelled && result.outcome == Outcome::Imported) {
        QFile::remove(request.destination);
        result = failed(Outcome::Cancelled, QStringLiteral("Import cancelled"));
    }
    emit finished(job, result);
}

FfmpegAudioImporter::FfmpegAudioImporter(QObject *parent)
    : AudioImporter(parent)
    , m_worker(QStringLiteral("import"), QThread::InheritPriority)
{
    m_worker.connect(&ImportWorker::progressed, this, &FfmpegAudioImporter::onProgressed);
    m_worker.connect(&ImportWorker::finished, this, &FfmpegAudioImporter::onFinished);
}

FfmpegAudioImporter::~FfmpegAudioImporter()
{
    // Raising the flags first lets a running import end at its next chunk before the worker is
    // stopped.
    cancel();
    m_worker.stop();
}

void FfmpegAudioImporter::import(const Request &request, Done done)
{
    // The cancelled one ends at its next chunk; this one starts after it.
    cancel();
    // Job numbers start at 1 and only grow, so m_lastJob always names the newest import.
    const quint64 job = ++m_lastJob;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_jobs.emplace(job, Job{request, std::move(done), cancelled});
    // The worker gets a read-only view of the flag; only the Job entry can raise it.
    m_worker.call(&ImportWorker::run, job, request, std::shared_ptr<const std::atomic<bool>>(std::move(cancelled)));
}

void FfmpegAudioImporter::cancel()
{
    for (auto &[job, pending] : m_jobs)
        *pending.cancelled = true;
}

void FfmpegAudioImporter::onProgressed(quint64 job, double fraction)
{
    const auto it = m_jobs.find(job);
    // Progress from an older or cancelled job is dropped; for example, job 3's reports are ignored
    // once job 4 is queued.
    if (job == m_lastJob && it != m_jobs.end() && !*it->second.cancelled)
        emit progress(fraction);
}

void FfmpegAudioImporter::onFinished(quint64 job, const Result &result)
{
    // The entry leaves the map before done runs, so done may start another import. A cancelled job
    // still gets its Cancelled result through done.
    auto node = m_jobs.extract(job);
    if (node.empty())
        return;
    const Job &finished = node.mapped();
    if (result.outcome == Outcome::Imported)
        qCInfo(lcImporter).noquote() << "Imported" << finished.request.source << "to" << finished.request.destination;
    else
        qCWarning(lcImporter).noquote() << "Failed to import:" << result.error;
    finished.done(result);
}

} // namespace vestrana
