/*
 * Qt Test cases that pin the formula catalogue and the bridge built on it. They cover the display
 * text for a chosen formula or recording id, the shape and fields of the catalogue's entries, and
 * which formulas each gender is offered. They also cover the repetition and duration presets with
 * their labels, and the check for recording ids. Each `_data` slot adds columns and rows, and
 * QTest runs the slot of the same name once per row, reading the row through QFETCH.
 */
#include "core/durations.h"
#include "core/formula.h"
#include "core/recording_constants.h"
#include "ui/catalogue_bridge.h"

#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void displayValue_data()
    {
        QTest::addColumn<QString>("formulaId"); // empty: none configured
        QTest::addColumn<bool>("isMale");
        QTest::addColumn<bool>("withRecordings");
        QTest::addColumn<QString>("expected");

        // Together these rows show that "+" is the fallback text for no id, for an unknown id, for
        // an id whose case differs, for a recording id absent from the list, and for a recording
        // id when no list is passed at all.
        QTest::newRow("none") << QString() << true << false << u"+"_qs;
        // Only formula5 is shown with text that differs by gender; formula1 is checked on the male
        // side only.
        QTest::newRow("formula5 male") << u"formula5"_qs << true << false << u"Comuniune cu\nBrahman"_qs;
        QTest::newRow("formula5 female") << u"formula5"_qs << false << false << u"Comuniune cu\nMaha Shakti"_qs;
        QTest::newRow("formula1") << u"formula1"_qs << true << false << u"Dumnezeu Tatăl"_qs;
        QTest::newRow("unknown id") << u"formula9"_qs << true << false << u"+"_qs;
        QTest::newRow("case matters") << u"Formula1"_qs << true << false << u"+"_qs;
        // "recording_1" resolves to its name "Mea" because the fixture list holds it;
        // "recording_2" is not in that list.
        QTest::newRow("recording found") << u"recording_1"_qs << true << true << u"Mea"_qs;
        QTest::newRow("recording deleted") << u"recording_2"_qs << true << true << u"+"_qs;
        QTest::newRow("recording, no list") << u"recording_1"_qs << true << false << u"+"_qs;
    }

    void displayValue()
    {
        QFETCH(QString, formulaId);
        QFETCH(bool, isMale);
        QFETCH(bool, withRecordings);
        QFETCH(QString, expected);

        // The single custom recording used by every row; it reaches the lookup only when
        // withRecordings is true, otherwise the call gets nullptr.
        const QList<CustomRecording> recordings{{.id = u"recording_1"_qs, .name = u"Mea"_qs}};
        // A QString column cannot carry an optional, so an empty string is mapped to nullopt here.
        const std::optional<QString> id = formulaId.isEmpty() ? std::nullopt : std::optional(formulaId);
        QCOMPARE(getFormulaDisplayValue(id, isMale, withRecordings ? &recordings : nullptr), expected);
    }

    void catalogueShape()
    {
        const auto &c = formulaCatalogue();
        // The catalogue holds exactly eight entries in id order, so entry i is "formula(i+1)", for
        // example c[3] is formula4.
        QCOMPARE(c.size(), 8);
        for (int i = 0; i < c.size(); ++i) {
            QCOMPARE(c[i].id, QStringLiteral("formula%1").arg(i + 1));
            QVERIFY2(!c[i].textMale.isEmpty() && !c[i].textFemale.isEmpty(), qPrintable(c[i].id));
            QVERIFY(c[i].availableForFemale);
            QVERIFY(c[i].audioPathMale.startsWith(u"assets/audio/formulas/"_qs));
        }
        // Index 5 is formula6: its male text refuses the formula and its male duration is zero,
        // which matches offeredByGender leaving it out for men.
        QCOMPARE(c[5].textMale, u"Nu se face!"_qs);
        QCOMPARE(c[5].durationMale, 0s);
        QCOMPARE(c[0].durationFemale, 57s);
        // Shared recordings: the female variant plays the male file.
        for (int n : {2, 3, 6, 7, 8})
            QCOMPARE(c[n - 1].audioPathFemale, c[n - 1].audioPathMale);
        // findFormula returns a pointer into the catalogue itself, so identity with &c[3] is
        // compared, and a recording id yields nullptr.
        QCOMPARE(findFormula(u"formula4"_qs), &c[3]);
        QCOMPARE(findFormula(u"recording_1"_qs), nullptr);
    }

    void offeredByGender()
    {
        CatalogueBridge bridge;
        const auto male = bridge.formulasFor(true);
        // Men get 7 of the 8 formulas because formula6 is dropped; women get all 8, with formula6
        // still at index 5, so the catalogue order is kept.
        QCOMPARE(male.size(), 7);
        QVERIFY(std::none_of(male.begin(), male.end(), [](const Formula &f) { return f.id == u"formula6"_qs; }));
        const auto female = bridge.formulasFor(false);
        QCOMPARE(female.size(), 8);
        QCOMPARE(female[5].id, u"formula6"_qs);
    }

    void presets()
    {
        QCOMPARE(repetitionPresets(), (QList<int>{1, 2, 3, 5, 7, 9, 21, 49}));
        QStringList labels;
        for (const auto &p : durationPresets())
            labels << p.label;
        QCOMPARE(labels, (QStringList{u"45 s"_qs, u"1 min"_qs, u"1 min 30 s"_qs, u"2 min"_qs, u"3 min"_qs}));
        CatalogueBridge bridge;
        // presetLabel takes a raw microsecond count, so 90 s is passed as 90,000,000.
        QCOMPARE(bridge.presetLabel(std::chrono::microseconds(90s).count()), u"1 min 30 s"_qs);
        // No preset matches: the display falls back to the 60 s label.
        QCOMPARE(bridge.presetLabel(std::chrono::microseconds(75s).count()), u"1 min"_qs);
        // 60,000,001 µs matches no preset exactly and still reads "1 min", so a value one
        // microsecond off is not rounded to a neighbouring preset.
        QCOMPARE(bridge.presetLabel(std::chrono::microseconds(60s).count() + 1), u"1 min"_qs);
    }

    void recordingIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<bool>("expected");
        // The rows pin that a missing id is false, that the bare prefix "recording_" already
        // counts, and that "Recording_1" with a capital letter does not.
        QTest::newRow("absent") << QString() << true << false;
        QTest::newRow("prefix alone") << u"recording_"_qs << false << true;
        QTest::newRow("typical") << u"recording_1765710151123"_qs << false << true;
        QTest::newRow("capitalised") << u"Recording_1"_qs << false << false;
        QTest::newRow("catalogue id") << u"formula1"_qs << false << false;
    }

    void recordingIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, absent);
        QFETCH(bool, expected);
        // When absent is set, the id column is ignored and nullopt is passed.
        QCOMPARE(isRecordingId(absent ? std::nullopt : std::optional(id)), expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
