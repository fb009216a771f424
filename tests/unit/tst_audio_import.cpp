/*
 * Tests the audio importer end to end on real files. initTestCase builds the sources in the
 * temporary "in" folder, using a tone helper and the ffmpeg tool. Each importsAsATake row imports
 * one source through importAudioFile into the "out" folder. It then checks the outcome, that the
 * source is unchanged, what files remain, the progress fractions, the levels and gain, and what
 * ffprobe reads from the result. cleanup empties "out" after every test, so leftovers() only sees
 * the files of the current import. The threaded test drives FfmpegAudioImporter through its
 * callback, a cancel, and a second import that replaces a running one.
 */
#include "audio/backend/ffmpeg_audio_importer.h"
#include "audio/recording_service.h"
#include "audio_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace vestrana;
using namespace std::chrono;
using Outcome = AudioImporter::Outcome;

// Registers Outcome with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(AudioImporter::Outcome)

namespace {

// Returns an empty array when the file can't be opened, so a missing source or a folder hashes the
// same before and after an import.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end, so the digest covers the whole file.
    hash.addData(&file);
    return hash.result();
}

// The first audio stream and the container as ffprobe reads them.
QJsonObject probe(const QString &path)
{
    QProcess p;
    p.start(u"ffprobe"_qs, {u"-v"_qs, u"error"_qs, u"-show_streams"_qs, u"-show_format"_qs, u"-of"_qs, u"json"_qs, path});
    // Returns an empty object after 30 s without an answer or on a non-zero exit, so the field
    // comparisons that follow fail instead of reading stale output.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QJsonObject stream = all[u"streams"_qs].toArray().first().toObject();
    // Copies the container's format object into the stream object, so one value carries both the
    // codec fields and format_name.
    stream[u"format"_qs] = all[u"format"_qs];
    return stream;
}

} // namespace

// Real files made with sox and ffmpeg, imported with the real decoder and
// encoder into a private recordings folder.
class TestAudioImport : public QObject
{
    Q_OBJECT
private:
    // Holds both the "in" and "out" folders and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_in;
    QString m_out;

    QString in(const QString &name) const { return m_in + u'/' + name; }

    // The static counter gives every request a new destination (recording_1.m4a, recording_2.m4a,
    // …) across all rows and tests. maxDuration is 60 s, so a 61 s source is TooLong unless
    // keepFirstPart is set.
    AudioImporter::Request request(const QString &source, bool keepFirstPart = false) const
    {
        static int n = 0;
        return {.source = source,
                .destination = m_out + u"/recording_"_qs + QString::number(++n) + u".m4a"_qs,
                .format = RecordingService::recordingConfig,
                .maxDuration = seconds(60),
                .keepFirstPart = keepFirstPart};
    }

