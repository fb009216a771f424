#include "core/now_playing.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;
using Phase = PlaybackPhase;

// What the desktop's now-playing entry shows for each step of a session.
class TestNowPlaying : public QObject
{
    Q_OBJECT

private slots:
    void entryPerStep_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("formulaId"); // empty: music only
        QTest::addColumn<bool>("isMale");
        QTest::addColumn<QString>("recordingName"); // empty: no recording
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("album");

        QTest::newRow("formula, male, on one line")
            << Phase::Formula << u"formula5"_qs << true << QString() << 1 << 3
            << u"Comuniune cu Brahman"_qs << u"Formulă: Comuniune cu\nBrahman"_qs;
        QTest::newRow("formula, female")
            << Phase::Formula << u"formula5"_qs << false << QString() << 2 << 3
            << u"Comuniune cu Maha Shakti"_qs << u"Formulă: Comuniune cu\nMaha Shakti"_qs;
        QTest::newRow("formula no longer in the catalogue")
            << Phase::Formula << u"formula99"_qs << true << QString() << 1 << 1
            << u"Dumnezeu Tatăl"_qs << u"Formulă: Dumnezeu Tatăl"_qs;
        QTest::newRow("recording")
            << Phase::Formula << u"recording_1"_qs << true << u"A mea"_qs << 1 << 2
            << u"A mea"_qs << u"Înregistrare: A mea"_qs;
        QTest::newRow("music, several cycles")
            << Phase::Music << u"formula1"_qs << true << QString() << 2 << 3
            << u"Muzică de binecuvântare"_qs << u"Ciclu 2 din 3"_qs;
        QTest::newRow("music only, one cycle")
            << Phase::Music << QString() << true << QString() << 1 << 1
            << u"Muzică de binecuvântare"_qs << u"Sesiune de binecuvântare"_qs;
        QTest::newRow("gong after a recording")
            << Phase::Bell << u"recording_1"_qs << false << u"A mea"_qs << 3 << 3
            << u"Gong"_qs << u"Ciclu 3 din 3"_qs;
        QTest::newRow("thanksgiving")
            << Phase::ThanksgivingFormula << u"formula2"_qs << false << QString() << 1 << 1
            << u"Formula de mulțumire"_qs << u"Sesiune de binecuvântare"_qs;
    }

    void entryPerStep()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, formulaId);
        QFETCH(bool, isMale);
        QFETCH(QString, recordingName);
        QFETCH(int, cycle);
        QFETCH(int, cycles);
        QFETCH(QString, title);
        QFETCH(QString, album);

        SessionConfig config{.repetitions = cycles, .isMale = isMale};
        if (!formulaId.isEmpty())
            config.formulaId = formulaId;
        std::optional<CustomRecording> recording;
        if (!recordingName.isEmpty())
            recording = CustomRecording{.id = formulaId, .name = recordingName, .filePath = u"/tmp/r.m4a"_qs};
        const PlaybackState state{.phase = phase, .position = 3s, .totalDuration = 60s,
                                  .currentCycle = cycle, .totalCycles = cycles, .isPlaying = true};

        const MediaItem item = nowPlayingItem(state, config, recording, 7, 9s);
        QCOMPARE(item.title, title);
        QCOMPARE(item.album, album);
        QCOMPARE(item.artist, u"Vestrana"_qs);
        QCOMPARE(item.duration, 9s); // the step's own audio, not the cycle
    }

    // A new id for every step and every session, the same one for a step played
    // again; each fits in a D-Bus object path.
    void idsTellStepsApart()
    {
        const SessionConfig config{.repetitions = 2, .formulaId = u"formula1"_qs};
        const auto id = [&](quint64 session, qint64 cycle, Phase phase) {
            const PlaybackState state{.phase = phase, .currentCycle = cycle, .totalCycles = 2};
            return nowPlayingItem(state, config, std::nullopt, session, 1s).id;
        };
        QSet<QString> seen;
        for (quint64 session : {1, 2}) {
            for (qint64 cycle : {1, 2}) {
                for (Phase phase : {Phase::Formula, Phase::Music, Phase::Bell, Phase::ThanksgivingFormula}) {
                    const QString value = id(session, cycle, phase);
                    QVERIFY2(QRegularExpression(u"^[A-Za-z0-9_]+$"_qs).match(value).hasMatch(), qPrintable(value));
                    QVERIFY2(!seen.contains(value), qPrintable(value));
                    seen.insert(value);
                }
            }
        }
        QCOMPARE(id(2, 1, Phase::Music), id(2, 1, Phase::Music));
    }
};

QTEST_GUILESS_MAIN(TestNowPlaying)
#include "tst_now_playing.moc"
