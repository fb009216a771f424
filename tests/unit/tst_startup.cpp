/*
 * Starts the built program from VESTRANA_BIN as a child process with a throwaway home, the
 * offscreen platform and an unreachable session bus. It checks that the program still reaches its
 * first frame, exits with 0, and logs the MPRIS initialization warning.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program's start-up, run as a child process.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void withoutMediaSessionTheAppStillShowsItself()
    {
        QTemporaryDir home;
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh home and fresh XDG directories keep any existing user preferences out of the
        // run.
        env.insert(u"HOME"_qs, home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
        env.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        // The bus address points at a socket that does not exist, which forces the media session
        // to fail.
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path=/nonexistent/bus"_qs);
        // The benchmark hook: print when the first frame is on screen, then quit.
        env.insert(u"VESTRANA_BENCH_FIRST_FRAME"_qs, u"1"_qs);
        app.setProcessEnvironment(env);
        app.start(qEnvironmentVariable("VESTRANA_BIN"), {});
        // The child gets up to 60 seconds to print its first frame and quit on its own.
        QVERIFY(app.waitForFinished(60000));
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(out.contains(u"first-frame-ns"_qs), qPrintable(out + err));
        QVERIFY2(err.contains(u"Warning: MprisMediaSession initialization failed, background playback disabled: "_qs),
                 qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
