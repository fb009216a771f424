/*
 * Tests the stored JSON form of custom recordings. It covers writing a list to compact text,
 * reading it back with strict type checks, and the ISO 8601 creation-time parser the reader relies
 * on. Most cases start from sample(), a recording whose name has quotes and Romanian letters,
 * whose duration and creation time carry microseconds, and whose gain is not round. The helper
 * parse turns text into an object, and summary turns a read list into comparable lines.
 * initTestCase moves the process to Europe/Bucharest before any case runs, so every expected local
 * time in the data rows assumes that zone.
 */
#include "core/custom_recording.h"
#include "core/recording_list_json.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <ctime>
#include <limits>

using namespace vestrana;
using namespace std::chrono_literals;

// The stored form of one recording: exact text out, strict reading in.
class TestCustomRecording : public QObject
{
    Q_OBJECT
private:
    // The duration of 3256789 µs is stored as durationMs 3256, so it reads back as 3256 ms. The
    // creation time keeps all six fraction digits. The gain needs 17 significant digits to
    // round-trip, so a writer that shortened it would show.
    static CustomRecording sample()
    {
        return {.id = u"recording_1765710151123"_qs,
                .name = u"Binecuvântare \"de seară\" ță"_qs,
                .filePath = u"/home/u/.local/share/vestrana/recordings/recording_1765710151123.m4a"_qs,
                .duration = 3256789us,
                .createdAt = *makeLocalDateTime(2025, 12, 14, 11, 2, 31, 123456),
                .volumeGain = 1.5848931924611136};
    }

    static QJsonObject parse(const QString &text)
    {
        // Text that is not a JSON object gives an empty object here, not an error.
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // One line per recording, every field as read.
    static QStringList summary(const QList<CustomRecording> &list)
    {
        // The file path is cut to its file name and the gain is printed with 17 significant
        // digits, so two doubles that differ in any bit give different lines.
        QStringList lines;
        for (const auto &r : list)
            lines.append(QStringList{r.id, r.name, QFileInfo(r.filePath).fileName(),
                                     QString::number(r.duration.count()) + u" us"_qs, toIsoString(r.createdAt),
                                     QString::number(r.volumeGain, 'g', 17)}
                             .join(u" | "_qs));
        return lines;
    }

private slots:
    // Runs once before the first test function, so every later case converts to and from Bucharest
    // local time.
    void initTestCase()
    {
        // A zone away from UTC, so that honouring a zone designator shows.
        qputenv("TZ", "Europe/Bucharest");
        // Makes the C runtime reread TZ. Without it, local-time conversions could keep the zone
        // read at start-up.
        tzset();
    }

    void writesCompactWithoutEscapingDiacritics()
    {
        // Keys come out in sorted order with no spaces. The quotes in the name are escaped, while
        // ă, â and ț stay as raw characters. The duration is truncated, not rounded: 3256789 µs
        // becomes 3256.
        QCOMPARE(writeRecordingList({sample()}),
                 u"[{\"createdAt\":\"2025-12-14T11:02:31.123456\",\"durationMs\":3256,"
                 u"\"filePath\":\"/home/u/.local/share/vestrana/recordings/recording_1765710151123.m4a\","
                 u"\"id\":\"recording_1765710151123\",\"name\":\"Binecuvântare \\\"de seară\\\" ță\","
                 u"\"volumeGain\":1.5848931924611136}]"_qs);
    }

    void roundTripKeepsEveryField()
    {
        const CustomRecording r = sample();
        QString error;
        const auto back = CustomRecording::fromJson(r.toJson(), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->duration, 3256ms); // truncated to the millisecond
        QCOMPARE(back->createdAt, r.createdAt);
        QCOMPARE(back->volumeGain, r.volumeGain);
        // Only the duration is expected to change on the way back, so the copy takes the truncated
        // value and the full comparison then checks every other field at once.
        CustomRecording expected = r;
        expected.duration = 3256ms;
        QCOMPARE(*back, expected);
    }

    // Each row pairs a gain with its exact written text, and a microsecond count with the creation
    // time as written. A whole millisecond is written with three fraction digits (7000 µs gives
    // .007), while any leftover microsecond forces six (1 µs gives .000001). Very small or very
    // large gains take an exponent.
    void numbersAndTimes_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("gainText");
        QTest::addColumn<int>("microsecond");
        QTest::addColumn<QString>("createdAtText");

        QTest::newRow("whole gain, whole millisecond") << 1.0 << u"1"_qs << 0 << u"2025-01-02T03:04:05.000"_qs;
        QTest::newRow("half") << 0.5 << u"0.5"_qs << 7000 << u"2025-01-02T03:04:05.007"_qs;
        QTest::newRow("three, microseconds") << 3.0 << u"3"_qs << 1 << u"2025-01-02T03:04:05.000001"_qs;
        QTest::newRow("hundred") << 100.0 << u"100"_qs << 999999 << u"2025-01-02T03:04:05.999999"_qs;
        QTest::newRow("tiny takes an exponent") << 1e-7 << u"1e-07"_qs << 0 << u"2025-01-02T03:04:05.000"_qs;
        QTest::newRow("huge takes an exponent") << 1e21 << u"1e+21"_qs << 0 << u"2025-01-02T03:04:05.000"_qs;
    }

