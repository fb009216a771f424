/*
 * Implements AacFileWriter. open builds an "ipod" (m4a) muxer and an AAC-LC encoder that takes
 * planar float. write turns interleaved 16-bit samples into one float queue per channel and
 * encodes each full codec frame. finish encodes what is left, drains the encoder, writes the
 * trailer, closes the file and fsyncs it. The calls go open, any number of writes, then finish or
 * abort; both of those end in release, which frees every FFmpeg object, so the same writer can be
 * opened again.
 */
#include "audio/backend/aac_file_writer.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace vestrana {

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Joins a label and FFmpeg's text: failure("Cannot open the AAC encoder", rc) gives that label, ":
// " and the av_strerror message for rc.
QString failure(const char *what, int code)
{
    return QString::fromLatin1(what) + QLatin1String(": ") + avError(code);
}

// A file that is kept after a crash of the system must hold what it claims.
QString syncToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot sync the file: ") + file.errorString();
    // fsync acts on the file, not on the descriptor, so a read-only handle is enough to push what
    // FFmpeg's own handle wrote out to disk.
    if (::fsync(file.handle()) != 0)
        return QStringLiteral("Cannot sync the file: ") + QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace

AacFileWriter::~AacFileWriter()
{
    abort();
}

QString AacFileWriter::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    // Discards any file already open, so a second open does not leak the first one's contexts.
    abort();
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return QStringLiteral("FFmpeg has no aac encoder");

    const QByteArray fileName = QFile::encodeName(path);
    // On failure m_format is reset to null, so release and isOpen treat the writer as closed.
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "ipod", fileName.constData());
    if (rc < 0 || !m_format) {
        m_format = nullptr;
        return failure("Cannot create the m4a muxer", rc);
    }
    AVStream *stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // The stream belongs to m_format, so release frees it along with the context.
    if (!stream || !m_codec || !m_frame || !m_packet) {
        release();
        return QStringLiteral("Out of memory");
    }

    // The native aac encoder takes planar float, which is why write keeps one float queue per
    // channel.
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = sampleRate;
    av_channel_layout_default(&m_codec->ch_layout, channels);
    m_codec->bit_rate = bitRate;
    m_codec->profile = FF_PROFILE_AAC_LOW;
    m_codec->time_base = AVRational{1, sampleRate};
    // The m4a container stores the codec configuration in its header, so the encoder must put it
    // in extradata rather than in each packet.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(m_codec, codec, nullptr)) < 0) {
        release();
        return failure("Cannot open the AAC encoder", rc);
    }
    // Copied after avcodec_open2, so the extradata and frame_size set while opening reach the
    // stream.
    avcodec_parameters_from_context(stream->codecpar, m_codec);
    stream->time_base = m_codec->time_base;

    if ((rc = avio_open(&m_format->pb, fileName.constData(), AVIO_FLAG_WRITE)) < 0) {
        release();
        return failure("Cannot create the file", rc);
    }
    // Writing the header may change stream->time_base; encode therefore rescales each packet from
    // the codec's time base to the stream's.
    if ((rc = avformat_write_header(m_format, nullptr)) < 0) {
        release();
        return failure("Cannot write the file header", rc);
    }

    m_frame->format = m_codec->sample_fmt;
    m_frame->sample_rate = sampleRate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    // The frame buffer holds exactly frame_size samples per channel, which is the most sendPending
    // ever copies in.
    m_frame->nb_samples = m_codec->frame_size;
    if ((rc = av_frame_get_buffer(m_frame, 0)) < 0) {
        release();
        return failure("Cannot allocate an audio frame", rc);
    }
    m_path = path;
    m_channels = channels;
    m_pending.assign(channels, {});
    m_framesIn = 0;
    m_nextPts = 0;
    return {};
}

