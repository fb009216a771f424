/*
 * Decodes an audio file or Qt resource into PCM of a format the caller chooses. Input reads the
 * bytes through QFile via custom AVIO callbacks, demuxes the best audio stream, decodes it and
 * trims the MP4 end padding. AudioDecoder::Private pulls frames from it in refill and converts
 * them with a swresample context, rebuilt whenever rate, sample format or layout change; the
 * output waits in pending, and read copies it out in whole frames. Once input ends the resampler
 * is flushed for its tail and finished is set; any error sets failed and the error text instead.
 * decodedLength uses Input alone to sum decoded samples into a length.
 */
#include "audio/backend/audio_decoder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

// Logs at info level and above unless logging rules change it.
Q_LOGGING_CATEGORY(lcDecoder, "AudioDecoder", QtInfoMsg)

namespace vestrana {

namespace {

// A damaged frame now and then is skipped, as players do; a long run of them
// means the file is not audio we can play.
constexpr int maxConsecutiveBadPackets = 64;
// The AVIO buffer comes from av_malloc because FFmpeg may replace and free it; close therefore
// frees m_io->buffer, not the original pointer.
constexpr int ioBufferSize = 32 * 1024;

QString avErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// AVIO read callback: a short read is allowed, but zero bytes must be reported as AVERROR_EOF.
int readFromFile(void *opaque, uint8_t *buffer, int size)
{
    auto *file = static_cast<QFile *>(opaque);
    const qint64 n = file->read(reinterpret_cast<char *>(buffer), size);
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    return int(n);
}

// AVIO seek callback. AVSEEK_FORCE is only a hint and is stripped; AVSEEK_SIZE asks for the size
// without moving. SEEK_END with offset -8 on a 100-byte file moves to 92 and returns it.
int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *file = static_cast<QFile *>(opaque);
    whence &= ~AVSEEK_FORCE;
    qint64 target = 0;
    switch (whence) {
    case AVSEEK_SIZE:
        return file->size();
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = file->pos() + offset;
        break;
    case SEEK_END:
        target = file->size() + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || !file->seek(target))
        return AVERROR(EIO);
    return target;
}

// Any other Qt sample format maps to NONE, which open rejects as an unsupported output format.
AVSampleFormat toAvSampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// Demuxes and decodes one audio stream read through QFile, so compiled-in
// resources and plain files go the same way.
class Input
{
public:
    Input() = default;
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    ~Input() { close(); }

    bool open(const QString &path, QString *error);
    void close();

    // The next decoded frame with priming and padding already removed;
    // nullptr at the end, or on failure with *error set.
    AVFrame *nextFrame(QString *error);

    std::optional<std::chrono::microseconds> declaredDuration() const;

private:
    // Setting m_done makes every later nextFrame return nullptr at once.
    bool fail(QString *error, const QString &text)
    {
        *error = text;
        m_done = true;
        return false;
    }

    QFile m_file;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    bool m_flushed = false;
    bool m_done = false;
    int m_badPackets = 0;
    // -1 means no limit: the container gave no usable duration.
    qint64 m_sampleLimit = -1; // samples the container says are presented
    qint64 m_samplesOut = 0;
};

bool Input::open(const QString &path, QString *error)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(error, m_file.errorString());

    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    // Write flag 0 and no write callback: the context only reads.
    m_io = buffer ? avio_alloc_context(buffer, ioBufferSize, 0, &m_file, readFromFile, nullptr, seekInFile)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return fail(error, QStringLiteral("out of memory"));
    }
    m_format = avformat_alloc_context();
    // m_io is freed by close even when a later step fails.
    if (!m_format)
        return fail(error, QStringLiteral("out of memory"));
    m_format->pb = m_io;
    // With CUSTOM_IO set, FFmpeg leaves pb to us; close frees it.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const QByteArray name = path.toUtf8();
    // With pb already set, the name serves only probing and messages; the bytes come through m_io.
    int ret = avformat_open_input(&m_format, name.constData(), nullptr, nullptr);
    if (ret < 0)
        return fail(error, avErrorText(ret)); // m_format was freed by FFmpeg
    ret = avformat_find_stream_info(m_format, nullptr);
    if (ret < 0)
        return fail(error, avErrorText(ret));

    const AVCodec *codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return fail(error, QStringLiteral("no audio stream"));
    // Discarding the other streams lets the demuxer drop their packets; nextFrame still skips any
    // that arrive.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }

    AVStream *stream = m_format->streams[m_stream];
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec)
        return fail(error, QStringLiteral("out of memory"));
    ret = avcodec_parameters_to_context(m_codec, stream->codecpar);
    if (ret >= 0) {
        // Gives the decoder the unit of packet timestamps before it opens.
        m_codec->pkt_timebase = stream->time_base;
        ret = avcodec_open2(m_codec, codec, nullptr);
    }
    if (ret < 0)
        return fail(error, avErrorText(ret));
    if (m_codec->sample_rate <= 0)
        return fail(error, QStringLiteral("no sample rate"));

    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return fail(error, QStringLiteral("out of memory"));

    // FFmpeg drops MP4 priming through the edit list but still hands out the
    // padding of the last AAC frame; the edit list's duration says where the
    // presented audio ends.
    const bool mp4Family = QByteArray(m_format->iformat->name).contains("mp4");
    // Rescaled to samples at the decoder's rate: a duration of 2000 in a 1/1000 time base at 48000
    // Hz gives a limit of 96000 samples.
    if (mp4Family && stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        m_sampleLimit = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_codec->sample_rate});
    return true;
}

