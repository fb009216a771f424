/*
 * Tests for the command-line entry points. answerCommandLine returns an exit code and text only
 * for the printing options, help and version. wantsReminderMode and wantsSessionStart detect the
 * two launch modes. The tests also check the version text's shape and the help text's content in
 * both languages, and they run the built binary with a display and a bus that cannot be reached.
 * Every argument list starts with the program name, which is never read as an option. Qt's own
 * options such as "-platform offscreen" are skipped together with their value, and nothing after
 * "--" is treated as an option.
 */
#include "app/command_line.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vestrana;

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answersOnlyThePrintingOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answer"); // "version", "help" or "" for starting the app
        // An empty answer means no printing option was found, so the program goes on to start
        // normally.
        QTest::newRow("no options") << QStringList{u"vestrana"_qs} << QString();
        QTest::newRow("--version") << QStringList{u"vestrana"_qs, u"--version"_qs} << u"version"_qs;
        QTest::newRow("--help") << QStringList{u"vestrana"_qs, u"--help"_qs} << u"help"_qs;
        QTest::newRow("-h") << QStringList{u"vestrana"_qs, u"-h"_qs} << u"help"_qs;
        // With both printing options present, the one listed first decides the answer.
        QTest::newRow("the first one wins") << QStringList{u"vestrana"_qs, u"--help"_qs, u"--version"_qs} << u"help"_qs;
        // "offscreen" is consumed as the value of Qt's -platform option, so the later --version is
        // still seen as an option.
        QTest::newRow("after Qt's own options")
            << QStringList{u"vestrana"_qs, u"-platform"_qs, u"offscreen"_qs, u"--version"_qs} << u"version"_qs;
        QTest::newRow("Qt's own options only") << QStringList{u"vestrana"_qs, u"-platform"_qs, u"offscreen"_qs} << QString();
        QTest::newRow("after --") << QStringList{u"vestrana"_qs, u"--"_qs, u"--version"_qs} << QString();
        // Here "--version" sits in the program-name slot, so nothing is answered.
        QTest::newRow("the program's own name") << QStringList{u"--version"_qs} << QString();
    }

    void answersOnlyThePrintingOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        const auto got = answerCommandLine(arguments);
        // got is an optional, engaged only when the program should print and exit; in that case
        // the exit code is always expected to be 0.
        QCOMPARE(got.has_value(), !answer.isEmpty());
        if (!got)
            return;
        QCOMPARE(got->exitCode, 0);
        QCOMPARE(got->text, answer == u"version"_qs ? versionText() : helpText());
    }

    // The modes the reminder uses, found as whole options before "--" only.
    void modeOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("session");
        QTest::newRow("none") << QStringList{u"vestrana"_qs} << false << false;
        QTest::newRow("--reminder") << QStringList{u"vestrana"_qs, u"--reminder"_qs} << true << false;
        // As with the printing options, the "-platform xcb" pair is skipped before --start-session
        // is recognised.
        QTest::newRow("--start-session after Qt's options")
            << QStringList{u"vestrana"_qs, u"-platform"_qs, u"xcb"_qs, u"--start-session"_qs} << false << true;
        QTest::newRow("after --") << QStringList{u"vestrana"_qs, u"--"_qs, u"--reminder"_qs} << false << false;
        QTest::newRow("the program's own name") << QStringList{u"--reminder"_qs} << false << false;
    }

    void modeOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, reminder);
        QFETCH(bool, session);
        QCOMPARE(wantsReminderMode(arguments), reminder);
        QCOMPARE(wantsSessionStart(arguments), session);
    }

    void versionIsTheProjects()
    {
        // The version text must be "vestrana", a space, three dot-separated numbers and exactly
        // one trailing newline; on failure the actual text is shown as the message.
        QVERIFY2(QRegularExpression(u"^vestrana \\d+\\.\\d+\\.\\d+\n$"_qs).match(versionText()).hasMatch(),
                 qPrintable(versionText()));
    }

    void helpNamesEveryOptionInBothLanguages()
    {
        const QString help = helpText();
        // The needles cover the Romanian and English usage headings, each option, and a
        // description in each language; "-h," is searched for with its comma as it is written in
        // the listing.
        for (const auto &needle : {u"Utilizare: vestrana"_qs, u"Usage: vestrana"_qs, u"--help"_qs, u"-h,"_qs,
                                   u"--version"_qs, u"afișează versiunea"_qs, u"show the version"_qs,
                                   u"--start-session"_qs, u"--reminder"_qs, u"mementoul zilnic"_qs,
                                   u"daily reminder"_qs})
            QVERIFY2(help.contains(needle), qPrintable(needle));
    }

    // The real program prints and exits before it needs a display or a bus:
    // with neither reachable it still answers, and a running instance cannot swallow it.
    void theProgramPrintsWithoutAWindowOrBus_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version") << u"--version"_qs << versionText();
        QTest::newRow("help") << u"--help"_qs << helpText();
    }

    void theProgramPrintsWithoutAWindowOrBus()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // The binary under test is the path held by VESTRANA_BIN in the test's environment.
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Forcing xcb on display :4095 and pointing the session bus at a socket path that does not
        // exist means any attempt to open a window or reach the bus before printing would fail or
        // leave a message on stderr.
        env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        env.insert(u"DISPLAY"_qs, u":4095"_qs);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path=/nonexistent/bus"_qs);
        app.setProcessEnvironment(env);
        app.start(qEnvironmentVariable("VESTRANA_BIN"), {option});
        // waitForFinished returns false after 10 s, so a program that hangs waiting for a display
        // or a bus fails here instead of blocking the suite.
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(app.readAllStandardOutput()), expected);
        // stderr must be completely empty: no warning about the display or the bus may appear.
        QCOMPARE(app.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
