/*
 * Tests AppInfo on three things: shortening paths under the home folder to a tilde, the
 * preferences, recordings and journal locations taken from the environment, and whether the
 * on-screen keyboard is offered. The keyboard test works on a device folder passed to the
 * constructor. It writes device description files into a temporary folder and removes them, then
 * waits with QTRY_VERIFY for AppInfo to notice.
 */
#include "ui/app_info.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;

class TestAppInfo : public QObject
{
    Q_OBJECT
private slots:
    void homeIsWrittenAsTilde_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside") << u"/home/ana/.config/vestrana"_qs << u"/home/ana"_qs << u"~/.config/vestrana"_qs;
        QTest::newRow("the home itself") << u"/home/ana"_qs << u"/home/ana"_qs << u"~"_qs;
        // Only whole path components count. "/home/anabela" starts with "/home/ana" as text but is
        // not inside it.
        QTest::newRow("a longer name beside it") << u"/home/anabela/x"_qs << u"/home/ana"_qs << u"/home/anabela/x"_qs;
        QTest::newRow("elsewhere") << u"/var/lib/x"_qs << u"/home/ana"_qs << u"/var/lib/x"_qs;
        // A home of "/" would put every path inside it, yet the expected output leaves such paths
        // unchanged.
        QTest::newRow("root's home is /") << u"/etc/x"_qs << u"/"_qs << u"/etc/x"_qs;
    }

    void homeIsWrittenAsTilde()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(AppInfo::shortenHome(path, home), expected);
    }

    // The folders shown are the ones the preferences, recordings and journal really use.
    void foldersFollowTheEnvironment()
    {
        // The environment is set just before the queries, so the paths come from these variables
        // and the application name, not from the machine running the test.
        qputenv("HOME", "/home/ana");
        qputenv("XDG_CONFIG_HOME", "/home/ana/.config");
        qputenv("XDG_DATA_HOME", "/home/ana/.local/share");
        QCoreApplication::setApplicationName(u"vestrana"_qs);
        QCOMPARE(AppInfo::preferencesFile(), u"~/.config/vestrana/preferences.json"_qs);
        QCOMPARE(AppInfo::recordingsFolder(), u"~/.local/share/vestrana/recordings/"_qs);
        QCOMPARE(AppInfo::journalFile(), u"~/.local/share/vestrana/journal.sqlite"_qs);
    }

    // The app's own keyboard, where start-up loaded it, hides while a
    // keyboard is plugged in and comes back when it is taken out.
    void onScreenKeyboardFollowsKeyboards()
    {
        QTemporaryDir udev;
        const QString keyboard = udev.filePath(u"c13:67"_qs);
        auto plugIn = [&] {
            QFile f(keyboard);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("E:ID_INPUT=1\nE:ID_INPUT_KEYBOARD=1\n");
        };
        // A touchscreen is present throughout, and the expected results show that it does not hide
        // the keyboard.
        QFile touch(udev.filePath(u"c13:65"_qs));
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.write("E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n");
        touch.close();

        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
        qunsetenv("VESTRANA_ON_SCREEN_KEYBOARD");
        {
            AppInfo info(nullptr, udev.path());
            QSignalSpy changed(&info, &AppInfo::onScreenKeyboardChanged);
            QVERIFY(info.onScreenKeyboard());
            plugIn();
            QTRY_VERIFY(!info.onScreenKeyboard());
            QVERIFY(QFile::remove(keyboard));
            QTRY_VERIFY(info.onScreenKeyboard());
            // Exactly two notifications: one for hiding and one for showing again. A repeated or
            // missing signal fails.
            QCOMPARE(changed.size(), 2);
        }

        // Started with a keyboard attached, and asked for outright: shown all the same.
        plugIn();
        qputenv("VESTRANA_ON_SCREEN_KEYBOARD", "1");
        QVERIFY(AppInfo(nullptr, udev.path()).onScreenKeyboard());
        // Not loaded at start-up (a desktop): never shown, whatever comes and goes.
        qunsetenv("VESTRANA_ON_SCREEN_KEYBOARD");
        qunsetenv("QT_IM_MODULE");
        AppInfo desktop(nullptr, udev.path());
        QVERIFY(!desktop.onScreenKeyboard());
        QVERIFY(QFile::remove(keyboard));
        // Gives a watcher time to react to the removal. The check then shows that nothing changed.
        QTest::qWait(400);
        QVERIFY(!desktop.onScreenKeyboard());
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_app_info.moc"