    void numbersAndTimes()
    {
        QFETCH(double, gain);
        QFETCH(QString, gainText);
        QFETCH(int, microsecond);
        QFETCH(QString, createdAtText);

        CustomRecording r = sample();
        r.volumeGain = gain;
        r.createdAt = *makeLocalDateTime(2025, 1, 2, 3, 4, 5, microsecond);
        const QString json = writeRecordingList({r});
        // The closing brace pins the gain as the last member and ends the match there, so "1"
        // cannot match the start of "1.5".
        QVERIFY2(json.contains(u"\"volumeGain\":"_qs + gainText + u'}'), qPrintable(json));
        QVERIFY2(json.contains(u"\"createdAt\":\""_qs + createdAtText + u'"'), qPrintable(json));
        const auto back = readRecordingList(json);
        QVERIFY(back);
        // Reading back must give the same double and the same instant, whichever textual form was
        // written.
        QCOMPARE(back->at(0).volumeGain, gain);
        QCOMPARE(back->at(0).createdAt, r.createdAt);
    }

    void reads_data()
    {
        // A JSON member list merged into the sample's object. The string value "remove" deletes
        // that key instead of setting it.
        QTest::addColumn<QString>("changes"); // members replacing the valid ones
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("createdAt"); // as written back

        // A missing or null gain reads as the default 1.0, and an integer 2 reads as 2.0.
        QTest::newRow("no gain") << u"\"volumeGain\":\"remove\""_qs << 1.0 << u"2025-12-14T11:02:31.123456"_qs;
        QTest::newRow("null gain") << u"\"volumeGain\":null"_qs << 1.0 << u"2025-12-14T11:02:31.123456"_qs;
        QTest::newRow("integer gain") << u"\"volumeGain\":2"_qs << 2.0 << u"2025-12-14T11:02:31.123456"_qs;
        QTest::newRow("no fraction of a second")
            << u"\"createdAt\":\"2025-03-01T08:00:00\""_qs << 1.5848931924611136 << u"2025-03-01T08:00:00.000"_qs;
        // Fraction digits past the sixth are dropped: .123456789 keeps .123456.
        QTest::newRow("nanoseconds cut to microseconds")
            << u"\"createdAt\":\"2025-03-01T08:00:00.123456789\""_qs << 1.5848931924611136
            << u"2025-03-01T08:00:00.123456"_qs;
        // Bucharest is UTC+3 in summer and UTC+2 in winter.
        QTest::newRow("UTC moved to local time")
            << u"\"createdAt\":\"2025-06-01T12:00:00.5Z\""_qs << 1.5848931924611136 << u"2025-06-01T15:00:00.500"_qs;
        // 23:30 at UTC−1 is 00:30 UTC on 2 January, which is 02:30 at UTC+2.
        QTest::newRow("offset moved to local time")
            << u"\"createdAt\":\"2025-01-01T23:30:00-01:00\""_qs << 1.5848931924611136
            << u"2025-01-02T02:30:00.000"_qs;
    }

