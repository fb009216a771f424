#include "ui/app_info.h"

#include <QStandardPaths>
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
        QTest::newRow("a longer name beside it") << u"/home/anabela/x"_qs << u"/home/ana"_qs << u"/home/anabela/x"_qs;
        QTest::newRow("elsewhere") << u"/var/lib/x"_qs << u"/home/ana"_qs << u"/var/lib/x"_qs;
        QTest::newRow("root's home is /") << u"/etc/x"_qs << u"/"_qs << u"/etc/x"_qs;
    }

    void homeIsWrittenAsTilde()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(AppInfo::shortenHome(path, home), expected);
    }

    // The folders shown are the ones the preferences and recordings really use.
    void foldersFollowTheEnvironment()
    {
        qputenv("HOME", "/home/ana");
        qputenv("XDG_CONFIG_HOME", "/home/ana/.config");
        qputenv("XDG_DATA_HOME", "/home/ana/.local/share");
        QCoreApplication::setApplicationName(u"vestrana"_qs);
        QCOMPARE(AppInfo::preferencesFile(), u"~/.config/vestrana/preferences.json"_qs);
        QCOMPARE(AppInfo::recordingsFolder(), u"~/.local/share/vestrana/recordings/"_qs);
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_app_info.moc"