QString AacFileWriter::write(const qint16 *samples, qsizetype frames)
{
    if (!m_format)
        return QStringLiteral("No file is open");
    // De-interleaves: sample i of channel ch sits at i * m_channels + ch. Dividing by 32768 maps
    // -32768..32767 onto -1.0 up to just under 1.0.
    for (int ch = 0; ch < m_channels; ++ch) {
        auto &pending = m_pending[ch];
        pending.reserve(pending.size() + frames);
        for (qsizetype i = 0; i < frames; ++i)
            pending.push_back(samples[i * m_channels + ch] / 32768.0f);
    }
    // Counted at once, so framesWritten includes samples still waiting in the queues below a full
    // codec frame.
    m_framesIn += frames;
    const int frameSize = m_codec->frame_size;
    // All queues grow together, so channel 0 stands for all of them. With frame_size 1024 and 2500
    // queued, two frames are sent and 452 samples wait.
    while (m_pending[0].size() >= size_t(frameSize)) {
        if (QString error = sendPending(frameSize); !error.isEmpty())
            return error;
    }
    // To disk at once, so that a full disk ends the take when it happens.
    avio_flush(m_format->pb);
    // pb->error keeps the first write error of the I/O context, so a failure during the flush
    // shows up here.
    if (m_format->pb->error < 0)
        return failure("Cannot write to the file", m_format->pb->error);
    return {};
}

QString AacFileWriter::sendPending(int count)
{
    // The encoder may still hold a reference to the frame's buffer; making it writable gives a
    // fresh buffer when needed, so the copy below cannot change audio already sent.
    int rc = av_frame_make_writable(m_frame);
    if (rc < 0)
        return failure("Cannot reuse the audio frame", rc);
    m_frame->nb_samples = count;
    for (int ch = 0; ch < m_channels; ++ch) {
        auto &pending = m_pending[ch];
        std::copy_n(pending.begin(), count, reinterpret_cast<float *>(m_frame->data[ch]));
        pending.erase(pending.begin(), pending.begin() + count);
    }
    // pts counts samples, since the time base is 1/sampleRate: after two 1024-sample frames the
    // next pts is 2048.
    m_frame->pts = m_nextPts;
    m_nextPts += count;
    return encode(m_frame);
}

QString AacFileWriter::encode(AVFrame *frame)
{
    // A null frame starts draining: the encoder then hands out its delayed packets until
    // AVERROR_EOF.
    int rc = avcodec_send_frame(m_codec, frame);
    if (rc < 0)
        return failure("Cannot encode audio", rc);
    // One frame may yield zero or more packets; all packets ready now are written.
    while ((rc = avcodec_receive_packet(m_codec, m_packet)) >= 0) {
        m_packet->stream_index = 0;
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_format->streams[0]->time_base);
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc < 0)
            return failure("Cannot write to the file", rc);
        // Buffered writes report a failed flush (a full disk) only here.
        if (m_format->pb->error < 0)
            return failure("Cannot write to the file", m_format->pb->error);
    }
    // EAGAIN (the encoder wants more input) and EOF (after draining) are the normal ways out of
    // the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return failure("Cannot encode audio", rc);
    return {};
}

QString AacFileWriter::finish()
{
    if (!m_format)
        return QStringLiteral("No file is open");
    QString error;
    // Fewer than frame_size samples can be left here, since write sends every full frame.
    if (const int left = int(m_pending[0].size()); left > 0) {
        // The encoder takes a short last frame only when it says so; otherwise pad with silence.
        if (!(m_codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            for (auto &pending : m_pending)
                pending.resize(m_codec->frame_size, 0.0f);
        }
        error = sendPending(int(m_pending[0].size()));
    }
    // Each step runs only when the previous one succeeded, yet release always runs, so after a
    // failure every resource is freed and the file is left incomplete.
    if (error.isEmpty())
        error = encode(nullptr);
    if (error.isEmpty()) {
        if (const int rc = av_write_trailer(m_format); rc < 0)
            error = failure("Cannot finish the file", rc);
    }
    if (error.isEmpty()) {
        // Closed here, before release, so that an error in the final flush can be reported;
        // release then finds pb null.
        if (const int rc = avio_closep(&m_format->pb); rc < 0)
            error = failure("Cannot close the file", rc);
    }
    release();
    // Synced only after closing, so every byte written is in the file being synced.
    if (error.isEmpty())
        error = syncToDisk(m_path);
    return error;
}

void AacFileWriter::abort()
{
    release();
}

// Can be called any number of times: each free function nulls its pointer. m_framesIn is left as
// it is, so framesWritten still gives the last take's count until the next open.
void AacFileWriter::release()
{
    if (m_format) {
        // avformat_free_context does not close an output's I/O context, so it is closed first.
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_pending.clear();
    m_channels = 0;
}

} // namespace vestrana