    void reads()
    {
        QFETCH(QString, changes);
        QFETCH(double, gain);
        QFETCH(QString, createdAt);

        // Starts from the sample's valid object, so each row changes only the members it names.
        QJsonObject object = sample().toJson();
        const QJsonObject change = parse(u'{' + changes + u'}');
        for (auto it = change.begin(); it != change.end(); ++it) {
            if (it.value() == u"remove"_qs)
                object.remove(it.key());
            else
                object.insert(it.key(), it.value());
        }
        QString error;
        const auto r = CustomRecording::fromJson(object, &error);
        QVERIFY2(r, qPrintable(error));
        QCOMPARE(r->volumeGain, gain);
        QCOMPARE(toIsoString(r->createdAt), createdAt);
        // Checks that the changed members leave an untouched field as it was.
        QCOMPARE(r->name, sample().name);
    }

    // Creation times as stored text, read in Bucharest; empty: refused.
    void creationTimes_data()
    {
        // An empty expected local text means the parser must refuse the input.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");

        QTest::newRow("as written") << u"2025-12-14T11:02:31.123456"_qs << u"2025-12-14T11:02:31.123456"_qs;
        // Seven nines are cut to six rather than rounded up into the next second.
        QTest::newRow("last microsecond of a second kept, not rounded up")
            << u"2025-12-14T11:02:31.9999999"_qs << u"2025-12-14T11:02:31.999999"_qs;
        QTest::newRow("comma before the fraction") << u"2025-12-14T11:02:31,5"_qs << u"2025-12-14T11:02:31.500"_qs;
        QTest::newRow("space for T, no seconds") << u"2025-12-14 11:02"_qs << u"2025-12-14T11:02:00.000"_qs;
        QTest::newRow("date alone") << u"2025-12-14"_qs << u"2025-12-14T00:00:00.000"_qs;
        // Clocks went from 03:00 to 04:00 that morning; a wall time stored elsewhere stays as it is.
        QTest::newRow("hour a clock change skips") << u"2025-03-30T03:30:00.000"_qs << u"2025-03-30T03:30:00.000"_qs;
        // +03:00 in June equals Bucharest's summer offset, so the clock reading stays put while
        // the 250 µs fraction keeps its six digits.
        QTest::newRow("fraction and zone") << u"2025-06-01T12:00:00.000250+03:00"_qs
                                           << u"2025-06-01T12:00:00.000250"_qs;
        // 12:00 at +01:00 is 11:00 UTC, which is 14:00 in summer.
        QTest::newRow("compact zone") << u"2025-06-01T12:00:00+0100"_qs << u"2025-06-01T14:00:00.000"_qs;
        QTest::newRow("zone into the next year") << u"2025-12-31T23:30:00-01:00"_qs << u"2026-01-01T02:30:00.000"_qs;
        // What is read must be written and read again.
        QTest::newRow("zone beyond year 9999") << u"9999-12-31T23:00:00-05:00"_qs << QString();
        QTest::newRow("year 0") << u"0000-06-01T12:00:00"_qs << QString();
        QTest::newRow("zone hour 24") << u"2025-06-01T12:00:00+24:00"_qs << QString();
        QTest::newRow("second 60") << u"2025-06-01T12:00:60"_qs << QString();
        QTest::newRow("fraction with nothing after the point") << u"2025-06-01T12:00:00."_qs << QString();
        QTest::newRow("two fractions") << u"2025-06-01T12:00:00.5.5"_qs << QString();
        QTest::newRow("space before the zone") << u"2025-06-01T12:00:00 Z"_qs << QString();
        QTest::newRow("basic form") << u"20250601T120000"_qs << QString();
        QTest::newRow("six-digit year") << u"+002025-06-01T12:00:00"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void creationTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, local);
        const auto read = parseIsoDateTime(text);
        // A refused parse compares as an empty string, which matches the rows that expect refusal.
        QCOMPARE(read ? toIsoString(*read) : QString(), local);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("objectText");
        QTest::addColumn<QString>("error");

