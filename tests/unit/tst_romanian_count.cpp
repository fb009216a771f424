/*
 * Checks the Romanian count phrases, each of which joins a number to its noun in singular or
 * plural and adds "de" where the grammar wants it. The rows trace the rule: 1 takes the singular,
 * 0 and 2 to 19 take the plural alone, and 20 up to 100 take "de", while 101, 119 and 1001 drop it
 * again because their last two digits fall in 1 to 19. The same rule is checked for five nouns,
 * through one table of rows and a lookup from noun name to function.
 */
#include "core/romanian_count.h"

#include <QTest>
#include <functional>

using namespace vestrana;
using namespace Qt::StringLiterals;

class TestRomanianCount : public QObject
{
    Q_OBJECT
private slots:
    void numberWithItsNoun_data()
    {
        QTest::addColumn<QString>("noun");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // Each row is a noun name, a count and the exact phrase expected.
        const struct {
            const char *noun;
            qint64 n;
            QString text;
        } rows[] = {
            {"repetitions", 0, u"0 repetări"_s},
            {"repetitions", 1, u"1 repetare"_s},
            {"repetitions", 2, u"2 repetări"_s},
            {"repetitions", 19, u"19 repetări"_s},
            {"repetitions", 20, u"20 de repetări"_s},
            {"repetitions", 21, u"21 de repetări"_s},
            {"repetitions", 49, u"49 de repetări"_s},
            {"repetitions", 100, u"100 de repetări"_s},
            {"repetitions", 101, u"101 repetări"_s},
            {"repetitions", 119, u"119 repetări"_s},
            {"repetitions", 120, u"120 de repetări"_s},
            {"repetitions", 1001, u"1001 repetări"_s},
            {"repetitions", 1000, u"1000 de repetări"_s},
            {"minutes", 1, u"1 minut"_s},
            {"minutes", 5, u"5 minute"_s},
            {"minutes", 45, u"45 de minute"_s},
            {"seconds", 1, u"1 secundă"_s},
            {"seconds", 10, u"10 secunde"_s},
            {"seconds", 60, u"60 de secunde"_s},
            {"days", 0, u"0 zile"_s},
            {"days", 1, u"1 zi"_s},
            {"days", 3, u"3 zile"_s},
            {"days", 200, u"200 de zile"_s},
            {"sessions", 1, u"1 sesiune"_s},
            {"sessions", 22, u"22 de sesiuni"_s},
        };
        // Row names like "repetitions 20" come from the noun and count, so each pair appears only
        // once.
        for (const auto &r : rows)
            QTest::addRow("%s %lld", r.noun, r.n) << QString::fromLatin1(r.noun) << r.n << r.text;
    }
    void numberWithItsNoun()
    {
        QFETCH(QString, noun);
        QFETCH(qint64, n);
        QFETCH(QString, text);
        // Every noun used in the rows is a key here, so the lookup always finds a function.
        const QHash<QString, std::function<QString(qint64)>> say{
            {u"repetitions"_s, romanian::repetitions}, {u"minutes"_s, romanian::minutes},
            {u"seconds"_s, romanian::seconds},         {u"days"_s, romanian::days},
            {u"sessions"_s, romanian::sessions},
        };
        QCOMPARE(say.value(noun)(n), text);
    }
};

QTEST_GUILESS_MAIN(TestRomanianCount)
#include "tst_romanian_count.moc"