    QStringList leftovers() const
    {
        // Hidden files are listed too, so a partly written temporary file would show up as a
        // leftover.
        return QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void ffmpeg(const QStringList &args)
    {
        // -nostdin keeps ffmpeg off the test's standard input, -y overwrites outputs left from an
        // earlier run, and -v error limits its output to errors.
        QStringList all{u"-nostdin"_qs, u"-v"_qs, u"error"_qs, u"-y"_qs};
        all += args;
        const QString error = test::runTool(u"ffmpeg"_qs, all);
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_in = m_dir.filePath(u"in"_qs);
        m_out = m_dir.filePath(u"out"_qs);
        QDir().mkpath(m_in);
        QDir().mkpath(m_out);
        // 0.1 of full scale: an RMS of -23 dBFS, which a take's rule lifts by 7 dB.
        QCOMPARE(test::makeTone(in(u"tone.wav"_qs), 5, 440, 0.1), QString());
        QCOMPARE(test::makeTone(in(u"stereo.wav"_qs), 5, 440, 0.1, 2), QString());
        // Amplitude 0.0 gives digital silence, which the gain check expects to stay at 1.
        QCOMPARE(test::makeTone(in(u"silence.wav"_qs), 3, 440, 0.0), QString());
        // One second over the 60 s maxDuration used by request().
        QCOMPARE(test::makeTone(in(u"long.wav"_qs), 61, 440, 0.1), QString());
        const QString tone = in(u"tone.wav"_qs);
        ffmpeg({u"-i"_qs, tone, u"-c:a"_qs, u"libmp3lame"_qs, in(u"tone.mp3"_qs)});
        ffmpeg({u"-i"_qs, tone, u"-c:a"_qs, u"aac"_qs, in(u"tone.m4a"_qs)});
        ffmpeg({u"-i"_qs, in(u"stereo.wav"_qs), u"-c:a"_qs, u"libvorbis"_qs, in(u"stereo.ogg"_qs)});
        ffmpeg({u"-i"_qs, tone, u"-c:a"_qs, u"libopus"_qs, in(u"tone.opus"_qs)});
        ffmpeg({u"-i"_qs, tone, in(u"tone.flac"_qs)});
        ffmpeg({u"-i"_qs, in(u"long.wav"_qs), u"-c:a"_qs, u"libvorbis"_qs, in(u"long.ogg"_qs)});
        // The lavfi test pattern gives a video track, and -shortest ends the file with the 5 s
        // tone.
        ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc=size=64x48:rate=10:duration=5"_qs, u"-i"_qs, tone,
                u"-c:v"_qs, u"mpeg4"_qs, u"-c:a"_qs, u"aac"_qs, u"-shortest"_qs, in(u"video.mp4"_qs)});