void Input::close()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format); // leaves the custom I/O context to us
    if (m_io) {
        // The buffer may have been replaced by FFmpeg, so it is freed through the context's
        // pointer.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    m_file.close();
    m_stream = -1;
    m_flushed = false;
    m_done = false;
    m_badPackets = 0;
    m_sampleLimit = -1;
    m_samplesOut = 0;
}

// Receives first; on EAGAIN reads the next packet and sends it. At end of file a null packet
// starts draining, and the decoder's EOF then ends the stream.
AVFrame *Input::nextFrame(QString *error)
{
    while (!m_done) {
        int ret = avcodec_receive_frame(m_codec, m_frame);
        if (ret == 0) {
            m_badPackets = 0;
            // Frames without samples are skipped, not returned.
            if (m_frame->nb_samples <= 0)
                continue;
            // Trims at the limit: with 96000 allowed, 95500 out and a 1024-sample frame, only 500
            // are returned and the next call ends.
            if (m_sampleLimit >= 0) {
                const qint64 left = m_sampleLimit - m_samplesOut;
                if (left <= 0) {
                    m_done = true;
                    break;
                }
                if (m_frame->nb_samples > left)
                    m_frame->nb_samples = int(left);
            }
            m_samplesOut += m_frame->nb_samples;
            return m_frame;
        }
        if (ret == AVERROR_EOF) {
            m_done = true;
            break;
        }
        // Up to 64 consecutive bad results are skipped; the 65th sets the error and m_done, which
        // ends the loop. Any good frame resets the count.
        if (ret == AVERROR_INVALIDDATA) {
            if (++m_badPackets > maxConsecutiveBadPackets)
                fail(error, avErrorText(ret));
            continue;
        }
        if (ret != AVERROR(EAGAIN)) {
            fail(error, avErrorText(ret));
            break;
        }
        if (m_flushed) { // the decoder wants input after it was drained
            m_done = true;
            break;
        }

        ret = av_read_frame(m_format, m_packet);
        if (ret == AVERROR_EOF) {
            // The null packet puts the decoder into draining; further receives return its
            // remaining frames, then EOF.
            avcodec_send_packet(m_codec, nullptr);
            m_flushed = true;
            continue;
        }
        if (ret < 0) {
            fail(error, avErrorText(ret));
            break;
        }
        if (m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            continue;
        }
        ret = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        // A packet the decoder refuses counts toward the same run of bad data as a bad frame does.
        if (ret == AVERROR_INVALIDDATA) {
            if (++m_badPackets > maxConsecutiveBadPackets)
                fail(error, avErrorText(ret));
        } else if (ret < 0 && ret != AVERROR(EAGAIN)) {
            fail(error, avErrorText(ret));
        }
    }
    return nullptr;
}

// Prefers the container's duration, kept in AV_TIME_BASE units, and falls back to the stream's own
// duration.
std::optional<std::chrono::microseconds> Input::declaredDuration() const
{
    if (!m_format)
        return std::nullopt;
    if (m_format->duration > 0 && m_format->duration != AV_NOPTS_VALUE)
        return std::chrono::microseconds(av_rescale(m_format->duration, 1000000, AV_TIME_BASE));
    const AVStream *stream = m_format->streams[m_stream];
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        return std::chrono::microseconds(av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000000}));
    return std::nullopt;
}

} // namespace

struct AudioDecoder::Private {
    ~Private() { resetResampler(); }

    bool setUpResampler(const AVFrame *frame);
    void resetResampler()
    {
        swr_free(&swr);
        av_channel_layout_uninit(&inLayout);
    }
    // Converts `samples` input samples (nullptr flushes) into `pending`.
    bool convert(const uint8_t **planes, int samples);
    bool refill();
    void setError(const QString &why)
    {
        failed = true;
        error = QStringLiteral("Failed to decode %1: %2").arg(source, why);
        qCWarning(lcDecoder).noquote() << error;
    }

