/*
 * Checks the shipped content against the catalogue. For each formula variant it checks the text
 * length within a tenth, the line breaks, the name placeholders and the Romanian letters. It also
 * checks which variants match or differ. Every audio asset must decode, from its ":/" resource
 * path, to the length the catalogue or the duration preset states, within a set tolerance.
 */
#include "core/durations.h"
#include "core/formula.h"
#include "audio/backend/audio_decoder.h"
#include "core/session_plan.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

namespace {

// Lengths of the runs of underscores that stand for a name the speaker says.
QList<int> placeholderRuns(const QString &text)
{
    // Gives one entry per run, in text order. "__ x ______" gives {2, 6}, and text without
    // underscores gives an empty list.
    QList<int> runs;
    static const QRegularExpression underscores(QStringLiteral("_+"));
    for (auto it = underscores.globalMatch(text); it.hasNext();)
        runs << int(it.next().capturedLength());
    return runs;
}

const Formula &formula(int number)
{
    // Numbers are 1-based: formula(1) is the first catalogue entry.
    return formulaCatalogue().at(number - 1);
}

// Decodes a compiled-in asset to the last sample and compares its length.
void verifyDecodedLength(const QString &assetPath, Duration expected, Duration tolerance)
{
    // The asset path is relative to the resource root. Existence is checked first, so a missing
    // asset reports its path rather than a decoding error.
    const QString source = QStringLiteral(":/") + assetPath;
    QVERIFY2(QFile::exists(source), qPrintable(source));
    QString error;
    const auto length = decodedLength(source, &error);
    QVERIFY2(length, qPrintable(error));
    // Passes when the decoded length lies within the tolerance on either side of the expected
    // length.
    QVERIFY2(qAbs((*length - expected).count()) <= tolerance.count(),
             qPrintable(QStringLiteral("%1 lasts %2 us, expected %3 us")
                            .arg(source).arg(length->count()).arg(expected.count())));
}

} // namespace

// The shipped content: the formula texts the catalogue compiles in and the
// audio assets the session player plays.
class TestAssets : public QObject
{
    Q_OBJECT
private slots:
    void formulaText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("isMale");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("lineBreaks"); // -1: free
        QTest::addColumn<QList<int>>("placeholders");

