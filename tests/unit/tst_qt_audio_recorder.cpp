#include "audio/backend/aac_file_writer.h"
#include "audio/backend/qt_audio_recorder.h"
#include "audio/backend/pulse_input.h"
#include "audio/backend/take_capture.h"
#include "audio/recording_service.h"
#include "core/worker_thread.h"
#include "log_capture.h"

#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace vestrana;

// The desktop recorder on the real audio server (the test microphone plays a
// 1 kHz sine at half scale) and the AAC file it writes, read back by ffprobe.
class TestQtAudioRecorder : public QObject
{
    Q_OBJECT
private:
    struct Probe {
        QString codec, profile, container;
        int channels = 0, sampleRate = 0;
        qint64 bitRate = 0;
        double duration = 0;
    };

    static Probe probe(const QString &path)
    {
        QProcess p;
        p.start(u"ffprobe"_qs, {u"-v"_qs, u"error"_qs, u"-show_entries"_qs,
                                u"stream=codec_name,profile,channels,sample_rate,bit_rate:format=duration,format_name"_qs,
                                u"-of"_qs, u"json"_qs, path});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return {};
        const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        const QJsonObject stream = root[u"streams"_qs].toArray().first().toObject();
        const QJsonObject format = root[u"format"_qs].toObject();
        return {stream[u"codec_name"_qs].toString(), stream[u"profile"_qs].toString(),
                format[u"format_name"_qs].toString(), stream[u"channels"_qs].toInt(),
                stream[u"sample_rate"_qs].toString().toInt(), stream[u"bit_rate"_qs].toString().toLongLong(),
                format[u"duration"_qs].toString().toDouble()};
    }