    Input input;
    QString source;
    QAudioFormat format;
    AVSampleFormat outFormat = AV_SAMPLE_FMT_NONE;
    bool open = false;
    bool inputEnded = false;
    bool finished = false;
    bool failed = false;
    QString error;
    QByteArray pending;
    qsizetype pendingPos = 0;
    qint64 framesRead = 0;

    SwrContext *swr = nullptr;
    AVChannelLayout inLayout{};
    int inRate = 0;
    int inFormat = -1;
};

bool AudioDecoder::Private::setUpResampler(const AVFrame *frame)
{
    // The context is reused while the input rate, format and layout stay the same; only a change
    // rebuilds it.
    if (swr && frame->sample_rate == inRate && frame->format == inFormat
        && av_channel_layout_compare(&frame->ch_layout, &inLayout) == 0) {
        return true;
    }
    resetResampler();

    AVChannelLayout layout{};
    // An unspecified or empty layout is replaced by the default one for its channel count, at
    // least 1.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&layout, qMax(1, frame->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&layout, &frame->ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, format.channelCount());

    int ret = swr_alloc_set_opts2(&swr, &outLayout, outFormat, format.sampleRate(), &layout,
                                  AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    // Mono goes to every output channel at full level, as a mono stream on a
    // stereo sink would sound; FFmpeg's default mix lowers it by 3 dB.
    if (ret >= 0 && layout.nb_channels == 1 && outLayout.nb_channels > 1) {
        const std::vector<double> ones(size_t(outLayout.nb_channels), 1.0);
        // A one-row matrix with stride 1: each output channel gets the mono input at weight 1.0.
        ret = swr_set_matrix(swr, ones.data(), 1);
    }
    if (ret >= 0)
        ret = swr_init(swr);
    // On success layout's contents pass to inLayout, so only outLayout is released here.
    av_channel_layout_uninit(&outLayout);
    if (ret < 0) {
        av_channel_layout_uninit(&layout);
        swr_free(&swr);
        setError(QStringLiteral("cannot convert the audio: %1").arg(avErrorText(ret)));
        return false;
    }
    inLayout = layout;
    inRate = frame->sample_rate;
    inFormat = frame->format;
    return true;
}

bool AudioDecoder::Private::convert(const uint8_t **planes, int samples)
{
    // An upper bound on the output, counting samples the resampler already holds back; zero means
    // nothing can come out.
    const int capacity = swr_get_out_samples(swr, samples);
    if (capacity <= 0) {
        pending.clear();
        return true;
    }
    const int bytesPerFrame = format.bytesPerFrame();
    pending.resize(qsizetype(capacity) * bytesPerFrame);
    uint8_t *out = reinterpret_cast<uint8_t *>(pending.data());
    const int got = swr_convert(swr, &out, capacity, planes, samples);
    if (got < 0) {
        pending.clear();
        setError(avErrorText(got));
        return false;
    }
    // Shrunk to what was produced: stereo Int16 has 4 bytes per frame, so 940 samples leave 3760
    // bytes.
    pending.resize(qsizetype(got) * bytesPerFrame);
    return true;
}

// Decodes until some output is pending; false when nothing more will come.
bool AudioDecoder::Private::refill()
{
    pending.clear();
    pendingPos = 0;
    // Loops because a frame may convert to no output while the resampler buffers it.
    while (pending.isEmpty()) {
        if (finished || failed)
            return false;
        if (!inputEnded) {
            QString why;
            if (const AVFrame *frame = input.nextFrame(&why)) {
                if (!setUpResampler(frame)
                    || !convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples))
                    return false;
                continue;
            }
            if (!why.isEmpty()) {
                setError(why);
                return false;
            }
            inputEnded = true;
        }
        // What the resampler still holds back is the tail of the audio.
        if (!swr || !convert(nullptr, 0) || pending.isEmpty()) {
            // finished stays false after a failure, so hasError and finished never both hold.
            finished = !failed;
            return false;
        }
    }
    return true;
}

AudioDecoder::AudioDecoder()
    : d(std::make_unique<Private>())
{
}

AudioDecoder::~AudioDecoder() = default;

// ":/x" is kept, "qrc:/x.ogg" becomes ":/x.ogg", "assets/x.wav" becomes ":/assets/x.wav", absolute
// paths are kept, and anything else gives an empty string.
QString AudioDecoder::resolveSource(const QString &source)
{
    if (source.startsWith(QLatin1String(":/")))
        return source;
    if (source.startsWith(QLatin1String("qrc:/")))
        return source.mid(3);
    if (source.startsWith(QLatin1String("assets/")))
        return QLatin1String(":/") + source;
    if (QDir::isAbsolutePath(source))
        return source;
    return {};
}

