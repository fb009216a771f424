/*
 * Checks the sound mix end to end: SoundMixNotifier reads each channel's level from the
 * preferences store, clamps changes, notifies once per change and stores them, and
 * BlessingAudioHandler multiplies every step's volume by its channel's level and the overall
 * level. connectSoundMix feeds the mix to the handler, and connectDesktopVolume ties the
 * NowPlayingPublisher's volume to the same mix. MprisMediaSession then publishes that volume on
 * the session bus, where playerctl reads and sets it. The wiring is done before the session is
 * initialized, so the desktop sees the mix from its first read.
 */
#include "desktop/now_playing_publisher.h"
#include "fake_audio_player.h"
#include "fake_preferences_store.h"
#include "log_capture.h"
#include "desktop/mpris_media_session.h"
#include "app/entries.h"
#include "app/wiring.h"
#include "ui/session_config_notifier.h"
#include "ui/sound_mix_notifier.h"
#include "audio/blessing_audio_handler.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

using namespace vestrana;

// The mix: its stored levels, the volume each step plays at, live changes
// during a session, and the overall volume on the desktop's media controls.
class TestSoundMix : public QObject
{
    Q_OBJECT

    QString playerctl(const QStringList &args)
    {
        QProcess p;
        p.start(u"playerctl"_qs, QStringList{u"--player=vestrana"_qs} + args);
        // The QTest macro returns from its function on failure, so it runs in a void lambda. Its
        // polling also keeps the event loop turning, so the in-process MPRIS service can answer
        // playerctl while this waits.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000); }();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void storedLevels_data()
    {
        // Rows with an invalid QVariant insert no key at all, which is how the absent case is
        // made.
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<int>("percent");
        QTest::newRow("absent plays as today") << QVariant() << 100;
        QTest::newRow("a stored level") << QVariant(qint64(35)) << 35;
        QTest::newRow("zero") << QVariant(qint64(0)) << 0;
        QTest::newRow("above 100") << QVariant(qint64(150)) << 100;
        // A negative level does not clamp to 0: like a level above 100 or a text value, it falls
        // back to 100.
        QTest::newRow("negative") << QVariant(qint64(-5)) << 100;
        QTest::newRow("a text") << QVariant(u"50"_qs) << 100;
    }
    void storedLevels()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, percent);
        test::FakePreferencesStore store;
        if (stored.isValid())
            store.values.insert(PrefKeys::musicVolume, stored);
        SoundMixNotifier mix(&store);
        QCOMPARE(mix.state().music, percent);
        // Only the music key is ever stored here, so the other three channels always show their
        // default of 100.
        QCOMPARE(mix.state().voice, 100);
        QCOMPARE(mix.state().gong, 100);
        QCOMPARE(mix.state().overall, 100);
    }

    // Each level is clamped, stored under its own key and read back after a restart.
    void changesAreKeptAcrossRestarts()
    {
        test::FakePreferencesStore store;
        {
            SoundMixNotifier mix(&store);
            int notified = 0;
            connect(&mix, &SoundMixNotifier::stateChanged, [&] { ++notified; });
            mix.setVoice(80);
            mix.setMusic(50);
            mix.setGong(130);
            mix.setOverallFraction(0.254);
            // Each setter notified exactly once, including the one whose value was clamped.
            QCOMPARE(notified, 4);
            // Gong 130 is clamped to 100, and the overall fraction 0.254 becomes 25 percent.
            QCOMPARE(mix.state(), (SoundMix{.voice = 80, .music = 50, .gong = 100, .overall = 25}));
        }
        // The write can land after the notifier's scope has closed, so the event loop is spun
        // until it arrives.
        QTRY_COMPARE(store.values.value(PrefKeys::musicVolume), QVariant(qint64(50)));
        QCOMPARE(store.values.value(PrefKeys::voiceVolume), QVariant(qint64(80)));
        QCOMPARE(store.values.value(PrefKeys::overallVolume), QVariant(qint64(25)));
        // A fresh notifier on the same store stands in for a restart and must read back the
        // identical mix.
        SoundMixNotifier restarted(&store);
        QCOMPARE(restarted.state(), (SoundMix{.voice = 80, .music = 50, .gong = 100, .overall = 25}));
    }

    // Every step plays at its own volume times its channel's level times the
    // overall volume; silent mode still mutes the music.
    void stepsPlayAtTheirChannelsLevel_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QList<double>>("volumes"); // formula, music, gong, thanksgiving
        // With overall at 0.5 and each step's own volume at 1: formula is voice 0.8 × 0.5 = 0.4,
        // music is 0.5 × 0.5 = 0.25, gong is 0.25 × 0.5 = 0.125, and thanksgiving uses voice again
        // for 0.4.
        QTest::newRow("mix") << false << QList<double>{0.8 * 0.5, 0.5 * 0.5, 0.25 * 0.5, 0.8 * 0.5};
        QTest::newRow("silent mode") << true << QList<double>{0.8 * 0.5, 0.0, 0.25 * 0.5, 0.8 * 0.5};
    }
    void stepsPlayAtTheirChannelsLevel()
    {
        QFETCH(bool, silent);
        QFETCH(QList<double>, volumes);
        auto player = std::make_unique<test::FakeAudioPlayer>();
        auto *fake = player.get();
        BlessingAudioHandler handler(std::move(player), std::make_shared<SystemClock>());
        // The mix is set before the session starts, so the very first step already plays at the
        // mixed volume.
        handler.setMix({.voice = 80, .music = 50, .gong = 25, .overall = 50});
        handler.startSession({.repetitions = 1, .formulaId = u"formula1"_qs, .bellEnabled = true,
                              .thanksgivingFormulaEnabled = true, .silentModeEnabled = silent});
        for (int step = 0; step < 4; ++step) {
            // Waits for the fake to receive the next step's play. Calling complete() below is what
            // moves the session on to the following step.
            QTRY_COMPARE(fake->volumes.size(), step + 1);
            // qFuzzyCompare cannot compare against exactly 0, which is the muted music in silent
            // mode, so both sides are shifted by 1.
            QVERIFY2(qFuzzyCompare(1 + fake->volumes.last(), 1 + volumes.at(step)),
                     qPrintable(u"step %1: %2"_qs.arg(step).arg(fake->volumes.last())));
            fake->complete();
        }
    }

    // A change during a session applies to the step that sounds, a recording
    // keeping its own gain under the voice level.
    void liveChangeReachesTheCurrentStep()
    {
        auto player = std::make_unique<test::FakeAudioPlayer>();
        auto *fake = player.get();
        BlessingAudioHandler handler(std::move(player), std::make_shared<SystemClock>());
        // The temporary file gives the recording a path that exists on disk for the fake to play.
        QTemporaryFile file;
        QVERIFY(file.open());
        const CustomRecording recording{.id = u"recording_1"_qs, .name = u"r"_qs, .filePath = file.fileName(),
                                        .duration = std::chrono::seconds(2), .volumeGain = 2.0};
        handler.startSession({.repetitions = 1, .formulaId = u"recording_1"_qs}, recording);
        // At the default mix the recording plays at its own gain of 2.0.
        QTRY_COMPARE(fake->volumes, QList<double>{2.0});
        handler.setMix({.voice = 50});
        // The change is applied at once to the sounding recording: gain 2.0 × voice 0.5 = 1.0.
        QCOMPARE(fake->volumes.last(), 1.0);
        fake->complete();
        // Two entries belong to the recording: its start and the live change. The third entry is
        // the music step starting.
        QTRY_COMPARE(fake->volumes.size(), 3); // the music step
        handler.setMix({.voice = 50, .music = 40});
        // Music 40 percent gives 0.4, so the recording's gain does not carry over to the music
        // step.
        QCOMPARE(fake->volumes.last(), 0.4);
        handler.stopPlayback();
        const qsizetype before = fake->volumes.size();
        handler.setMix({});
        // With playback stopped, a mix change pushes no new volume to the player.
        QCOMPARE(fake->volumes.size(), before); // nothing sounds
    }

    // MPRIS Volume is the overall volume: set from playerctl it moves the
    // mix, and a change of the mix is what the desktop reads back.
    void mprisVolumeIsTheOverallVolume()
    {
        // Without a session bus the MPRIS service cannot register, so the test is skipped instead
        // of failing.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs the session bus that scripts/test-env starts");
        test::FakePreferencesStore store;
        SoundMixNotifier mix(&store);
        BlessingAudioHandler handler(std::make_unique<test::FakeAudioPlayer>(), std::make_shared<SystemClock>());
        NowPlayingPublisher desktop(&handler);
        connectSoundMix(&handler, &mix);
        connectDesktopVolume(&desktop, &mix);
        MprisMediaSession session;
        // Initialization returns an empty optional on success.
        QCOMPARE(session.initialize([&] { return &desktop; }), std::nullopt);

        // playerctl prints the volume with six decimals, so an overall of 100 reads as 1.000000.
        QCOMPARE(playerctl({u"volume"_qs}), u"1.000000"_qs);
        playerctl({u"volume"_qs, u"0.5"_qs});
        // The set arrives over D-Bus asynchronously, so the mix is polled until it reaches 50.
        QTRY_COMPARE(mix.state().overall, 50);
        QCOMPARE(playerctl({u"volume"_qs}), u"0.500000"_qs);
        mix.setOverall(30);
        // A change made on the mix side is what playerctl reads back: 30 percent becomes 0.300000.
        QCOMPARE(playerctl({u"volume"_qs}), u"0.300000"_qs);
        playerctl({u"volume"_qs, u"1.7"_qs});
        // A requested 1.7 is clamped, so the overall volume stops at 100.
        QTRY_COMPARE(mix.state().overall, 100);
    }
};

QTEST_GUILESS_MAIN(TestSoundMix)
#include "tst_sound_mix.moc"