        // Cut in half: the MP4 index sits at the end and is lost; MP3 frames stand alone.
        for (const auto &[from, to] : {std::pair{u"tone.m4a"_qs, u"truncated.m4a"_qs}, {u"tone.mp3"_qs, u"truncated.mp3"_qs}}) {
            QFile source(in(from));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile cut(in(to));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Integer division keeps the first half of the bytes; an odd size drops the last odd
            // byte.
            cut.write(source.read(source.size() / 2));
        }
        QFile text(in(u"text.mp3"_qs));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 200 lines make a non-empty file that only has an audio file's extension.
        for (int i = 0; i < 200; ++i)
            text.write("Aceasta nu este muzica, ci un fisier text.\n");
        text.close();
        QFile empty(in(u"empty.mp3"_qs));
        // Opening for writing creates the zero-length file; it closes when the QFile goes out of
        // scope.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // A directory with an audio extension, for the Unreadable row.
        QDir().mkpath(in(u"folder.mp3"_qs));
    }

    void cleanup()
    {
        for (const QString &name : leftovers())
            QFile::remove(m_out + u'/' + name);
    }

    void importsAsATake_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("keepFirstPart");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<double>("seconds"); // imported length, or the probed one when too long
        QTest::addColumn<double>("gain");    // of an imported file

        // The tone's gain by the take's rule: -16 dBFS over its -23 dBFS RMS.
        const double toneGain = 2.24;
        QTest::newRow("wav") << u"tone.wav"_qs << false << Outcome::Imported << 5.0 << toneGain;
        QTest::newRow("mp3") << u"tone.mp3"_qs << false << Outcome::Imported << 5.0 << toneGain;
        QTest::newRow("m4a") << u"tone.m4a"_qs << false << Outcome::Imported << 5.0 << toneGain;
        // Gain 0 skips the gain check below, since that check only runs when gain > 0.
        QTest::newRow("ogg, stereo") << u"stereo.ogg"_qs << false << Outcome::Imported << 5.0 << 0.0;
        QTest::newRow("opus at 48 kHz") << u"tone.opus"_qs << false << Outcome::Imported << 5.0 << toneGain;
        QTest::newRow("flac") << u"tone.flac"_qs << false << Outcome::Imported << 5.0 << toneGain;
        QTest::newRow("sound of a video") << u"video.mp4"_qs << false << Outcome::Imported << 5.0 << toneGain;
        QTest::newRow("digital silence keeps gain 1") << u"silence.wav"_qs << false << Outcome::Imported << 3.0 << 1.0;
        // Half the bytes of the 5 s MP3 decode to about 2.5 s.
        QTest::newRow("truncated mp3 keeps what is there") << u"truncated.mp3"_qs << false << Outcome::Imported << 2.5 << toneGain;
        QTest::newRow("61 s refused by its length") << u"long.ogg"_qs << false << Outcome::TooLong << 61.0 << 0.0;
        QTest::newRow("61 s wav refused by its length") << u"long.wav"_qs << false << Outcome::TooLong << 61.0 << 0.0;
        // The same 61 s file is accepted when keepFirstPart is set, and is cut to the limit.
        QTest::newRow("61 s cut to the first 60") << u"long.ogg"_qs << true << Outcome::Imported << 60.0 << toneGain;
        QTest::newRow("truncated m4a") << u"truncated.m4a"_qs << false << Outcome::NotAudio << 0.0 << 0.0;
        QTest::newRow("text named .mp3") << u"text.mp3"_qs << false << Outcome::NotAudio << 0.0 << 0.0;
        QTest::newRow("zero-length") << u"empty.mp3"_qs << false << Outcome::Empty << 0.0 << 0.0;
        QTest::newRow("missing") << u"missing.mp3"_qs << false << Outcome::Unreadable << 0.0 << 0.0;
        QTest::newRow("a folder") << u"folder.mp3"_qs << false << Outcome::Unreadable << 0.0 << 0.0;
    }

    void importsAsATake()
    {
        QFETCH(QString, file);
        QFETCH(bool, keepFirstPart);
        QFETCH(Outcome, outcome);
        QFETCH(double, seconds);
        QFETCH(double, gain);

        const QString source = in(file);
        // The hash taken before the import is compared afterwards, to show the importer never
        // writes to its source.
        const QByteArray before = hashOf(source);
        const auto req = request(source, keepFirstPart);
        // Never set, so the synchronous import runs to its end.
        std::atomic<bool> cancelled{false};
        QList<double> fractions;
        const AudioImporter::Result result = importAudioFile(req, cancelled, [&](double f) { fractions << f; });

        QCOMPARE(result.outcome, outcome);
        QCOMPARE(hashOf(source), before);
        // The destination exists only for Imported; every refusal removes or never creates it.
        QCOMPARE(QFile::exists(req.destination), outcome == Outcome::Imported);
        // Nothing half-written stays behind; only the finished file.
        QCOMPARE(leftovers(), outcome == Outcome::Imported ? QStringList{QFileInfo(req.destination).fileName()} : QStringList{});

        if (outcome == Outcome::TooLong) {
            QVERIFY(result.duration);
            // Durations are in microseconds. For 61 s the probed length must fall within 60.8 and
            // 61.2 s.
            QVERIFY2(std::abs(result.duration->count() / 1e6 - seconds) < 0.2, qPrintable(QString::number(result.duration->count())));
            // An empty fractions list shows the length was refused before any decoding began.
            QVERIFY(fractions.isEmpty()); // refused before decoding
        }
        if (outcome != Outcome::Imported)
            return;

        QVERIFY(result.duration);
        QVERIFY2(std::abs(result.duration->count() / 1e6 - seconds) < 0.15, qPrintable(QString::number(result.duration->count())));
        // Equal to 60 s in microseconds; a cut import may reach the limit but never pass it.
        QVERIFY(result.duration->count() <= 60'000'000);
        QVERIFY(!fractions.isEmpty());
        // The last fraction is exactly 1.0, and the sort check shows progress never goes
        // backwards.
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(std::is_sorted(fractions.cbegin(), fractions.cend()));
        // A level every 200 ms of the decoded sound, as for a take.
        QCOMPARE(result.levels.size(), qsizetype(result.duration->count() / 200'000));
        // Lossy codecs move the level by a fraction of a decibel.
        if (gain > 0)
            QVERIFY2(std::abs(RecordingService::computeGain(result.levels) / gain - 1) < 0.08,
                     qPrintable(QString::number(RecordingService::computeGain(result.levels))));

        const QJsonObject stream = probe(req.destination);
        QCOMPARE(stream[u"codec_name"_qs].toString(), u"aac"_qs);
        QCOMPARE(stream[u"profile"_qs].toString(), u"LC"_qs);
        QCOMPARE(stream[u"channels"_qs].toInt(), 1);
        QCOMPARE(stream[u"sample_rate"_qs].toString(), u"44100"_qs);
        // format_name is a comma-separated list of names, so only inclusion is checked.
        QVERIFY(stream[u"format"_qs].toObject()[u"format_name"_qs].toString().contains(u"mp4"_qs));
        const double probed = stream[u"duration"_qs].toString().toDouble();
        QVERIFY2(std::abs(probed - seconds) < 0.15, qPrintable(QString::number(probed)));
    }

    // The worker answers on the owner's thread; a cancel leaves no file behind.
    void runsOffTheCallersThreadAndCancels()
    {
        FfmpegAudioImporter importer;
        // Counts the progress signals the worker sends while it decodes.
        QSignalSpy progress(&importer, &AudioImporter::progress);

        std::optional<AudioImporter::Result> first;
        // A 61 s source cut to 60 s takes long enough to decode that the cancel and the
        // replacement below reach it while it runs.
        const auto done = request(in(u"long.ogg"_qs), true);
        importer.import(done, [&](const AudioImporter::Result &r) {
            // Checks that the callback runs on the application's thread, not the worker's.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            first = r;
        });
        // The callback must not have run inside import() itself.
        QVERIFY(!first); // never inside the call
        // Spins the event loop for up to 60 s until the callback has delivered its result.
        QTRY_VERIFY_WITH_TIMEOUT(first, 60000);
        QCOMPARE(first->outcome, Outcome::Imported);
        QVERIFY(progress.size() >= 2);
        // Called directly to empty "out" between the three parts of this test.
        cleanup();

        std::optional<AudioImporter::Result> cancelled;
        const auto stopped = request(in(u"long.ogg"_qs), true);
        importer.import(stopped, [&](const AudioImporter::Result &r) { cancelled = r; });
        // Cancelled right after starting, while the decode is still running.
        importer.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, 60000);
        QCOMPARE(cancelled->outcome, Outcome::Cancelled);
        // The cancelled import leaves no partial file behind.
        QCOMPARE(leftovers(), QStringList{});

        // A new import replaces the running one, which reports Cancelled.
        std::optional<AudioImporter::Result> replaced, replacing;
        const auto a = request(in(u"long.ogg"_qs), true);
        const auto b = request(in(u"tone.wav"_qs));
        importer.import(a, [&](const AudioImporter::Result &r) { replaced = r; });
        // Started while a's import still runs, so a must report Cancelled.
        importer.import(b, [&](const AudioImporter::Result &r) { replacing = r; });
        QTRY_VERIFY_WITH_TIMEOUT(replaced && replacing, 60000);
        QCOMPARE(replaced->outcome, Outcome::Cancelled);
        QCOMPARE(replacing->outcome, Outcome::Imported);
        // Only b's output remains; a's half-written file is gone.
        QCOMPARE(leftovers(), QStringList{QFileInfo(b.destination).fileName()});
        QFile::remove(b.destination);
    }
};

// Runs the tests under a QCoreApplication without a GUI; its thread is the one the callbacks must
// answer on.
QTEST_GUILESS_MAIN(TestAudioImport)

#include "tst_audio_import.moc"