bool AudioDecoder::open(const QString &source, const QAudioFormat &format)
{
    close();
    d->source = source;
    d->format = format;
    d->outFormat = toAvSampleFormat(format.sampleFormat());

    QString why;
    const QString path = resolveSource(source);
    if (path.isEmpty())
        why = QStringLiteral("not a resource or an absolute path");
    else if (d->outFormat == AV_SAMPLE_FMT_NONE || format.sampleRate() <= 0 || format.channelCount() < 1
             || format.channelCount() > 8)
        why = QStringLiteral("unsupported output format");
    else
        d->input.open(path, &why);
    if (!why.isEmpty()) {
        // After a failed open, open stays false while failed and the error text remain for
        // hasError and errorString.
        d->input.close();
        d->failed = true;
        d->error = QStringLiteral("Failed to open %1: %2").arg(source, why);
        qCWarning(lcDecoder).noquote() << d->error;
        return false;
    }
    d->open = true;
    return true;
}

void AudioDecoder::close()
{
    d->input.close();
    d->resetResampler();
    d->open = false;
    d->inputEnded = false;
    d->finished = false;
    d->failed = false;
    d->error.clear();
    d->pending.clear();
    d->pendingPos = 0;
    d->framesRead = 0;
}

bool AudioDecoder::isOpen() const
{
    return d->open;
}

qint64 AudioDecoder::read(char *data, qint64 maxBytes)
{
    if (!d->open)
        return 0;
    const int bytesPerFrame = d->format.bytesPerFrame();
    // Rounded down to whole frames: with 4 bytes per frame, 1030 becomes 1028; less than one frame
    // reads nothing.
    maxBytes -= maxBytes % bytesPerFrame;
    qint64 written = 0;
    while (written < maxBytes) {
        // refill runs only once pending has been fully copied out.
        if (d->pendingPos >= d->pending.size() && !d->refill())
            break;
        const qint64 n = qMin<qint64>(maxBytes - written, d->pending.size() - d->pendingPos);
        memcpy(data + written, d->pending.constData() + d->pendingPos, size_t(n));
        d->pendingPos += n;
        written += n;
    }
    // Counts only frames handed to the caller, not those still pending.
    d->framesRead += written / bytesPerFrame;
    return written;
}

bool AudioDecoder::atEnd() const
{
    // True when closed, or once decoding has ended (finished or failed) and pending has been
    // drained.
    return !d->open || ((d->finished || d->failed) && d->pendingPos >= d->pending.size());
}

bool AudioDecoder::hasError() const
{
    return d->failed;
}

QString AudioDecoder::errorString() const
{
    return d->error;
}

QString AudioDecoder::source() const
{
    return d->source;
}

QAudioFormat AudioDecoder::format() const
{
    return d->format;
}

std::optional<std::chrono::microseconds> AudioDecoder::declaredDuration() const
{
    return d->open ? d->input.declaredDuration() : std::nullopt;
}

qint64 AudioDecoder::framesRead() const
{
    return d->framesRead;
}

// Decodes the whole file without resampling and sums the samples, so the length comes from the
// audio itself rather than the container.
std::optional<std::chrono::microseconds> decodedLength(const QString &source, QString *error)
{
    auto failWith = [&](const QString &text) -> std::optional<std::chrono::microseconds> {
        qCWarning(lcDecoder).noquote() << text;
        if (error)
            *error = text;
        return std::nullopt;
    };

    const QString path = AudioDecoder::resolveSource(source);
    if (path.isEmpty())
        return failWith(QStringLiteral("Failed to open %1: not a resource or an absolute path").arg(source));
    Input input;
    QString why;
    if (!input.open(path, &why))
        return failWith(QStringLiteral("Failed to open %1: %2").arg(source, why));

    // Summed per run of one sample rate, so a rate change mid-file still adds up.
    qint64 micros = 0;
    qint64 runSamples = 0;
    int runRate = 0;
    bool any = false;
    while (const AVFrame *frame = input.nextFrame(&why)) {
        // A rate change closes the run: 44100 samples at 44100 Hz, then 48000 at 48000 Hz, give
        // 1000000 + 1000000 µs.
        if (frame->sample_rate != runRate) {
            if (runRate > 0)
                micros += av_rescale(runSamples, 1000000, runRate);
            runRate = frame->sample_rate;
            runSamples = 0;
        }
        runSamples += frame->nb_samples;
        any = true;
    }
    if (!why.isEmpty())
        return failWith(QStringLiteral("Failed to decode %1: %2").arg(source, why));
    // A file that decodes without error but yields no samples is still a failure.
    if (!any || runRate <= 0)
        return failWith(QStringLiteral("Failed to decode %1: no audio samples").arg(source));
    micros += av_rescale(runSamples, 1000000, runRate);
    if (error)
        error->clear();
    return std::chrono::microseconds(micros);
}

} // namespace vestrana