        // Holds every member except id and name, so the first rows can omit or break only those
        // two.
        const QString rest = u"\"filePath\":\"/r/a.m4a\",\"durationMs\":1000,\"createdAt\":\"2025-01-02T03:04:05.000\""_qs;
        auto with = [](const QString &members) -> QString { return u'{' + members + u'}'; };
        QTest::newRow("no id") << with(u"\"name\":\"a\","_qs + rest) << u"\"id\" is missing or not a string"_qs;
        QTest::newRow("numeric id") << with(u"\"id\":5,\"name\":\"a\","_qs + rest)
                                    << u"\"id\" is missing or not a string"_qs;
        QTest::newRow("null name") << with(u"\"id\":\"recording_1\",\"name\":null,"_qs + rest)
                                   << u"\"name\" is missing or not a string"_qs;
        QTest::newRow("no file path")
            << with(u"\"id\":\"recording_1\",\"name\":\"a\",\"durationMs\":1,\"createdAt\":\"2025-01-02T03:04:05\""_qs)
            << u"\"filePath\" is missing or not a string"_qs;

        const QString head = u"\"id\":\"recording_1\",\"name\":\"a\",\"filePath\":\"/r/a.m4a\","_qs;
        const QString created = u",\"createdAt\":\"2025-01-02T03:04:05.000\""_qs;
        // A duration must be a whole number of milliseconds. 1.0005e3 is 1000.5, so it is refused
        // just like 1000.5 written out.
        for (const auto &[tag, duration] :
             {std::pair{"duration with a fraction of a millisecond", u"\"durationMs\":1000.5"_qs},
              std::pair{"small fraction in an exponent", u"\"durationMs\":1.0005e3"_qs},
              std::pair{"duration as text", u"\"durationMs\":\"1000\""_qs},
              std::pair{"no duration", u"\"other\":1"_qs}})
            QTest::newRow(tag) << with(head + duration + created) << u"\"durationMs\" is missing or not an integer"_qs;

