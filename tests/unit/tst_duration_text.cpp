/*
 * Tests the two texts a duration is shown as: lengthText gives a length such as "2 h 27 min", and
 * clockText gives a running clock such as "147:05". Both take microseconds, truncate to whole
 * seconds, and treat negative input as zero. Length text leaves out seconds once hours appear. The
 * clock never shows hours, so minutes run past 60: one hour reads "60:00".
 */
#include "core/duration_text.h"

#include <QTest>

using namespace vestrana;

// Every duration a user reads, in one of two styles: a length, or a place on a running clock.
class TestDurationText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("clock");
        QTest::newRow("zero") << qint64(0) << u"0 s"_qs << u"0:00"_qs;
        QTest::newRow("under a second drops") << qint64(900) << u"0 s"_qs << u"0:00"_qs;
        QTest::newRow("5.9 s drops the fraction") << qint64(5900) << u"5 s"_qs << u"0:05"_qs;
        QTest::newRow("45 s") << qint64(45000) << u"45 s"_qs << u"0:45"_qs;
        QTest::newRow("one minute") << qint64(60000) << u"1 min"_qs << u"1:00"_qs;
        QTest::newRow("61 s") << qint64(61000) << u"1 min 1 s"_qs << u"1:01"_qs;
        QTest::newRow("90 s") << qint64(90000) << u"1 min 30 s"_qs << u"1:30"_qs;
        QTest::newRow("minutes without a leading zero") << qint64(725000) << u"12 min 5 s"_qs << u"12:05"_qs;
        QTest::newRow("an hour") << qint64(3600000) << u"1 h"_qs << u"60:00"_qs;
        // 8825000 ms is 8825 s. That is 2 h 27 min 5 s as a length with the seconds dropped, and
        // 147 min 5 s on the clock.
        QTest::newRow("hours leave the seconds out") << qint64(8825000) << u"2 h 27 min"_qs << u"147:05"_qs;
        QTest::newRow("negative reads as zero") << qint64(-100) << u"0 s"_qs << u"0:00"_qs;
    }

    void texts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, length);
        QFETCH(QString, clock);
        // Rows are in milliseconds for readability and are converted here to the microseconds both
        // functions take.
        const std::chrono::microseconds us = std::chrono::milliseconds(ms);
        QCOMPARE(lengthText(us), length);
        QCOMPARE(clockText(us), clock);
    }
};

QTEST_GUILESS_MAIN(TestDurationText)
#include "tst_duration_text.moc"
