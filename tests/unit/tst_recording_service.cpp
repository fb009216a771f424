/*
 * Tests the recording service against a scripted fake recorder inside a temporary documents
 * folder. It covers the loudness gain computed from level readings and the creation of the
 * recordings folder and file paths. It also covers the guards on deleting files, the clean-up of
 * unfinished takes, and the start, pause, resume, stop and cancel calls with their logging and
 * errors. Finally it checks the mapping between a take's hidden part file and its final name.
 * Asynchronous calls report through callbacks, so waitForError turns each into a plain string,
 * empty on success. Log output is captured per category and compared line by line.
 */
#include "audio/recording_service.h"
#include "fake_audio_recorder.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using namespace vestrana;

// The recording service over a scripted recorder, in a private documents folder.
class TestRecordingService : public QObject
{
    Q_OBJECT
private:
    // Fields initialise in declaration order: the documents folder exists before the service's
    // lambda can be called, and recorder is allocated before service takes ownership of it. The
    // raw recorder pointer is only usable for scripting while the service still owns the object.
    struct Fixture {
        QTemporaryDir documents;
        test::FakeAudioRecorder *recorder = new test::FakeAudioRecorder;
        RecordingService service{std::unique_ptr<AudioRecorder>(recorder), [this] { return documents.path(); }};

        QString folder() const { return documents.path() + u"/recordings"_qs; }
        // Creates an empty file or aborts the whole run with qFatal, since the checks that follow
        // depend on the files being there.
        QString touch(const QString &path) const
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(path));
            return path;
        }
    };

    // Returns the error handed to the completion callback, which is empty on success. If the
    // callback has not run within one second, it returns a marker text instead, so the following
    // QCOMPARE fails visibly rather than matching an empty string.
    template<typename F>
    static QString waitForError(F start)
    {
        bool done = false;
        QString result;
        start([&](const QString &error) { result = error, done = true; });
        if (!QTest::qWaitFor([&] { return done; }, 1000))
            return u"(no completion)"_qs;
        return result;
    }