        const QString headWithDuration = head + u"\"durationMs\":1000"_qs;
        QTest::newRow("no creation time") << with(headWithDuration)
                                          << u"\"createdAt\" is missing or not a string"_qs;
        // The message for a bad creation time ends with the text that failed, so the expected
        // error appends it.
        for (const auto &[tag, text] : {std::pair{"not a date", u"yesterday"_qs},
                                        std::pair{"no such day", u"2025-02-30T10:00:00"_qs},
                                        std::pair{"hour 25", u"2025-02-03T25:00:00"_qs},
                                        std::pair{"trailing text", u"2025-02-03T10:00:00 and more"_qs}})
            QTest::newRow(tag) << with(headWithDuration + u",\"createdAt\":\""_qs + text + u'"')
                               << u"\"createdAt\" is not an ISO 8601 date-time: "_qs + text;
        // A gain given as a string or a boolean is refused, whereas null is accepted.
        QTest::newRow("gain as text") << with(headWithDuration + created + u",\"volumeGain\":\"1.0\""_qs)
                                      << u"\"volumeGain\" is neither a number nor null"_qs;
        QTest::newRow("gain as flag") << with(headWithDuration + created + u",\"volumeGain\":true"_qs)
                                      << u"\"volumeGain\" is neither a number nor null"_qs;
    }

    void rejects()
    {
        QFETCH(QString, objectText);
        QFETCH(QString, error);
        // Through the stored list: only its text shows how a number was written.
        QString why;
        // Errors from the list reader are prefixed with the failing element's index, here "element
        // 0: ".
        QCOMPARE(readRecordingList(u'[' + objectText + u']', &why), std::nullopt);
        QCOMPARE(why, u"element 0: "_qs + error);
    }

    // A whole number of milliseconds, however the text spells it or its key.
    void wholeDurationsReadAlike_data()
    {
        QTest::addColumn<QString>("duration");
        QTest::newRow("integer") << u"\"durationMs\":1000"_qs;
        QTest::newRow("zero fraction") << u"\"durationMs\":1000.0"_qs;
        QTest::newRow("exponent") << u"\"durationMs\":1e3"_qs;
        QTest::newRow("trailing point") << u"\"durationMs\":1000."_qs;
        QTest::newRow("key spelled with an escape") << u"\"duration\\u004ds\":1000.0"_qs;
        QTest::newRow("key spelled with a needless escape") << u"\"dur\\ationMs\":1e3"_qs;
    }

    // Every row must read as exactly 1000 ms.
    void wholeDurationsReadAlike()
    {
        QFETCH(QString, duration);
        QString error;
        const auto list = readRecordingList(u"[{\"id\":\"recording_1\",\"name\":\"a\",\"filePath\":\"/r/a.m4a\","_qs
                                                + duration + u",\"createdAt\":\"2025-01-02T03:04:05.000\"}]"_qs,
                                            &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->at(0).duration, 1000ms);
    }

    void onlyTheRecordingsOwnDurationCounts()
    {
        // durationMs members nested inside another member, including a fractional one, must
        // neither be taken as the duration nor cause a refusal.
        const QString text = u"[{\"id\":\"recording_1\",\"name\":\"a\",\"filePath\":\"/r/a.m4a\","
                             u"\"note\":{\"durationMs\":1.5,\"list\":[{\"durationMs\":2e3}]},"
                             u"\"durationMs\":1000,\"createdAt\":\"2025-01-02T03:04:05.000\"}]"_qs;
        QString error;
        const auto list = readRecordingList(text, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->at(0).duration, 1000ms);
    }

    // A name with a surrogate lacking its partner (text pasted from a broken
    // source), or starting with U+FEFF, keeps it through the preferences
    // file's UTF-8.
    void oddCharactersSurviveTheStoredText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lone high") << u"a"_qs + QChar(0xD800) + u"b"_qs;
        QTest::newRow("lone low at the end") << u"ab"_qs + QChar(0xDFFF);
        QTest::newRow("low before high") << QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("pair kept as itself") << u"Mulțumim \U0001F64F"_qs;
        QTest::newRow("leading U+FEFF") << QChar(0xFEFF) + u"Rugăciune"_qs;
    }

    void oddCharactersSurviveTheStoredText()
    {
        QFETCH(QString, name);
        // Writes the name, turns the text into UTF-8 bytes and back, then reads it. The case
        // passes only if the written text carries the odd characters in a form that this
        // conversion keeps.
        const QString text = writeRecordingList({sample().withName(name)});
        const auto back = readRecordingList(QString::fromUtf8(text.toUtf8()));
        QVERIFY(back);
        QCOMPARE(back->at(0).name, name);
    }

    // Every stored list the fuzz corpora keep, as the app reads it: the same
    // recordings or the same refusal, and what is written back read alike.
    void storedForms_data()
    {
        // recordings holds the expected summary lines. An empty error means the list must be
        // accepted. writtenBackAsStored says whether writing the read list reproduces the file's
        // text exactly.
        QTest::addColumn<QString>("file"); // under fuzz/corpus; a preferences file gives its "custom_recordings"
        QTest::addColumn<QStringList>("recordings");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("writtenBackAsStored");

        // The summary line of the recording most corpus files hold. Its name has no quotes, unlike
        // sample()'s.
        const QString evening = u"recording_1765710151123 | Binecuvântare de seară | recording_1765710151123.m4a"
                                u" | 3256000 us | 2025-12-14T11:02:31.123456 | 1.5848931924611136"_qs;
        QTest::newRow("one") << u"recording_list/one.json"_qs << QStringList{evening} << QString() << false;
        QTest::newRow("two, null gain")
            << u"recording_list/two.json"_qs
            << QStringList{evening, u"recording_2 | Înregistrare 2 | recording_1765710151123.m4a | 60000000 us"
                                    u" | 2025-12-14T11:02:31.123456 | 1"_qs}
            << QString() << false;
        QTest::newRow("empty") << u"recording_list/empty.json"_qs << QStringList{} << QString() << true;
        // QString::fromUtf8 drops the mark.
        QTest::newRow("byte-order mark") << u"recording_list/bom.json"_qs << QStringList{evening} << QString() << false;
        QTest::newRow("lone surrogates")
            << u"recording_list/surrogate.json"_qs
            << QStringList{QString(evening).replace(u"seară"_qs, u"sea"_qs + QChar(0xD800) + u'r' + QChar(0xDC00) + u'ă')}
            << QString() << false;
        // Bucharest is UTC+2 in winter; the integer gain reads as 2.0.
        QTest::newRow("zone, integer gain")
            << u"recording_list/zone.json"_qs
            << QStringList{QString(evening)
                               .replace(u"2025-12-14T11:02:31.123456 | 1.5848931924611136"_qs,
                                        u"2025-01-02T03:04:05.000 | 2"_qs)}
            << QString() << false;
        // A whole number of milliseconds however written.
        QTest::newRow("fraction") << u"recording_list/fraction.json"_qs << QStringList{evening} << QString() << false;
        QTest::newRow("exponent")
            << u"recording_list/exponent.json"_qs
            << QStringList{QString(evening).replace(u"3256000 us"_qs, u"3000000 us"_qs)} << QString() << false;
        QTest::newRow("app's own form") << u"recording_list/written.json"_qs << QStringList{evening} << QString()
                                        << true;
        // A duration outside the representable range is refused with its own message, not the
        // integer one.
        QTest::newRow("huge duration") << u"recording_list/huge-duration.json"_qs << QStringList{}
                                       << u"element 0: \"durationMs\" is out of range"_qs << false;
        QTest::newRow("nested") << u"recording_list/nested.json"_qs << QStringList{}
                                << u"element 0: not an object"_qs << false;
        QTest::newRow("preferences: full") << u"preferences/full.json"_qs << QStringList{evening} << QString() << false;
        QTest::newRow("preferences: byte-order mark in the value")
            << u"preferences/recordings-bom.json"_qs << QStringList{evening} << QString() << false;
        // This error comes from parsing the JSON text itself and reports the offset where it
        // failed.
        QTest::newRow("preferences: damaged value") << u"preferences/feff-in-string.json"_qs << QStringList{}
                                                    << u"illegal value at offset 6"_qs << false;
    }

    void storedForms()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, recordings);
        QFETCH(QString, error);
        QFETCH(bool, writtenBackAsStored);

        // The corpus files are found through VESTRANA_SOURCE_DIR, so that variable must point at
        // the source tree.
        QFile f(qEnvironmentVariable("VESTRANA_SOURCE_DIR") + u"/fuzz/corpus/"_qs + file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QString stored = QString::fromUtf8(f.readAll());
        // In a preferences file the list is a JSON string nested inside the outer object, so it is
        // extracted before being read.
        if (file.startsWith(u"preferences/"_qs))
            stored = QJsonDocument::fromJson(stored.toUtf8()).object().value(u"custom_recordings"_qs).toString();
        QString why;
        const auto list = readRecordingList(stored, &why);
        QCOMPARE(why, error);
        // A list is returned exactly when no error is expected.
        QCOMPARE(list.has_value(), error.isEmpty());
        if (!list)
            return;
        QCOMPARE(summary(*list), recordings);
        const QString written = writeRecordingList(*list);
        QCOMPARE(written == stored, writtenBackAsStored);
        // Whatever is written must read back, after a UTF-8 round trip, to the same recordings.
        const auto again = readRecordingList(QString::fromUtf8(written.toUtf8()));
        QVERIFY(again);
        QCOMPARE(*again, *list);
    }

    void listRoundTrip()
    {
        CustomRecording second = sample();
        second.id = u"recording_2"_qs;
        second.duration = 60s;
        second.volumeGain = 3.0;
        const QList<CustomRecording> list{sample().withName(u"Întâi"_qs), second};
        const QString text = writeRecordingList(list);
        // Serialising the parsed text again in compact form gives the same characters, so the
        // writer's output is already in that compact form.
        QCOMPARE(text, QString::fromUtf8(QJsonDocument::fromJson(text.toUtf8()).toJson(QJsonDocument::Compact)));
        QString error;
        const auto back = readRecordingList(text, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).name, u"Întâi"_qs);
        QCOMPARE(back->at(1), second);
        // An empty list is written as the two characters [].
        QCOMPARE(writeRecordingList({}), u"[]"_qs);
        // JSON has no infinity or NaN: null, read back as the default gain.
        for (const double odd : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
            CustomRecording r = sample();
            r.volumeGain = odd;
            const QString written = writeRecordingList({r});
            // null is checked at the end of the text because volumeGain is the last key.
            QVERIFY2(written.endsWith(u"\"volumeGain\":null}]"_qs), qPrintable(written));
            QCOMPARE(readRecordingList(written)->at(0).volumeGain, 1.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestCustomRecording)
#include "tst_custom_recording.moc"