    static bool pactl(const QStringList &args)
    {
        QProcess p;
        p.start(u"pactl"_qs, args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

// QSKIP returns from the test function itself, so this stays a macro.
#define REQUIRE_MICROPHONE()                                                                                  \
    if (QMediaDevices::audioInputs().isEmpty())                                                                \
        QSKIP("No audio input device (start the test services with scripts/test-env)");

    // Runs one recorder operation to completion.
    static QString run(std::function<void(AudioRecorder::Done)> operation)
    {
        std::optional<QString> result;
        operation([&](const QString &error) { result = error; });
        return QTest::qWaitFor([&] { return result.has_value(); }, 5000) ? *result : u"(no completion)"_qs;
    }

    using Stopped = std::pair<std::optional<AudioRecorder::Take>, QString>;
    static Stopped stop(AudioRecorder &recorder)
    {
        std::optional<Stopped> result;
        recorder.stop([&](const std::optional<AudioRecorder::Take> &take, const QString &error) {
            result = {take, error};
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
            return {std::nullopt, u"(no completion)"_qs};
        return *result;
    }

    // The lengths a recorder reports, as they reach this thread.
    struct Lengths {
        explicit Lengths(AudioRecorder &recorder)
        {
            QObject::connect(&recorder, &AudioRecorder::captured, &context, [this](std::chrono::microseconds length) {
                values.append(length);
                onThisThread &= QThread::currentThread() == context.thread();
            });
        }
        std::chrono::microseconds last() const { return values.isEmpty() ? std::chrono::microseconds{} : values.last(); }
        // Waits until the take holds this much sound (as the recorder counts it).
        bool reach(std::chrono::milliseconds length, int timeoutMs = 8000)
        {
            return QTest::qWaitFor([&] { return last() >= length; }, timeoutMs);
        }
        QObject context;
        QList<std::chrono::microseconds> values;
        bool onThisThread = true;
    };

    // While alive, files cannot grow past bytes (a few kilobytes unless
    // told): writes then fail with EFBIG as they do on a full disk.
    struct FileSizeLimit {
        explicit FileSizeLimit(rlim_t bytes = 4096)
        {
            m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_saved);
            rlimit small = m_saved;
            small.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_previousHandler);
        }
        rlimit m_saved;
        void (*m_previousHandler)(int);
    };

    static QList<double> levelsOf(const QSignalSpy &spy)
    {
        QList<double> values;
        for (const auto &args : spy)
            values.append(args.at(0).toDouble());
        return values;
    }

    static double mean(const QList<double> &values)
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.isEmpty() ? 0 : sum / values.size();
    }

    static const AudioRecorder::Config &config() { return RecordingService::recordingConfig; }

    QProcess m_carrier;

private slots:
    void initTestCase()
    {
        // The test microphone (a remapped monitor of a null sink) stalls for up
        // to two seconds whenever its first capture stream connects; a capture
        // kept running meanwhile lets each take start at once, as a real one does.
        if (QMediaDevices::audioInputs().isEmpty())
            return;
        // Its sound is dropped as it comes; the first of it says the stall is over.
        bool flowing = false;
        connect(&m_carrier, &QProcess::readyReadStandardOutput, this, [this, &flowing] {
            m_carrier.readAllStandardOutput();
            flowing = true;
        });
        m_carrier.start(u"parec"_qs, {u"--raw"_qs, u"-d"_qs, u"@DEFAULT_SOURCE@"_qs});
        if (m_carrier.waitForStarted(5000))
            QTRY_VERIFY_WITH_TIMEOUT(flowing, 5000);
        disconnect(&m_carrier, &QProcess::readyReadStandardOutput, this, nullptr);
        connect(&m_carrier, &QProcess::readyReadStandardOutput, this, [this] { m_carrier.readAllStandardOutput(); });
    }

    void cleanupTestCase()
    {
        if (m_carrier.state() != QProcess::NotRunning) {
            m_carrier.terminate();
            m_carrier.waitForFinished(5000);
        }
    }

    void writerEncodesTheFixedFormat()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sine.m4a"_qs);
        AacFileWriter writer;
        QCOMPARE(writer.open(path, 44100, 1, 128000), QString());
        // 3 s of a 1 kHz sine, fed in uneven pieces as a device would.
        std::vector<qint16> samples(3 * 44100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = qint16(16384 * std::sin(2 * M_PI * 1000 * double(i) / 44100));
        for (size_t at = 0; at < samples.size(); at += 2205)
            QCOMPARE(writer.write(samples.data() + at, qsizetype(std::min<size_t>(2205, samples.size() - at))), QString());
        QCOMPARE(writer.finish(), QString());

        const Probe p = probe(path);
        QCOMPARE(p.codec, u"aac"_qs);
        QCOMPARE(p.profile, u"LC"_qs);
        QVERIFY2(p.container.contains(u"m4a"_qs), qPrintable(p.container));
        QCOMPARE(p.channels, 1);
        QCOMPARE(p.sampleRate, 44100);
        QVERIFY2(std::abs(p.duration - 3.0) < 0.001, qPrintable(QString::number(p.duration)));
        QVERIFY2(std::abs(p.bitRate - 128000) < 128000 * 0.1, qPrintable(QString::number(p.bitRate)));
    }

    void writerReportsAFailedWrite()
    {
        // A file-size limit makes writes fail the way a full disk does.
        QTemporaryDir dir;
        AacFileWriter writer;
        QCOMPARE(writer.open(dir.filePath(u"big.m4a"_qs), 44100, 1, 128000), QString());
        std::optional<FileSizeLimit> limit(std::in_place);
        std::vector<qint16> noise(44100);
        for (auto &s : noise)
            s = qint16(std::rand() % 30000 - 15000);
        QString error;
        for (int second = 0; second < 10 && error.isEmpty(); ++second)
            error = writer.write(noise.data(), qsizetype(noise.size()));
        if (error.isEmpty())
            error = writer.finish();
        limit.reset();
        QVERIFY2(error.startsWith(u"Cannot write to the file: "_qs) || error.startsWith(u"Cannot finish the file"_qs)
                     || error.startsWith(u"Cannot close the file"_qs),
                 qPrintable(error));
    }

    void permissionFollowsTheInputDevices()
    {
        QtAudioRecorder recorder;
        std::optional<bool> granted;
        recorder.hasPermission([&](bool g) { granted = g; });
        QVERIFY(!granted); // never inside the call
        QTRY_VERIFY(granted.has_value());
        QCOMPARE(*granted, !QMediaDevices::audioInputs().isEmpty());
    }

    // Three seconds of the test microphone, of which the GUI thread sleeps
    // through two: capture runs on its own thread, so none of it is lost, and
    // the length the recorder reports is the file's, not the GUI's.
    void threeSecondTakeUnderABlockedGuiThread()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        const QString path = dir.filePath(u".recording_1.part.m4a"_qs);
        QtAudioRecorder recorder;
        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        Lengths lengths(recorder);
        bool everyLevelOnThisThread = true;
        connect(&recorder, &AudioRecorder::levelSampled, this,
                [&] { everyLevelOnThisThread &= QThread::currentThread() == thread(); }, Qt::DirectConnection);
        QCOMPARE(run([&](auto done) { recorder.start(config(), path, done); }), QString());
        QCOMPARE(recorder.state(), AudioRecorder::State::Recording);
        QVERIFY(lengths.reach(std::chrono::milliseconds(500)));
        QThread::msleep(2000); // the GUI thread is busy: capture goes on without it
        QVERIFY(lengths.reach(std::chrono::milliseconds(3000)));
        const auto [stopped, error] = stop(recorder);
        QCOMPARE(error, QString());
        QCOMPARE(stopped->path, path);
        QVERIFY(everyLevelOnThisThread && lengths.onThisThread);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u".recording_1.part.m4a"_qs});

        const double seconds = std::chrono::duration<double>(stopped->duration).count();
        QVERIFY2(seconds >= 3.0 && seconds <= 3.2, qPrintable(QString::number(seconds)));
        const Probe p = probe(path);
        QCOMPARE(p.codec, u"aac"_qs);
        QCOMPARE(p.profile, u"LC"_qs);
        QCOMPARE(p.channels, 1);
        QCOMPARE(p.sampleRate, 44100);
        QVERIFY2(std::abs(p.bitRate - 128000) < 128000 * 0.1, qPrintable(QString::number(p.bitRate)));
        // The length reported is the file's, to the frame the container can tell.
        QVERIFY2(std::abs(p.duration - seconds) < 0.005, qPrintable(QString::number(p.duration - seconds)));
        // Reported in order, at least every 100 ms of sound, even while the GUI thread slept.
        QVERIFY(std::is_sorted(lengths.values.cbegin(), lengths.values.cend()));
        QVERIFY(lengths.values.last() <= stopped->duration);
        for (qsizetype i = 1; i < lengths.values.size(); ++i)
            QVERIFY2(lengths.values[i] - lengths.values[i - 1] <= std::chrono::milliseconds(200),
                     qPrintable(QString::number((lengths.values[i] - lengths.values[i - 1]).count())));

        // One level for every whole 200 ms in the file.
        const QList<double> values = levelsOf(levels);
        QCOMPARE(values.size(), qsizetype(stopped->duration / std::chrono::milliseconds(200)));
        // The half-scale sine reads -9.03 dBFS; the first block may hold the device's start-up.
        const QList<double> steady = values.mid(1);
        QVERIFY2(std::abs(mean(steady) + 9.03) < 0.5, qPrintable(QString::number(mean(steady))));
    }

    void pauseLeavesNoGapAndNoPausedSound()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        const QString path = dir.filePath(u"recording_2.m4a"_qs);
        QtAudioRecorder recorder;
        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        Lengths lengths(recorder);
        QCOMPARE(run([&](auto done) { recorder.start(config(), path, done); }), QString());
        QVERIFY(lengths.reach(std::chrono::milliseconds(1000)));
        QCOMPARE(run([&](auto done) { recorder.pause(done); }), QString());
        const qsizetype levelsAtPause = levels.size();
        const auto lengthAtPause = lengths.last();
        QTest::qWait(1000); // proves nothing arrives while paused: a short bound
        QCOMPARE(levels.size(), levelsAtPause); // no samples while paused
        QCOMPARE(lengths.last(), lengthAtPause);
        QCOMPARE(run([&](auto done) { recorder.resume(done); }), QString());
        QVERIFY(lengths.reach(std::chrono::milliseconds(2000)));
        const auto [stopped, error] = stop(recorder);
        QCOMPARE(stopped->path, path);
        const double seconds = std::chrono::duration<double>(stopped->duration).count();
        QVERIFY2(seconds >= 2.0 && seconds <= 2.2, qPrintable(QString::number(seconds)));
        const double duration = probe(path).duration;
        QVERIFY2(std::abs(duration - seconds) < 0.005, qPrintable(QString::number(duration - seconds)));
    }

    // The recorder ends a take at its limit by itself, whatever the GUI thread
    // does meanwhile: it pauses the take and says so, and the file holds
    // exactly the limit.
    void limitPausesTheTakeByItself()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        const QString path = dir.filePath(u"recording_6.m4a"_qs);
        QtAudioRecorder recorder;
        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        QSignalSpy limit(&recorder, &AudioRecorder::limitReached);
        Lengths lengths(recorder);
        AudioRecorder::Config shortTakes = config();
        shortTakes.maxDuration = std::chrono::milliseconds(1500);
        QCOMPARE(run([&](auto done) { recorder.start(shortTakes, path, done); }), QString());
        QThread::msleep(2500); // the GUI thread misses the limit
        QVERIFY(limit.wait(5000) || limit.size() == 1);
        QCOMPARE(limit.size(), 1);
        QCOMPARE(recorder.state(), AudioRecorder::State::Paused);
        QCOMPARE(lengths.last(), std::chrono::milliseconds(1500)); // reported before the limit
        QCOMPARE(run([&](auto done) { recorder.resume(done); }), u"The take is at its limit"_qs);
        QCOMPARE(run([&](auto done) { recorder.pause(done); }), QString()); // already paused
        const auto [stopped, error] = stop(recorder);
        QCOMPARE(error, QString());
        QCOMPARE(stopped->duration, std::chrono::milliseconds(1500));
        QCOMPARE(levels.size(), 7);
        const double duration = probe(path).duration;
        QVERIFY2(std::abs(duration - 1.5) < 0.005, qPrintable(QString::number(duration)));
    }

    // The audio input belongs to its take, on the capture's thread: a stop,
    // a lost take and the end of the capture leave none behind.
    void audioSourceGoesWithItsTake()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        QThread thread;
        auto *capture = new TakeCapture;
        capture->moveToThread(&thread);
        thread.start();
        // Runs job on the capture's thread and waits for it, by the house's
        // handoff both ways, so that ThreadSanitizer sees them.
        char there = 0;
        char back = 0;
        auto blocking = [&](const auto &job) { thread_handoff::run_blocking(capture, &there, &back, job); };
        // A failed check returns early: the capture and its thread still go.
        auto end = qScopeGuard([&] {
            if (capture)
                blocking([&] { delete capture; });
            thread.quit();
            thread.wait();
        });
        auto onThread = [&](auto work) {
            decltype(work()) result{};
            blocking([&] { result = work(); });
            return result;
        };
        auto sources = [&] { return onThread([&] { return int(capture->findChildren<PulseInput *>().size()); }); };
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto start = [&](const QString &name) {
            return onThread([&] { return capture->start(device, format, 128000, std::chrono::seconds(60), dir.filePath(name)); });
        };

        QCOMPARE(start(u"a.m4a"_qs), QString());
        QCOMPARE(sources(), 1);
        QCOMPARE(onThread([&] { return capture->stop().second; }), QString());
        QCOMPARE(sources(), 0);

        // Lost while it delivers sound: gone with its take.
        bool failed = false;
        connect(capture, &TakeCapture::failed, this, [&] { failed = true; }); // queued to this thread
        QCOMPARE(start(u"b.m4a"_qs), QString());
        std::optional<FileSizeLimit> limit(std::in_place);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Recording failed: Cannot write to the file: "_qs));
        const bool ended = QTest::qWaitFor([&] { return failed; }, 8000);
        limit.reset();
        QVERIFY(ended);
        // Deleting an audio source runs the thread's events, so a count taken
        // then may still see it.
        QTRY_COMPARE(sources(), 0);

        // A take still running when the capture ends takes its input with it, on its thread.
        QCOMPARE(start(u"c.m4a"_qs), QString());
        QCOMPARE(sources(), 1);
        blocking([&] { delete capture; });
        capture = nullptr;
        thread.quit();
        QVERIFY(thread.wait(5000));
        QVERIFY(QDir(dir.path()).entryList({u"*.m4a"_qs}, QDir::Files | QDir::Hidden) == QStringList{u"a.m4a"_qs});
    }

    // The take's stream says in the mixer whose it is and what it does; a
    // call (a playback stream with the phone role) pauses the take by itself,
    // and the take waits for the user.
    void callPausesTheTakeAndTheStreamSaysWhatItIs()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        QtAudioRecorder recorder;
        QSignalSpy interrupted(&recorder, &AudioRecorder::interrupted);
        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        Lengths lengths(recorder);
        QCOMPARE(run([&](auto done) { recorder.start(config(), dir.filePath(u"recording_7.m4a"_qs), done); }),
                 QString());
        QVERIFY(lengths.reach(std::chrono::milliseconds(500)));

        // pactl's JSON output cannot carry non-ASCII text: its plain listing is read.
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        list.setProcessEnvironment(env);
        list.start(u"pactl"_qs, {u"list"_qs, u"source-outputs"_qs});
        QVERIFY(list.waitForFinished(5000) && list.exitCode() == 0);
        QHash<QString, QString> ours;
        const QRegularExpression property(u"^\\s+([\\w.-]+) = \"(.*)\"$"_qs);
        for (const QString &block : QString::fromUtf8(list.readAllStandardOutput()).split(u"Source Output #"_qs)) {
            QHash<QString, QString> props;
            for (const QString &line : block.split(u'\n')) {
                if (const QRegularExpressionMatch m = property.match(line); m.hasMatch())
                    props.insert(m.captured(1), m.captured(2));
            }
            if (props.value(u"application.process.id"_qs).toLongLong() == QCoreApplication::applicationPid())
                ours = props;
        }
        QCOMPARE(ours.value(u"application.name"_qs), u"Vestrana"_qs);
        QCOMPARE(ours.value(u"application.id"_qs), u"ro.vestrana.Vestrana"_qs);
        QCOMPARE(ours.value(u"application.icon_name"_qs), u"ro.vestrana.Vestrana"_qs);
        QCOMPARE(ours.value(u"media.role"_qs), u"production"_qs);
        QCOMPARE(ours.value(u"media.name"_qs), u"Înregistrare"_qs);

        // Another app's music does not pause the take; a call does.
        QProcess music;
        music.setStandardInputFile(u"/dev/zero"_qs);
        music.start(u"pacat"_qs, {u"--playback"_qs, u"--raw"_qs, u"--property=media.role=music"_qs});
        QVERIFY(music.waitForStarted(5000));
        auto stopMusic = qScopeGuard([&] { music.kill(); music.waitForFinished(5000); });
        QTest::qWait(700); // proves no interruption arrives: a short bound
        QCOMPARE(interrupted.size(), 0);
        QCOMPARE(recorder.state(), AudioRecorder::State::Recording);

        QProcess call;
        call.setStandardInputFile(u"/dev/zero"_qs);
        call.start(u"pacat"_qs, {u"--playback"_qs, u"--raw"_qs, u"--property=media.role=phone"_qs});
        QVERIFY(call.waitForStarted(5000));
        auto hangUp = qScopeGuard([&] { call.kill(); call.waitForFinished(5000); });
        QVERIFY(interrupted.wait(5000));
        QCOMPARE(recorder.state(), AudioRecorder::State::Paused);
        const auto atCall = lengths.last();
        const qsizetype levelsAtCall = levels.size();
        QTest::qWait(1000); // what must not come: nothing to wait for
        QCOMPARE(lengths.last(), atCall);
        QCOMPARE(levels.size(), levelsAtCall);
        QCOMPARE(recorder.state(), AudioRecorder::State::Paused);

        QCOMPARE(run([&](auto done) { recorder.resume(done); }), QString());
        QVERIFY(lengths.reach(std::chrono::duration_cast<std::chrono::milliseconds>(atCall) + std::chrono::milliseconds(500)));
        const auto [stopped, error] = stop(recorder);
        QCOMPARE(error, QString());
        QCOMPARE(interrupted.size(), 1);
    }

    void mutedMicrophoneGivesUnityGain()
    {
        REQUIRE_MICROPHONE()
        if (!pactl({u"set-source-mute"_qs, u"@DEFAULT_SOURCE@"_qs, u"1"_qs}))
            QSKIP("The audio server cannot mute its default source (pactl failed)");
        auto unmute = qScopeGuard([] { pactl({u"set-source-mute"_qs, u"@DEFAULT_SOURCE@"_qs, u"0"_qs}); });
        QTemporaryDir dir;
        QtAudioRecorder recorder;
        QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
        Lengths lengths(recorder);
        QCOMPARE(run([&](auto done) { recorder.start(config(), dir.filePath(u"recording_3.m4a"_qs), done); }),
                 QString());
        QVERIFY(lengths.reach(std::chrono::milliseconds(1500)));
        QVERIFY(stop(recorder).first);
        const QList<double> values = levelsOf(levels);
        QVERIFY(values.size() >= 6);
        for (double v : values)
            QVERIFY2(v <= -50, qPrintable(QString::number(v)));
        QCOMPARE(RecordingService::computeGain(values), 1.0);
    }

    // A take records from the chosen input, and from the default one when the
    // chosen input is not there (a microphone unplugged since it was chosen).
    void chosenInputIsRecorded()
    {
        REQUIRE_MICROPHONE()
        QProcess load;
        load.start(u"pactl"_qs, {u"load-module"_qs, u"module-null-source"_qs, u"source_name=vestrana_silent_mic"_qs});
        if (!load.waitForFinished(5000) || load.exitCode() != 0)
            QSKIP("The audio server cannot add a second input (pactl failed)");
        const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
        // Qt hears of the removal on its audio thread; the test waits for it, so
        // the news is not still travelling while the process tears Qt down.
        auto unload = qScopeGuard([module] {
            pactl({u"unload-module"_qs, module});
            (void)QTest::qWaitFor([] {
                const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
                return std::none_of(inputs.cbegin(), inputs.cend(),
                                    [](const QAudioDevice &d) { return d.id() == "vestrana_silent_mic"; });
            }, 5000);
        });

        QtAudioRecorder recorder;
        const auto listed = [&] {
            std::optional<QList<AudioRecorder::InputDevice>> devices;
            recorder.inputDevices([&](const QList<AudioRecorder::InputDevice> &d) { devices = d; });
            (void)QTest::qWaitFor([&] { return devices.has_value(); }, 5000);
            QByteArrayList ids;
            for (const auto &d : devices.value_or(QList<AudioRecorder::InputDevice>{}))
                ids.append(d.id);
            return ids;
        };
        // Qt's list follows the audio server within a moment.
        QTRY_VERIFY_WITH_TIMEOUT(listed().contains("vestrana_silent_mic"), 5000);
        QVERIFY(listed().contains("vestrana_mic"));

        struct Case {
            QByteArray input;
            bool silent;
            int warnings;
        };
        for (const Case &c : {Case{"vestrana_silent_mic", true, 0}, Case{"vestrana_unplugged", false, 1},
                              Case{"vestrana_mic", false, 0}}) {
            QTemporaryDir dir;
            AudioRecorder::Config chosen = config();
            chosen.inputDevice = c.input;
            test::LogCapture log;
            QSignalSpy levels(&recorder, &AudioRecorder::levelSampled);
            Lengths lengths(recorder);
            QCOMPARE(run([&](auto done) { recorder.start(chosen, dir.filePath(u"recording_4.m4a"_qs), done); }),
                     QString());
            QVERIFY(lengths.reach(std::chrono::milliseconds(1500)));
            QVERIFY(stop(recorder).first);
            QCOMPARE(log.lines(u"QtAudioRecorder"_qs).size(), c.warnings);
            const QList<double> values = levelsOf(levels);
            QVERIFY2(values.size() >= 4, c.input.constData());
            if (c.silent) {
                for (double v : values)
                    QVERIFY2(v <= -50, qPrintable(QString::number(v)));
            } else {
                QVERIFY2(std::abs(mean(values.mid(1)) + 9.03) < 1.0, qPrintable(QString::number(mean(values.mid(1)))));
            }
        }
    }

    // The take fails on its own mid-way: the recorder reports it, keeps
    // nothing of it and goes idle.
    void writeFailureEndsTheTake()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        const QString path = dir.filePath(u"recording_4.m4a"_qs);
        QtAudioRecorder recorder;
        QSignalSpy failed(&recorder, &AudioRecorder::failed);
        QCOMPARE(run([&](auto done) { recorder.start(config(), path, done); }), QString());
        std::optional<FileSizeLimit> limit(std::in_place);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Recording failed: Cannot write to the file: "_qs));
        const bool ended = QTest::qWaitFor([&] { return !failed.isEmpty(); }, 8000);
        limit.reset();
        QVERIFY(ended);
        QCOMPARE(recorder.state(), AudioRecorder::State::Idle);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // nothing half-written left
        const auto [stopped, error] = stop(recorder);
        QCOMPARE(stopped, std::nullopt);
        QCOMPARE(error, failed.first().at(0).toString());
        QCOMPARE(stop(recorder).second, u"No recording to stop"_qs); // reported once
    }

    // A stop whose file cannot be finished (the disk fills as the index is
    // written) loses the take instead of leaving a truncated file.
    void failedFinishLosesTheTake()
    {
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        const QString path = dir.filePath(u".recording_5.part.m4a"_qs);
        QtAudioRecorder recorder;
        Lengths lengths(recorder);
        QCOMPARE(run([&](auto done) { recorder.start(config(), path, done); }), QString());
        QVERIFY(lengths.reach(std::chrono::milliseconds(1000)));
        QCOMPARE(run([&](auto done) { recorder.pause(done); }), QString()); // nothing more is written
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size > 0);
        std::optional<FileSizeLimit> limit(std::in_place, rlim_t(size));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to finish recording: "_qs));
        const auto [stopped, error] = stop(recorder);
        limit.reset();
        QCOMPARE(stopped, std::nullopt);
        QVERIFY2(error.startsWith(u"Cannot write to the file: "_qs) || error.startsWith(u"Cannot finish the file"_qs)
                     || error.startsWith(u"Cannot close the file"_qs),
                 qPrintable(error));
        QCOMPARE(recorder.state(), AudioRecorder::State::Idle);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(stop(recorder).second, u"No recording to stop"_qs);
    }

    void operationsOutOfTurnFail()
    {
        QtAudioRecorder recorder;
        QCOMPARE(run([&](auto done) { recorder.pause(done); }), u"No recording to pause"_qs);
        QCOMPARE(run([&](auto done) { recorder.resume(done); }), u"No recording to resume"_qs);
        QCOMPARE(stop(recorder), (Stopped{std::nullopt, u"No recording to stop"_qs}));
        REQUIRE_MICROPHONE()
        QTemporaryDir dir;
        QCOMPARE(run([&](auto done) { recorder.start(config(), dir.filePath(u"a.m4a"_qs), done); }), QString());
        QCOMPARE(run([&](auto done) { recorder.start(config(), dir.filePath(u"b.m4a"_qs), done); }),
                 u"A recording is already running"_qs);
        QCOMPARE(stop(recorder).first->path, dir.filePath(u"a.m4a"_qs));
        QCOMPARE(run([&](auto done) { recorder.start(config(), dir.filePath(u"missing/c.m4a"_qs), done); }),
                 u"Cannot create the file: No such file or directory"_qs);
        QCOMPARE(recorder.state(), AudioRecorder::State::Idle);
    }
};

QTEST_GUILESS_MAIN(TestQtAudioRecorder)
#include "tst_qt_audio_recorder.moc"