        // The placeholder lists hold the expected underscore run lengths. A variant with no name
        // slot expects none.
        const QList<int> none;
        const QList<int> deceasedName{6};
        const QList<int> ownName{4};
        QTest::newRow("1 male") << 1 << true << 561 << 7 << none;
        QTest::newRow("1 female") << 1 << false << 562 << 7 << none;
        QTest::newRow("2 male") << 2 << true << 229 << -1 << deceasedName;
        QTest::newRow("2 female") << 2 << false << 229 << -1 << deceasedName;
        QTest::newRow("3 male") << 3 << true << 397 << -1 << none;
        QTest::newRow("3 female") << 3 << false << 397 << -1 << none;
        QTest::newRow("4 male") << 4 << true << 194 << -1 << ownName;
        QTest::newRow("4 female") << 4 << false << 193 << -1 << ownName;
        QTest::newRow("5 male") << 5 << true << 354 << -1 << ownName;
        QTest::newRow("5 female") << 5 << false << 381 << -1 << ownName;
        // Formula 6's male text is one short sentence with no line breaks, far shorter than the
        // female text.
        QTest::newRow("6 male") << 6 << true << 11 << 0 << none;
        QTest::newRow("6 female") << 6 << false << 472 << 4 << none;
        QTest::newRow("7 male") << 7 << true << 472 << -1 << none;
        QTest::newRow("7 female") << 7 << false << 472 << -1 << none;
        QTest::newRow("8 male") << 8 << true << 443 << -1 << none;
        QTest::newRow("8 female") << 8 << false << 443 << -1 << none;
    }

    void formulaText()
    {
        QFETCH(int, number);
        QFETCH(bool, isMale);
        QFETCH(int, length);
        QFETCH(int, lineBreaks);
        QFETCH(QList<int>, placeholders);

        const QString text = formula(number).text(isMale);
        // The length may drift by a tenth of the expected value, using integer division. For 561
        // that allows 505 to 617 characters.
        QVERIFY2(qAbs(text.size() - length) <= length / 10,
                 qPrintable(QStringLiteral("%1 characters, expected about %2").arg(text.size()).arg(length)));
        // No leading or trailing whitespace or newlines.
        QCOMPARE(text, text.trimmed());
        // A negative expected count skips the line-break check.
        if (lineBreaks >= 0)
            QCOMPARE(text.count(QLatin1Char('\n')), lineBreaks);
        QCOMPARE(placeholderRuns(text), placeholders);
        // Romanian s and t take the comma below; the cedilla forms are a different letter.
        for (const QChar c : {QChar(0x015E), QChar(0x015F), QChar(0x0162), QChar(0x0163)})
            QVERIFY2(!text.contains(c), qPrintable(text));
    }

    void variantsDifferAsIntended()
    {
        // These formulas use one text for both variants.
        for (const int n : {2, 3, 7, 8})
            QCOMPARE(formula(n).textMale, formula(n).textFemale);

        // Formula 1 differs in one adjective only.
        const QStringList male = formula(1).textMale.split(QLatin1Char(' '));
        const QStringList female = formula(1).textFemale.split(QLatin1Char(' '));
        // Splitting is on single spaces, so the word counts must match before comparing word by
        // word. Changed spacing fails here.
        QCOMPARE(male.size(), female.size());
        int differing = 0;
        // bool converts to 0 or 1, so this counts the differing positions.
        for (qsizetype i = 0; i < male.size(); ++i)
            differing += male[i] != female[i];
        QCOMPARE(differing, 1);

        QVERIFY(formula(4).textMale != formula(4).textFemale);
        QVERIFY(formula(5).textMale.contains(u"Brahman"));
        QVERIFY(!formula(5).textMale.contains(u"Maha Shakti"));
        QVERIFY(formula(5).textFemale.contains(u"Maha Shakti"));
        QCOMPARE(formula(6).textMale, QStringLiteral("Nu se face!"));
        QVERIFY(formula(6).textFemale.contains(u"iubitului"));
        QVERIFY(formula(7).textMale.contains(u"iubitei"));
    }

    // The catalogue's spoken lengths pace the scrolling text, so the audio must match them.
    void formulaAudio_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Duration>("spoken");
        for (const Formula &f : formulaCatalogue()) {
            for (const bool isMale : {true, false}) {
                // A zero length marks a variant nobody says; its file is the other variant's.
                if (f.duration(isMale) == 0s)
                    continue;
                // Each row is named from the formula id and the variant, and carries that
                // variant's file and spoken length.
                QTest::addRow("%s %s", qPrintable(f.id), isMale ? "male" : "female")
                    << f.audioPath(isMale) << f.duration(isMale);
            }
        }
    }

    void formulaAudio()
    {
        QFETCH(QString, path);
        QFETCH(Duration, spoken);
        // Spoken formulas get 250 ms of tolerance, against 50 ms for music.
        verifyDecodedLength(path, spoken, 250ms);
    }

    // A music step ends with its file while the published total is the preset.
    void musicAudio_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Duration>("duration");
        for (const DurationPreset &preset : durationPresets()) {
            // One row per preset, named by its seconds. The asset is looked up by the preset's
            // whole-second length. A missing entry yields an empty path, which musicAudio rejects
            // before decoding.
            QTest::addRow("%d s", preset.seconds())
                << musicAssets().value(wholeSeconds(preset.duration)) << preset.duration;
        }
    }

    void musicAudio()
    {
        QFETCH(QString, path);
        QFETCH(Duration, duration);
        QVERIFY(!path.isEmpty());
        verifyDecodedLength(path, duration, 50ms);
    }

    void gongAndThanksgiving()
    {
        // The gong is checked only against a range of 4 to 8 seconds, not an exact length.
        const QString gong = QStringLiteral(":/") + gongAsset;
        QString error;
        const auto gongLength = decodedLength(gong, &error);
        QVERIFY2(gongLength, qPrintable(error));
        QVERIFY2(*gongLength >= 4s && *gongLength <= 8s, qPrintable(QString::number(gongLength->count())));

        // The thanksgiving file must exist, be non-empty and decode to more than one second.
        QFile thanksgiving(QStringLiteral(":/") + thanksgivingAsset);
        QVERIFY(thanksgiving.exists());
        QVERIFY(thanksgiving.size() > 0);
        const auto thanksgivingLength = decodedLength(thanksgiving.fileName(), &error);
        QVERIFY2(thanksgivingLength && *thanksgivingLength > 1s, qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
