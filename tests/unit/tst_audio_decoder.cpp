/*
 * Tests AudioDecoder and decodedLength on files made at start-up in a temporary folder: a 1.5 s
 * tone as WAV, as MP3 and M4A through the fixtures' encoder, and as an MP3 written by sox. It
 * checks exact lengths, removal of encoder priming and padding, and conversion to several rates,
 * channel counts and sample formats. It also checks failure on missing, relative, empty or
 * non-audio sources. Untagged lengths are measured against ffmpeg, so the tests need ffmpeg and
 * sox installed.
 */
#include "audio/backend/audio_decoder.h"
#include "audio_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace vestrana;
using namespace std::chrono;

namespace {

double rms(const float *samples, qsizetype count)
{
    // Root mean square of count samples. An empty range gives 0 instead of dividing by zero. A
    // sine with peak 0.5 gives 0.5/√2 ≈ 0.354.
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

QAudioFormat makeFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    // Only the rate, channel count and sample format are set: the fields the tests ask the decoder
    // to produce.
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// Decodes everything through AudioDecoder in player-sized chunks.
QByteArray decodeAll(AudioDecoder &decoder)
{
    QByteArray all;
    QByteArray chunk(3000, Qt::Uninitialized); // not a multiple of any frame size
    // Stops at the first read that returns 0 bytes. Each chunk appends only the bytes actually
    // read, not the whole buffer.
    while (const qint64 n = decoder.read(chunk.data(), chunk.size()))
        all.append(chunk.constData(), n);
    return all;
}

// What `ffmpeg -i x -f null -` decodes, in samples of one channel.
qint64 ffmpegSampleCount(const QString &path)
{
    QProcess ffmpeg;
    // Decodes to mono signed 16-bit little-endian PCM on stdout, two bytes per sample, hence the
    // division by 2.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                                            QStringLiteral("1"), QStringLiteral("-")});
    // If ffmpeg cannot start, stdout stays empty and the count is 0.
    ffmpeg.waitForFinished(60000);
    return ffmpeg.readAllStandardOutput().size() / 2;
}

} // namespace

class TestAudioDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every later test reads files from this folder.
        QVERIFY(m_dir.isValid());
        // 1.5 s of a 440 Hz sine at half scale: -9 dBFS RMS, no clipping after encoding.
        const QString wav = path(QStringLiteral("tone.wav"));
        // The helpers return an empty string on success and the error text otherwise, so a failing
        // QCOMPARE prints the error.
        QCOMPARE(test::makeTone(wav, 1.5), QString());
        QCOMPARE(test::encode(wav, path(QStringLiteral("tone.mp3"))), QString());
        QCOMPARE(test::encode(wav, path(QStringLiteral("tone.m4a"))), QString());
        // sox's own MP3 writer leaves out the LAME tag: no delay/padding is known.
        QCOMPARE(test::runTool(QStringLiteral("sox"), {wav, path(QStringLiteral("sox.mp3"))}), QString());
    }

    void exactLength_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("expectedUs");
        QTest::addColumn<qint64>("toleranceUs");
        // Tagged MP3 and MP4 edit lists state the priming and padding: exact length.
        QTest::newRow("mp3 with LAME tag") << QStringLiteral("tone.mp3") << qint64(1500000) << qint64(100);
        QTest::newRow("m4a AAC-LC") << QStringLiteral("tone.m4a") << qint64(1500000) << qint64(100);
        QTest::newRow("wav") << QStringLiteral("tone.wav") << qint64(1500000) << qint64(100);
        // Without the tag only whole frames can be counted, as ffmpeg does.
        QTest::newRow("mp3 without tag") << QStringLiteral("sox.mp3") << qint64(-1) << qint64(100);
    }

    void exactLength()
    {
        QFETCH(QString, file);
        QFETCH(qint64, expectedUs);
        QFETCH(qint64, toleranceUs);
        // A negative expectation means measuring with ffmpeg. 66150 mono samples at 44.1 kHz give
        // 66150 × 1000000 / 44100 = 1500000 µs.
        if (expectedUs < 0)
            expectedUs = ffmpegSampleCount(path(file)) * 1000000 / 44100;

        // Seeded with text, so the test proves that a successful call clears the error rather than
        // leaving it alone.
        QString error = QStringLiteral("not set");
        const auto length = decodedLength(path(file), &error);
        QVERIFY2(length.has_value(), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY2(std::abs(length->count() - expectedUs) <= toleranceUs,
                 qPrintable(QStringLiteral("%1 us, expected %2").arg(length->count()).arg(expectedUs)));
    }

    // Encoder delay removed at the start and padding at the end: the tone is
    // at full level in the first and the last 10 ms.
    void noPrimingOrPaddingSilence_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3") << QStringLiteral("tone.mp3");
        QTest::newRow("m4a") << QStringLiteral("tone.m4a");
    }

    void noPrimingOrPaddingSilence()
    {
        QFETCH(QString, file);
        AudioDecoder decoder;
        QVERIFY2(decoder.open(path(file), makeFormat(44100, 1, QAudioFormat::Float)),
                 qPrintable(decoder.errorString()));
        const QByteArray pcm = decodeAll(decoder);
        QVERIFY(!decoder.hasError());
        // The requested format is mono Float, so each frame is one 4-byte float.
        const auto *samples = reinterpret_cast<const float *>(pcm.constData());
        const qsizetype count = pcm.size() / qsizetype(sizeof(float));
        // 1.5 s at 44100 Hz is exactly 66150 samples. Any priming or padding left in would change
        // the count.
        QCOMPARE(count, qsizetype(66150));
        // A sine with peak 0.5 has an RMS of about 0.354. The first and last 441 samples (10 ms
        // each) must reach 80% of that, about 0.283.
        const double expected = 0.5 / std::sqrt(2.0);
        QVERIFY2(rms(samples, 441) > expected * 0.8, qPrintable(QString::number(rms(samples, 441))));
        QVERIFY2(rms(samples + count - 441, 441) > expected * 0.8,
                 qPrintable(QString::number(rms(samples + count - 441, 441))));
    }

    void convertsToRequestedFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleFormat");
        QTest::newRow("44.1 kHz mono Int16") << 44100 << 1 << int(QAudioFormat::Int16);
        QTest::newRow("48 kHz stereo Float") << 48000 << 2 << int(QAudioFormat::Float);
        QTest::newRow("22.05 kHz stereo Int16") << 22050 << 2 << int(QAudioFormat::Int16);
        QTest::newRow("44.1 kHz stereo Int32") << 44100 << 2 << int(QAudioFormat::Int32);
    }

    void convertsToRequestedFormat()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, sampleFormat);
        const QAudioFormat format = makeFormat(rate, channels, QAudioFormat::SampleFormat(sampleFormat));

        AudioDecoder decoder;
        QVERIFY2(decoder.open(path(QStringLiteral("tone.mp3")), format), qPrintable(decoder.errorString()));
        const auto declared = decoder.declaredDuration();
        QVERIFY(declared.has_value());
        // The container counts whole MP3 frames, padding included.
        QVERIFY(*declared >= 1500ms && *declared <= 1600ms);

        const QByteArray pcm = decodeAll(decoder);
        QVERIFY(decoder.atEnd());
        QVERIFY(!decoder.hasError());
        // The output must hold whole frames only, even though it is read in 3000-byte chunks.
        QCOMPARE(pcm.size() % format.bytesPerFrame(), 0);
        const qint64 frames = pcm.size() / format.bytesPerFrame();
        // framesRead() must agree with the bytes actually delivered.
        QCOMPARE(decoder.framesRead(), frames);
        // The frame count must be within one millisecond of 1.5 s at the requested rate. 48 kHz
        // expects 72000 ± 48, and 22.05 kHz expects 33075 ± 22.
        QVERIFY2(std::abs(frames - qint64(rate) * 3 / 2) <= rate / 1000,
                 qPrintable(QStringLiteral("%1 frames").arg(frames)));

        // Every channel carries the mono tone at its own level (peak 0.5).
        for (int c = 0; c < channels; ++c) {
            double peak = 0;
            // Steps frame by frame, offsets by c samples to reach channel c, and keeps the largest
            // normalised magnitude.
            for (qint64 i = 0; i < frames; ++i)
                peak = std::max(peak, std::abs(double(format.normalizedSampleValue(
                                          pcm.constData() + i * format.bytesPerFrame() + c * format.bytesPerSample()))));
            // A margin from 0.45 to 0.56 around the tone's 0.5 peak.
            QVERIFY2(peak > 0.45 && peak < 0.56, qPrintable(QStringLiteral("channel %1 peak %2").arg(c).arg(peak)));
        }
    }

    void unreadableSourcesFail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("content"); // written to the file when not empty
        QTest::newRow("missing file") << path(QStringLiteral("missing.mp3")) << QByteArray();
        QTest::newRow("missing resource") << QStringLiteral("assets/audio/none.mp3") << QByteArray();
        // A relative path must fail, even though tone.mp3 exists in the temporary folder.
        QTest::newRow("relative path") << QStringLiteral("tone.mp3") << QByteArray();
        // Zero length: the write step creates the file with no bytes in it.
        QTest::newRow("empty file") << path(QStringLiteral("empty.mp3")) << QByteArray("\0", 0);
        QTest::newRow("text named mp3") << path(QStringLiteral("text.mp3"))
                                        << QByteArray("this is not audio\n").repeated(200);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // A fixed seed makes each run write the same 64 KiB, so a failure reproduces.
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        QTest::newRow("random bytes") << path(QStringLiteral("noise.m4a")) << noise;
    }

    void unreadableSourcesFail()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        // Only sources inside the temporary folder whose names don't contain "missing" are
        // written. The others stay absent.
        if (source.startsWith(m_dir.path()) && !source.contains(QLatin1String("missing"))) {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        // Both calls leave a diagnostic in the log.
        const QRegularExpression logged(QStringLiteral("^Failed to open ") + QRegularExpression::escape(source));
        // Registered twice, once for decodedLength and once for open(). QTest fails the test if
        // either expected warning is not seen.
        QTest::ignoreMessage(QtWarningMsg, logged);
        QTest::ignoreMessage(QtWarningMsg, logged);

        QString error;
        QVERIFY(!decodedLength(source, &error).has_value());
        // The returned error names the source, as the log line does.
        QVERIFY2(error.contains(source), qPrintable(error));

        AudioDecoder decoder;
        QVERIFY(!decoder.open(source, makeFormat(44100, 2, QAudioFormat::Int16)));
        QVERIFY(decoder.hasError());
        QVERIFY2(decoder.errorString().startsWith(QStringLiteral("Failed to open ") + source),
                 qPrintable(decoder.errorString()));
        char buffer[64];
        // After a failed open, read() yields 0 bytes and atEnd() is true, so a read loop like
        // decodeAll ends at once.
        QCOMPARE(decoder.read(buffer, sizeof buffer), qint64(0));
        QVERIFY(decoder.atEnd());
    }

    // A file cut short (an interrupted copy) plays what it has.
    void truncatedFileDecodesItsBeginning()
    {
        QFile whole(path(QStringLiteral("tone.mp3")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(path(QStringLiteral("cut.mp3")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Copies the first half of the MP3's bytes: roughly half of the 1.5 s tone, checked
        // loosely as between 0.5 and 1 s.
        cut.write(whole.read(whole.size() / 2));
        cut.close();

        QString error;
        const auto length = decodedLength(cut.fileName(), &error);
        QVERIFY2(length.has_value(), qPrintable(error));
        QVERIFY2(*length > 500ms && *length < 1000ms, qPrintable(QString::number(length->count())));
    }

private:
    // Paths in the shared temporary folder, which QTemporaryDir removes when the test object is
    // destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audio_decoder.moc"