private slots:
    // The rows expect non-finite values and values at or below -50 to be dropped first, and a gain
    // of 1 when fewer than three values remain. Otherwise they expect 10^((-16 - mean)/20),
    // clamped to the range 0.5 to 3.
    void computeGain_data()
    {
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<double>("gain");

        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("empty") << QList<double>{} << 1.0;
        // Two values are under the count of three, so the gain is 1 here, while the same -3 three
        // times clamps to 0.5 below.
        QTest::newRow("two loud values") << QList<double>{-3, -3} << 1.0;
        QTest::newRow("all at the silence bound") << QList<double>{-50, -50, -50, -50} << 1.0;
        QTest::newRow("all below the bound") << QList<double>{-60, -80, -160} << 1.0;
        // Worked row: a mean of -20 is 4 dB below -16, giving 10^(4/20) = 1.5849.
        QTest::newRow("mean -20") << QList<double>{-20, -20, -20} << 1.5848931924611136;
        QTest::newRow("silence dropped") << QList<double>{-20, -80, -20, -20} << 1.5848931924611136;
        // Dropping inf, nan and -inf leaves only two -20 values, so the result is 1.0. The next
        // row keeps three and gets 1.5849.
        QTest::newRow("non-finite dropped before counting") << QList<double>{-20, inf, nan, -inf, -20} << 1.0;
        QTest::newRow("non-finite dropped, three left") << QList<double>{-20, nan, -20, inf, -20} << 1.5848931924611136;
        QTest::newRow("mean -16") << QList<double>{-14, -16, -18} << 1.0;
        QTest::newRow("mean -12") << QList<double>{-12, -12, -12} << std::pow(10.0, -0.2);
        QTest::newRow("mean -10") << QList<double>{-10, -10, -10} << std::pow(10.0, -0.3);
        // -25.54 gives 10^(9.54/20), about 2.9992, just under the upper clamp. A mean of -30 would
        // give 10^0.7, about 5.01, and is clamped to 3.
        QTest::newRow("mean -25.54") << QList<double>{-25.54, -25.54, -25.54} << std::pow(10.0, 9.54 / 20);
        QTest::newRow("mean -30 clamps to 3") << QList<double>{-30, -30, -30} << 3.0;
        QTest::newRow("-40 clamps to 3") << QList<double>{-40, -40, -40} << 3.0;
        // -5 gives 10^(-0.55), about 0.28, which is raised to 0.5.
        QTest::newRow("-5 clamps to 0.5") << QList<double>{-5, -5, -5} << 0.5;
        QTest::newRow("-3 clamps to 0.5") << QList<double>{-3, -3, -3} << 0.5;
    }

    void computeGain()
    {
        QFETCH(QList<double>, levels);
        QFETCH(double, gain);
        QCOMPARE(RecordingService::computeGain(levels), gain);
    }

    // Each mean is passed as three equal levels. The tolerance of 0.00005 is half a unit in the
    // fourth decimal, so the stored values are the gains rounded to four places.
    void workedValuesToFourPlaces()
    {
        for (const auto &[mean, stored] : {std::pair{-30.0, 3.0}, {-25.54, 2.9992}, {-20.0, 1.5849}, {-16.0, 1.0},
                                           {-12.0, 0.6310}, {-10.0, 0.5012}, {-5.0, 0.5}}) {
            const double gain = RecordingService::computeGain({mean, mean, mean});
            QVERIFY2(std::abs(gain - stored) < 0.00005, qPrintable(QString::number(mean)));
        }
    }

    void generateFilePathCreatesTheFolder()
    {
        Fixture f;
        QVERIFY(!QFileInfo::exists(f.folder()));
        // The folder is made on demand, and the id becomes the file name with an .m4a extension.
        QCOMPARE(f.service.generateFilePath(u"recording_5"_qs), f.folder() + u"/recording_5.m4a"_qs);
        QVERIFY(QFileInfo(f.folder()).isDir());
    }

    void generateFilePathFailures()
    {
        QString error;
        RecordingService noDocuments(std::make_unique<test::FakeAudioRecorder>(), [] { return QString(); });
        // Failure is reported through a nullopt result and the optional error out-parameter.
        QCOMPARE(noDocuments.generateFilePath(u"recording_5"_qs, &error), std::nullopt);
        QCOMPARE(error, u"No documents folder"_qs);

        Fixture f;
        f.touch(f.folder()); // a file where the folder should be
        QCOMPARE(f.service.generateFilePath(u"recording_5"_qs, &error), std::nullopt);
        QCOMPARE(error, u"Cannot create "_qs + f.folder());
    }

    // deleteFile sets up settings.json beside the recordings folder, a file directly inside the
    // folder and another in its sub folder. It also adds a symlink link.m4a pointing at
    // settings.json and a symlink up pointing back at the documents folder. Each row names one
    // target and the single file it should remove, if any.
    void deleteFile_data()
    {
        QTest::addColumn<QString>("target");  // relative to the documents folder
        QTest::addColumn<QString>("deletes"); // the file expected gone, or empty
        QTest::addColumn<QString>("log");

        // The expected log lines hold %1 for the temporary documents path, filled in by the test.
        QTest::newRow("a recording") << u"recordings/recording_1.m4a"_qs << u"recordings/recording_1.m4a"_qs
                                     << u"Deleted recording file: %1/recordings/recording_1.m4a"_qs;
        // A file that does not exist is neither deleted nor logged.
        QTest::newRow("missing: no log") << u"recordings/recording_9.m4a"_qs << QString() << QString();
        QTest::newRow("outside the folder") << u"settings.json"_qs << QString()
                                            << u"Refused to delete recording file: %1/settings.json is outside the recordings folder"_qs;
        // A path containing ".." is refused before anything is resolved. Links and folders inside
        // are refused as not regular files. Anything not directly in the recordings folder is
        // refused as outside, including a path that leads out through the up link.
        QTest::newRow("climbing out with ..")
            << u"recordings/../settings.json"_qs << QString()
            << u"Refused to delete recording file: %1/recordings/../settings.json is not an absolute path without \"..\""_qs;
        QTest::newRow("symlink inside pointing out")
            << u"recordings/link.m4a"_qs << QString()
            << u"Refused to delete recording file: %1/recordings/link.m4a is not a regular file"_qs;
        QTest::newRow("a folder inside") << u"recordings/sub"_qs << QString()
                                         << u"Refused to delete recording file: %1/recordings/sub is not a regular file"_qs;
        QTest::newRow("deeper inside") << u"recordings/sub/recording_2.m4a"_qs << QString()
                                       << u"Refused to delete recording file: %1/recordings/sub/recording_2.m4a is outside the recordings folder"_qs;
        QTest::newRow("through a symlinked folder that leads out")
            << u"recordings/up/settings.json"_qs << QString()
            << u"Refused to delete recording file: %1/recordings/up/settings.json is outside the recordings folder"_qs;
    }

    void deleteFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, deletes);
        QFETCH(QString, log);

        Fixture f;
        const QString root = f.documents.path();
        QVERIFY(QDir().mkpath(f.folder() + u"/sub"_qs));
        const QStringList files{u"settings.json"_qs, u"recordings/recording_1.m4a"_qs,
                                u"recordings/sub/recording_2.m4a"_qs};
        for (const QString &file : files)
            f.touch(root + u'/' + file);
        QVERIFY(QFile::link(root + u"/settings.json"_qs, f.folder() + u"/link.m4a"_qs));
        QVERIFY(QFile::link(root, f.folder() + u"/up"_qs));

        test::LogCapture logs;
        f.service.deleteFile(root + u'/' + target);
        // Only lines in the RecordingService category are compared. A row with an empty log
        // expects none at all.
        QCOMPARE(logs.lines(u"RecordingService"_qs), log.isEmpty() ? QStringList() : QStringList{log.arg(root)});
        for (const QString &file : files)
            QCOMPARE(QFileInfo::exists(root + u'/' + file), file != deletes);
        // The link itself survives every row, including the one that targets it.
        QVERIFY(QFileInfo(f.folder() + u"/link.m4a"_qs).isSymLink());
    }

    void removeLeftoverTakesDeletesOnlyPartFilesInTheFolder()
    {
        Fixture f;
        const QString root = f.documents.path();
        // No recordings folder yet: nothing to do, and none is made.
        RecordingService::removeLeftoverTakes(root);
        QVERIFY(!QFileInfo::exists(f.folder()));

        QVERIFY(QDir().mkpath(f.folder() + u"/sub"_qs));
        // A directory named like a take must be left alone; only regular files are removed.
        QVERIFY(QDir().mkpath(f.folder() + u"/.recording_7.part.m4a"_qs));
        const QStringList removed{u"recordings/.recording_1.part.m4a"_qs, u"recordings/.recording_2.part.m4a"_qs};
        const QStringList kept{
            u"recordings/recording_3.m4a"_qs,            // a finished recording
            u"recordings/.recording_4.m4a"_qs,           // hidden, but not a part file
            u"recordings/recording_5.part.m4a"_qs,       // not hidden
            u"recordings/.other_6.part.m4a"_qs,          // not a take
            u"recordings/sub/.recording_8.part.m4a"_qs,  // not directly inside
            u".recording_9.part.m4a"_qs,                 // outside the folder
        };
        for (const QString &file : removed + kept)
            f.touch(root + u'/' + file);
        // A symlink named like a take, pointing at a take-named file outside the folder, is kept
        // as a link, and its target survives too.
        QVERIFY(QFile::link(root + u"/.recording_9.part.m4a"_qs, f.folder() + u"/.recording_10.part.m4a"_qs));

        test::LogCapture logs;
        RecordingService::removeLeftoverTakes(root);
        // One log line is written per removed file, expected in the order of the file names.
        QCOMPARE(logs.lines(u"RecordingService"_qs),
                 (QStringList{u"Removed an unfinished take: "_qs + root + u'/' + removed[0],
                              u"Removed an unfinished take: "_qs + root + u'/' + removed[1]}));
        for (const QString &file : removed)
            QVERIFY2(!QFileInfo::exists(root + u'/' + file), qPrintable(file));
        for (const QString &file : kept)
            QVERIFY2(QFileInfo::exists(root + u'/' + file), qPrintable(file));
        QVERIFY(QFileInfo(f.folder() + u"/.recording_10.part.m4a"_qs).isSymLink());
        QVERIFY(QFileInfo(f.folder() + u"/.recording_7.part.m4a"_qs).isDir());
    }

    void startPassesTheConfigurationAndLogs()
    {
        Fixture f;
        // generateFilePath also makes the folder the recorder will write into.
        const QString path = *f.service.generateFilePath(u"recording_7"_qs);
        test::LogCapture logs;
        QCOMPARE(waitForError([&](auto done) { f.service.startRecording(path, done); }), QString());
        // The recorder sees exactly one call: start with the given path.
        QCOMPARE(f.recorder->calls, QStringList{u"start "_qs + path});
        const AudioRecorder::Config config = *f.recorder->lastConfig;
        QCOMPARE(config.bitRate, 128000);
        QCOMPARE(config.sampleRate, 44100);
        QCOMPARE(config.numChannels, 1);
        // Auto gain and noise suppression are on, and echo cancellation is off.
        QVERIFY(config.autoGain && !config.echoCancel && config.noiseSuppress);
        QCOMPARE(config.maxDuration, std::chrono::seconds(60));

        QSignalSpy samples(&f.service, &RecordingService::amplitudeSampled);
        // Amplitude samples from the recorder are re-emitted unchanged by the service.
        f.recorder->sample(-12.5);
        QCOMPARE(samples.size(), 1);
        QCOMPARE(samples.at(0).at(0).toDouble(), -12.5);
        QSignalSpy captured(&f.service, &RecordingService::captured);
        f.recorder->capture(std::chrono::milliseconds(250));
        QCOMPARE(captured.size(), 2);
        // A 250 ms capture from the fake is expected to produce two captured signals, the last at
        // 200 ms, while the stop below reports the full 250 ms.
        QCOMPARE(captured.last().at(0).value<std::chrono::microseconds>(), std::chrono::milliseconds(200));

        QCOMPARE(waitForError([&](auto done) { f.service.pauseRecording(done); }), QString());
        QCOMPARE(waitForError([&](auto done) { f.service.resumeRecording(done); }), QString());
        std::optional<AudioRecorder::Take> stopped;
        QCOMPARE(waitForError([&](auto done) {
                     // stopRecording reports the take and an error together. The lambda keeps the
                     // take and passes only the error on to waitForError.
                     f.service.stopRecording([&stopped, done](const std::optional<AudioRecorder::Take> &t,
                                                              const QString &e) {
                         stopped = t;
                         done(e);
                     });
                 }),
                 QString());
        QCOMPARE(stopped, (AudioRecorder::Take{path, std::chrono::milliseconds(250)}));
        // Each successful step logs one line, in call order.
        QCOMPARE(logs.lines(u"RecordingService"_qs),
                 (QStringList{u"Recording started: "_qs + path, u"Recording paused"_qs, u"Recording resumed"_qs,
                              u"Recording stopped: "_qs + path}));
    }

    void startWithoutPermissionStartsNothing()
    {
        Fixture f;
        // With permission refused, the service fails before calling the recorder, so the call list
        // stays empty, and the refusal is logged as a start failure.
        f.recorder->permissionGranted = false;
        test::LogCapture logs;
        QCOMPARE(waitForError([&](auto done) { f.service.startRecording(f.folder() + u"/r.m4a"_qs, done); }),
                 u"microphone access refused"_qs);
        QVERIFY(f.recorder->calls.isEmpty());
        QCOMPARE(logs.lines(u"RecordingService"_qs),
                 QStringList{u"Failed to start recording: microphone access refused"_qs});
    }

    void failuresAreLoggedAndPassedOn()
    {
        Fixture f;
        // Each step's failure is scripted separately. Pause, resume and stop are still forwarded
        // after the failed start, each returning its own error unchanged and logging it with a
        // prefix naming the step.
        f.recorder->failStart = u"device busy"_qs;
        f.recorder->failPause = u"cannot pause"_qs;
        f.recorder->failResume = u"cannot resume"_qs;
        f.recorder->failStop = u"cannot stop"_qs;
        test::LogCapture logs;
        QCOMPARE(waitForError([&](auto done) { f.service.startRecording(f.folder() + u"/r.m4a"_qs, done); }),
                 u"device busy"_qs);
        QCOMPARE(waitForError([&](auto done) { f.service.pauseRecording(done); }), u"cannot pause"_qs);
        QCOMPARE(waitForError([&](auto done) { f.service.resumeRecording(done); }), u"cannot resume"_qs);
        QCOMPARE(waitForError([&](auto done) {
                     f.service.stopRecording([done](const std::optional<AudioRecorder::Take> &, const QString &e) {
                         done(e);
                     });
                 }),
                 u"cannot stop"_qs);
        QCOMPARE(logs.lines(u"RecordingService"_qs),
                 (QStringList{u"Failed to start recording: device busy"_qs, u"Failed to pause recording: cannot pause"_qs,
                              u"Failed to resume recording: cannot resume"_qs,
                              u"Failed to stop recording: cannot stop"_qs}));
    }

    // A recorder that stops with neither a file nor an error has not kept the take.
    void stopWithoutAFileIsAnError()
    {
        Fixture f;
        f.recorder->stopReportsNoPath = true;
        QCOMPARE(waitForError([&](auto done) { f.service.startRecording(*f.service.generateFilePath(u"recording_1"_qs), done); }),
                 QString());
        test::LogCapture logs;
        // stopped starts as a non-empty take, so the nullopt check proves the callback actually
        // cleared it.
        std::optional<AudioRecorder::Take> stopped = AudioRecorder::Take{u"unset"_qs};
        const QString error = waitForError([&](auto done) {
            f.service.stopRecording([&stopped, done](const std::optional<AudioRecorder::Take> &t, const QString &e) {
                stopped = t;
                done(e);
            });
        });
        QCOMPARE(stopped, std::nullopt);
        // A stop without a path is turned into an error of its own and logged with the stop
        // prefix.
        QCOMPARE(error, u"The recorder reported no file"_qs);
        QCOMPARE(logs.lines(u"RecordingService"_qs), QStringList{u"Failed to stop recording: "_qs + error});
    }

    void takeFailureIsLoggedAndPassedOn()
    {
        Fixture f;
        QCOMPARE(waitForError([&](auto done) { f.service.startRecording(*f.service.generateFilePath(u"recording_2"_qs), done); }),
                 QString());
        QSignalSpy failed(&f.service, &RecordingService::recordingFailed);
        test::LogCapture logs;
        // recordingFailed is expected synchronously, as its count is checked without waiting, and
        // the service no longer holds a take afterwards.
        f.recorder->failTake(u"disk full"_qs);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), u"disk full"_qs);
        QVERIFY(!f.service.hasTake());
        QCOMPARE(logs.lines(u"RecordingService"_qs), QStringList{u"Recording failed: disk full"_qs});
    }

    void takePathsRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("finalPath"); // empty: not a take's file
        // The rows give the naming rule: a hidden ".recording_<id>.part.m4a" maps to
        // "recording_<id>.m4a" in the same folder. A final name, a visible part file, another
        // prefix or an empty id map to nothing.
        QTest::newRow("take") << u"/d/recordings/.recording_5.part.m4a"_qs << u"/d/recordings/recording_5.m4a"_qs;
        QTest::newRow("final name") << u"/d/recordings/recording_5.m4a"_qs << QString();
        QTest::newRow("not hidden") << u"/d/recordings/recording_5.part.m4a"_qs << QString();
        QTest::newRow("not a recording") << u"/d/recordings/.other_5.part.m4a"_qs << QString();
        QTest::newRow("no id") << u"/d/recordings/.part.m4a"_qs << QString();
    }

    void takePathsRoundTrip()
    {
        QFETCH(QString, path);
        QFETCH(QString, finalPath);
        // takePathFor is checked as the inverse only for rows that have a final path.
        QCOMPARE(RecordingService::finalPathFor(path), finalPath.isEmpty() ? std::nullopt : std::optional(finalPath));
        if (!finalPath.isEmpty())
            QCOMPARE(RecordingService::takePathFor(finalPath), path);
    }

    // Keeping a take renames its hidden file to its final name, or changes nothing.
    void keepTake_data()
    {
        QTest::addColumn<QString>("take");       // in the recordings folder
        QTest::addColumn<QStringList>("before"); // other files there
        QTest::addColumn<QString>("kept");       // the final name, or empty when refused
        QTest::addColumn<QString>("error");      // the start of the error

        QTest::newRow("take") << u".recording_5.part.m4a"_qs << QStringList() << u"recording_5.m4a"_qs << QString();
        QTest::newRow("final name taken")
            << u".recording_5.part.m4a"_qs << QStringList{u"recording_5.m4a"_qs} << QString()
            << u"Cannot rename "_qs;
        QTest::newRow("not a take") << u"recording_6.m4a"_qs << QStringList() << QString() << u"/"_qs;
        // In the missing row the hidden file is never written, yet the service is still asked to
        // keep it. An error starting with "/" means the message begins with the absolute path
        // itself.
        QTest::newRow("missing") << QString() << QStringList() << QString() << u"/"_qs;
    }

    void keepTake()
    {
        QFETCH(QString, take);
        QFETCH(QStringList, before);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        Fixture f;
        // The recordings folder has to exist before the files below can be created in it.
        QVERIFY(f.service._getRecordingsDir());
        QStringList files = before;
        for (const QString &name : before)
            f.touch(f.folder() + u'/' + name);
        const QString takePath = f.folder() + u'/' + (take.isEmpty() ? u".recording_7.part.m4a"_qs : take);
        if (!take.isEmpty()) {
            QFile file(takePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The take holds four bytes while the other files are empty, so a rename that replaced
            // an existing file would show in the sizes checked below.
            file.write("take");
            files.append(take);
        }
        test::LogCapture logs;
        QString why;
        const auto result = f.service.keepTake(takePath, &why);
        // Hidden entries are listed so that the part file counts, and both lists are sorted by
        // name so directory order does not matter.
        const QStringList after = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (kept.isEmpty()) {
            QCOMPARE(result, std::nullopt);
            QVERIFY2(why.startsWith(error), qPrintable(why));
            QCOMPARE(logs.lines(u"RecordingService"_qs), QStringList{u"Failed to keep recording: "_qs + why});
            files.sort();
            QCOMPARE(after, files); // nothing moved, nothing replaced
            for (const QString &name : before)
                QCOMPARE(QFileInfo(f.folder() + u'/' + name).size(), 0);
            return;
        }
        QCOMPARE(result, f.folder() + u'/' + kept);
        // On success only the final name remains, so the part file was moved rather than copied,
        // and its bytes are checked next.
        QCOMPARE(after, QStringList{kept});
        QFile file(*result);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("take"));
        QCOMPARE(logs.lines(u"RecordingService"_qs), QStringList{u"Kept recording: "_qs + *result});
    }

    void cancelIgnoresTheStopErrorAndDeletesTheFile()
    {
        Fixture f;
        const QString path = f.touch(*f.service.generateFilePath(u"recording_3"_qs));
        // The scripted stop failure is ignored: cancel still deletes the file, logs only the
        // deletion, and its callback receives no error.
        f.recorder->failStop = u"nothing to stop"_qs;
        test::LogCapture logs;
        bool done = false;
        f.service.cancelRecording(path, [&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(logs.lines(u"RecordingService"_qs), QStringList{u"Deleted recording file: "_qs + path});
    }

    void disposedServiceFailsInsteadOfCrashing()
    {
        Fixture f;
        f.recorder = nullptr; // released with the service's recorder
        // After dispose, calls fail through their callback with an error instead of reaching a
        // recorder.
        f.service.dispose();
        test::LogCapture logs;
        QCOMPARE(waitForError([&](auto done) { f.service.pauseRecording(done); }),
                 u"The recorder has been released"_qs);
    }
};

// Runs the tests without a GUI under a QCoreApplication. The moc include provides the Q_OBJECT
// code for the class defined in this file.
QTEST_GUILESS_MAIN(TestRecordingService)
#include "tst_recording_service.moc"
