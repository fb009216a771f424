/*
 * Tests the reminder's stored settings, the ReminderNotifier holder used by the settings sheet,
 * and the login autostart entry. Loading reads a fake preferences store and logs one warning per
 * rejected value while keeping the rest. The holder writes each change to the store and reaches
 * the desktop only through injected callbacks, so the test records what the desktop was asked to
 * do and in what order. The entry is written under a temporary XDG config home that initTestCase
 * sets before anything else runs, then checked with the desktop file validator.
 */
#include "desktop/reminder_autostart.h"
#include "storage/reminder_preferences.h"
#include "ui/reminder_notifier.h"
#include "fake_preferences_store.h"
#include "log_capture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace Qt::StringLiterals;

namespace {
// The holder's injected zone, so its "azi"/"mâine" texts follow Bucharest dates.
const QTimeZone bucharest(QByteArrayLiteral("Europe/Bucharest"));
}

// The reminder's stored settings, the holder the sheet uses, and the login
// entry it writes.
class TestReminderSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // QStandardPaths reads XDG_CONFIG_HOME, so the autostart entry lands in the temporary dir
        // instead of the user's config.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    }

    // Bad stored values fall back one by one, each with a log line; the rest is kept.
    void load_data()
    {
        QTest::addColumn<QVariantHash>("stored");
        QTest::addColumn<QString>("expected"); // "on 08:00 mon,tue practised"
        QTest::addColumn<int>("warnings");

        // Defaults: off, 08:00, every day, only when not practised.
        QTest::newRow("nothing stored: the defaults")
            << QVariantHash{} << "off 08:00 mon,tue,wed,thu,fri,sat,sun practised" << 0;
        QTest::newRow("all set") << QVariantHash{{PrefKeys::reminderEnabled, true},
                                                 {PrefKeys::reminderHour, qint64(21)},
                                                 {PrefKeys::reminderMinute, qint64(5)},
                                                 {PrefKeys::reminderWeekdays, u"sat,sun"_s},
                                                 {PrefKeys::reminderOnlyIfNotPractised, false}}
                                 << "on 21:05 sat,sun always" << 0;
        // Hour 24 and minute -1 each fall back on their own, giving two warnings, while the switch
        // and Friday are kept.
        QTest::newRow("time out of range, rest kept")
            << QVariantHash{{PrefKeys::reminderEnabled, true}, {PrefKeys::reminderHour, qint64(24)},
                            {PrefKeys::reminderMinute, qint64(-1)}, {PrefKeys::reminderWeekdays, u"fri"_s}}
            << "on 08:00 fri practised" << 2;
        // The repeated Monday and the unknown day are one warning each.
        QTest::newRow("repeated and unknown days dropped")
            << QVariantHash{{PrefKeys::reminderWeekdays, u"mon,mon,someday,wed"_s}}
            << "off 08:00 mon,wed practised" << 2;
        // A string where a bool or number is expected is rejected even when it reads as one, like
        // "7"; three values, three warnings.
        QTest::newRow("values of another type")
            << QVariantHash{{PrefKeys::reminderEnabled, u"yes"_s}, {PrefKeys::reminderHour, u"7"_s},
                            {PrefKeys::reminderWeekdays, qint64(3)}}
            << "off 08:00 mon,tue,wed,thu,fri,sat,sun practised" << 3;
    }

    void load()
    {
        QFETCH(QVariantHash, stored);
        QFETCH(QString, expected);
        QFETCH(int, warnings);
        test::FakePreferencesStore store;
        store.values = stored;
        test::LogCapture log;
        const ReminderSettings s = loadReminderSettings(store);
        // Rebuilds the row's text form, with the time zero-padded to two digits.
        const QString got = QStringLiteral("%1 %2:%3 %4 %5")
                                .arg(s.enabled ? u"on"_s : u"off"_s)
                                .arg(s.hour, 2, 10, QChar(u'0'))
                                .arg(s.minute, 2, 10, QChar(u'0'))
                                .arg(weekdaysToText(s.weekdays), s.onlyIfNotPractised ? u"practised"_s : u"always"_s);
        QCOMPARE(got, expected);
        // Only lines logged under the ReminderPreferences category are counted.
        QCOMPARE(log.lines(u"ReminderPreferences"_s).size(), warnings);
    }

    // The holder stores every change as the loader reads it back, and only
    // the switch touches the desktop: the entry on, the resident started once
    // the setting is on disk; the entry off.
    void holderStoresAndSwitches()
    {
        test::FakePreferencesStore store;
        QStringList desktop;
        const QDateTime now(QDate(2026, 12, 16), QTime(9, 0), bucharest);
        // A fixed now of Wednesday 09:00 in Bucharest, with today already practised.
        ReminderNotifier reminder(&store, {.now = [&] { return now; },
                                           .zone = [] { return bucharest; },
                                           .practisedDays = [] { return QList<QDate>{QDate(2026, 12, 16)}; }});
        // The callback returns error text on failure; nullopt reports success.
        reminder.setDesktop({.setAutostart = [&](bool on) -> std::optional<QString> {
                                 desktop << (on ? u"entry on"_s : u"entry off"_s);
                                 return std::nullopt;
                             },
                             .startResident = [&] { desktop << u"resident"_s; }});
        // The holder starts from the defaults, which are off.
        QCOMPARE(reminder.nextText(), u"Mementoul este oprit"_s);

        reminder.setHour(20);
        // 75 is clamped to 59, as checked after reloading.
        reminder.setMinute(75); // clamped
        // Index 2 is Wednesday, counting Monday as 0, as the reloaded day text shows.
        reminder.setDay(2, false);
        // Changing the time or the days does not touch the desktop.
        QCOMPARE(desktop, QStringList{});
        reminder.setEnabled(true);
        // The entry is written at once on the switch; the resident starts only later, after the
        // setting is on disk, so QTRY waits for it.
        QCOMPARE(desktop, QStringList{u"entry on"_s});
        QTRY_COMPARE(desktop, (QStringList{u"entry on"_s, u"resident"_s}));

        const ReminderSettings stored = loadReminderSettings(store);
        // What the loader reads back equals the holder's settings.
        QCOMPARE(stored, reminder.settings());
        QCOMPARE(stored.minute, 59);
        QCOMPARE(weekdaysToText(stored.weekdays), u"mon,tue,thu,fri,sat,sun"_s);
        // Wednesday (today) is off: Thursday.
        QCOMPARE(reminder.nextText(), u"Următorul memento: mâine la 20:59"_s);
        // On again, but today was practised already.
        reminder.setDay(2, true);
        // Wednesday is chosen again, but today was practised, so the next is still tomorrow.
        QCOMPARE(reminder.nextText(), u"Următorul memento: mâine la 20:59"_s);
        reminder.setOnlyIfNotPractised(false);
        // With practice ignored, today's 20:59 is still ahead of 09:00.
        QCOMPARE(reminder.nextText(), u"Următorul memento: azi la 20:59"_s);

        reminder.setEnabled(false);
        QCOMPARE(desktop.last(), u"entry off"_s);
        // Writes are not immediate, so the test waits for at least one.
        QTRY_VERIFY(store.writeCount > 0);
        // Switching off removes the entry without starting the resident again.
        QCOMPARE(desktop.count(u"resident"_s), 1);
    }

    // The entry runs this very program as the resident, is valid for the
    // desktop's validator whatever the program's path holds, and goes when
    // asked.
    void autostartEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/vestrana" << "Exec=/usr/bin/vestrana --reminder";
        // The space forces quoting; the quote and the dollar get a backslash that the file's
        // string escaping doubles, and the percent is doubled so it is not read as a field code.
        QTest::newRow("spaces and quotes")
            << R"(/home/a b/"x"/$HOME/100%/vestrana)"
            << R"(Exec="/home/a b/\\"x\\"/\\$HOME/100%%/vestrana" --reminder)";
    }

    void autostartEntry()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const QString path = reminder_autostart::filePath();
        // The entry goes in the autostart folder under the config home set in initTestCase.
        QCOMPARE(path, m_home.filePath(u"config/autostart/ro.vestrana.Vestrana.desktop"_s));

        // nullopt means the entry was written without error.
        QCOMPARE(reminder_autostart::install(program), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // On failure the whole file is printed.
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));

        QProcess validate;
        // The validator must be on PATH; any output at all, even a hint, fails the comparison
        // below.
        validate.start(u"desktop-file-validate"_s, {path});
        QVERIFY(validate.waitForFinished());
        QCOMPARE(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);

        // Removing the entry reports no error and deletes the file.
        QCOMPARE(reminder_autostart::uninstall(), std::nullopt);
        QVERIFY(!QFile::exists(path));
        // Already gone is no error.
        QCOMPARE(reminder_autostart::uninstall(), std::nullopt);
    }

private:
    // Holds the config home for the whole test case; deleted with the object.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestReminderSettings)
#include "tst_reminder_settings.moc"
