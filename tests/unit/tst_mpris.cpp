#include "desktop/now_playing_publisher.h"
#include "fake_audio_player.h"
#include "fake_clock.h"
#include "desktop/mpris_media_session.h"
#include "audio/blessing_audio_handler.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFileInfo>
#include <QUrl>
#include <QProcess>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

// Records the signals it is given.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    QList<qlonglong> positions;
public slots:
    void record(const QDBusMessage &message) { positions.append(message.arguments().value(0).toLongLong()); }
};

// The desktop's media controls, through playerctl on the session bus that the
// test environment starts.
class TestMpris : public QObject
{
    Q_OBJECT

    test::FakeAudioPlayer *fake = nullptr;
    std::unique_ptr<BlessingAudioHandler> handler;
    std::unique_ptr<NowPlayingPublisher> desktop;
    std::unique_ptr<MprisMediaSession> session;
    QList<PlaybackState> states;

    // Reads a player property from another connection, as a desktop would,
    // without blocking the loop that answers.
    QVariant readProperty(const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(session->serviceName(), MprisMediaSession::objectPath,
                                                          u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
        get << u"org.mpris.MediaPlayer2.Player"_qs << name;
        QDBusPendingCall call = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_qs).asyncCall(get);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 10000); }();
        const QDBusMessage reply = call.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // Runs playerctl without blocking the event loop, which must answer its calls.
    QString playerctl(const QStringList &args)
    {
        QProcess p;
        p.start(u"playerctl"_qs, QStringList{u"--player=vestrana"_qs} + args);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000); }();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs the session bus that scripts/test-env starts");
    }

    void init()
    {
        auto player = std::make_unique<test::FakeAudioPlayer>();
        fake = player.get();
        handler = std::make_unique<BlessingAudioHandler>(std::move(player), std::make_shared<SystemClock>());
        desktop = std::make_unique<NowPlayingPublisher>(handler.get());
        connect(handler.get(), &BlessingAudioHandler::playbackStateStream, this,
                [this](const PlaybackState &s) { states.append(s); });
        session = std::make_unique<MprisMediaSession>();
        QCOMPARE(session->initialize([this] { return desktop.get(); }), std::nullopt);
        QCOMPARE(session->serviceName(), u"org.mpris.MediaPlayer2.vestrana"_qs);
    }

    void cleanup()
    {
        session.reset();
        desktop.reset();
        handler.reset();
        states.clear();
    }

    void statusAndAlbumFollowTheSession()
    {
        QCOMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
        handler->startSession({.repetitions = 3, .formulaId = u"formula1"_qs}, std::nullopt);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"album"_qs}), u"Formulă: Dumnezeu Tatăl"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"title"_qs}), u"Dumnezeu Tatăl"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"artist"_qs}), u"Vestrana"_qs);
        fake->complete();
        QTRY_COMPARE(playerctl({u"metadata"_qs, u"album"_qs}), u"Ciclu 1 din 3"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"title"_qs}), u"Muzică de binecuvântare"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"mpris:length"_qs}), u"1000000"_qs); // the music file's length
        // The picture is the app's icon, a file that is there.
        const QUrl art(playerctl({u"metadata"_qs, u"mpris:artUrl"_qs}));
        QVERIFY2(art.isLocalFile() && QFileInfo(art.toLocalFile()).isFile(), qPrintable(art.toString()));
    }

    // A new track for every step, announced by Seeked when the position jumps:
    // to the next step's start, or back to the start of a step played again.
    void tracksAndSeeked()
    {
        // The desktop's position runs on by this clock; the fake's positions
        // follow it, as a real player's follow the time that passes.
        auto time = std::make_shared<test::FakeClock>();
        desktop->setClock(time);
        qint64 stepStart = 0;
        const auto elapsed = [&] { return std::chrono::milliseconds(time->currentMsSinceEpoch() - stepStart); };
        fake->lengths.insert(musicAssets().value(60), 1500ms);
        fake->lengths.insert(gongAsset, 7s);
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_qs);
        SignalLog seeked;
        QVERIFY(client.connect(session->serviceName(), MprisMediaSession::objectPath, u"org.mpris.MediaPlayer2.Player"_qs,
                               u"Seeked"_qs, &seeked, SLOT(record(QDBusMessage))));
        // playerctl quotes an object path.
        const auto track = [this] { return playerctl({u"metadata"_qs, u"mpris:trackid"_qs}).remove(u'\''); };
        const auto position = [this] { return playerctl({u"position"_qs}).toDouble(); };

        handler->startSession({.repetitions = 2, .bellEnabled = true}, std::nullopt);
        stepStart = time->currentMsSinceEpoch();
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        const QString music = track();
        QVERIFY2(music.startsWith(u'/') && !music.startsWith(u"/org/mpris"_qs), qPrintable(music));
        time->advance(600ms);
        QVERIFY(qAbs(position() - 0.6) < 0.01); // ran on with nothing published
        fake->emitPosition(elapsed());
        time->advance(900ms);
        fake->complete(); // at its 1.5 s end
        QTRY_COMPARE(playerctl({u"metadata"_qs, u"title"_qs}), u"Gong"_qs);
        stepStart = time->currentMsSinceEpoch();
        const QString gong = track();
        QVERIFY(gong != music);
        QCOMPARE(playerctl({u"metadata"_qs, u"mpris:length"_qs}), u"7000000"_qs);
        // Playing on was no jump; the gong's start, back to 0, is.
        QTRY_COMPARE(seeked.positions, QList<qlonglong>{0});
        // The gong's position moves on though nothing is published meanwhile.
        const double first = position();
        time->advance(300ms);
        QVERIFY(qAbs(position() - (first + 0.3)) < 0.01);

        // A failure mid-gong, then play: the gong again from its start, same track.
        time->advance(900ms);
        const auto reached = elapsed();
        fake->emitPosition(reached);
        fake->loseOutput(u"server gone"_qs);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Paused"_qs);
        QVERIFY(qAbs(position() - reached.count() / 1000.0) < 0.001);
        QCOMPARE(seeked.positions, QList<qlonglong>{0});
        playerctl({u"play"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(track(), gong);
        QTRY_COMPARE(seeked.positions, (QList<qlonglong>{0, 0}));

        fake->complete();
        QTRY_COMPARE(playerctl({u"metadata"_qs, u"title"_qs}), u"Muzică de binecuvântare"_qs);
        const QString secondMusic = track();
        QVERIFY(secondMusic != music && secondMusic != gong);
    }

    // Play while no session runs starts one as configured; without a way to
    // start, the desktop is not offered play.
    void playFromIdleStarts()
    {
        QCOMPARE(readProperty(u"CanPlay"_qs), QVariant(false));
        int starts = 0;
        desktop->setIdleStart([&] {
            ++starts;
            handler->startSession({.repetitions = 1}, std::nullopt);
        });
        QCOMPARE(readProperty(u"CanPlay"_qs), QVariant(true));
        QCOMPARE(readProperty(u"CanPause"_qs), QVariant(false));

        playerctl({u"play"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(starts, 1);
        QCOMPARE(readProperty(u"CanPause"_qs), QVariant(true));
        playerctl({u"play-pause"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Paused"_qs);
        playerctl({u"play"_qs}); // a held session resumes, it does not start again
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(starts, 1);

        playerctl({u"stop"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
        playerctl({u"play-pause"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(starts, 2);
    }

    void playerctlSteersTheSession()
    {
        handler->startSession({.repetitions = 2}, std::nullopt);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);

        playerctl({u"pause"_qs});
        QTRY_VERIFY(!states.isEmpty() && !states.last().isPlaying);
        QVERIFY(!fake->playing());
        QCOMPARE(playerctl({u"status"_qs}), u"Paused"_qs);

        playerctl({u"play"_qs});
        QTRY_VERIFY(states.last().isPlaying);
        QVERIFY(fake->playing());

        playerctl({u"play-pause"_qs});
        QTRY_VERIFY(!states.last().isPlaying);

        playerctl({u"stop"_qs});
        QTRY_COMPARE(states.last(), PlaybackState::idle());
        QCOMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
    }

    // After the end the desktop's play starts the session as set up once more.
    void playAfterTheEndStartsAgain()
    {
        int starts = 0;
        desktop->setIdleStart([&] {
            ++starts;
            handler->startSession({.repetitions = 1}, std::nullopt);
        });
        handler->startSession({.repetitions = 1}, std::nullopt);
        QTRY_VERIFY(!states.isEmpty() && states.last().isPlaying);
        fake->complete();
        QTRY_COMPARE(states.last().phase, PlaybackPhase::Complete);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
        playerctl({u"play"_qs});
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(starts, 1);
        QCOMPARE(states.last().phase, PlaybackPhase::Music);
    }

    // The desktop offers what the app's buttons offer, from the same rule: in
    // every step, the closing formula's too, stop ends the session; after the
    // end it returns to the set-up, as the app's "Înapoi" does.
    void stopInEveryStep_data()
    {
        QTest::addColumn<int>("stepsDone");
        QTest::addColumn<PlaybackPhase>("phase");
        QTest::newRow("formula") << 0 << PlaybackPhase::Formula;
        QTest::newRow("music") << 1 << PlaybackPhase::Music;
        QTest::newRow("gong") << 2 << PlaybackPhase::Bell;
        QTest::newRow("thanksgiving") << 3 << PlaybackPhase::ThanksgivingFormula;
        QTest::newRow("complete") << 4 << PlaybackPhase::Complete;
    }
    void stopInEveryStep()
    {
        QFETCH(int, stepsDone);
        QFETCH(PlaybackPhase, phase);
        desktop->setIdleStart([] {});
        handler->startSession({.repetitions = 1, .formulaId = u"formula1"_qs, .bellEnabled = true,
                               .thanksgivingFormulaEnabled = true},
                              std::nullopt);
        QTRY_VERIFY(!states.isEmpty() && states.last().isPlaying);
        const PlaybackPhase steps[] = {PlaybackPhase::Formula, PlaybackPhase::Music, PlaybackPhase::Bell,
                                       PlaybackPhase::ThanksgivingFormula, PlaybackPhase::Complete};
        for (int i = 1; i <= stepsDone; ++i) {
            fake->complete();
            QTRY_COMPARE(states.last().phase, steps[i]);
        }
        QCOMPARE(states.last().phase, phase);
        const PlaybackCommands offered = playbackCommands(states.last());
        QTRY_COMPARE(readProperty(u"CanPause"_qs), QVariant(offered.pause || offered.resume));
        // Desktop controls send stop only to a player that can play.
        QCOMPARE(readProperty(u"CanPlay"_qs), QVariant(true));
        QVERIFY(offered.stop);
        playerctl({u"stop"_qs});
        QTRY_COMPARE(states.last(), PlaybackState::idle());
        QCOMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
    }

    // A session held by a failure reads as paused on the desktop, and its play
    // control retries the step.
    void failureReadsPausedAndPlayRetries()
    {
        handler->startSession({.repetitions = 2}, std::nullopt);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        fake->loseOutput(u"server gone"_qs);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Paused"_qs);
        QVERIFY(states.last().errorMessage);

        const qsizetype loads = fake->loads.size();
        playerctl({u"play"_qs});
        QTRY_VERIFY(states.last().isPlaying);
        QCOMPARE(fake->loads.size(), loads + 1);
        QCOMPARE(states.last().errorMessage, std::nullopt);
        QCOMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
    }

    void secondInstanceFallsBackToItsOwnName()
    {
        // A second process has its own connection to the bus.
        MprisMediaSession second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second"_qs));
        QCOMPARE(second.initialize([this] { return desktop.get(); }), std::nullopt);
        QVERIFY2(second.serviceName().startsWith(u"org.mpris.MediaPlayer2.vestrana.instance"_qs),
                 qPrintable(second.serviceName()));
    }

    void noBusIsAnError()
    {
        MprisMediaSession offline(QDBusConnection(u"not-connected"_qs));
        const auto error = offline.initialize([this] { return desktop.get(); });
        QVERIFY(error.has_value());
    }
};

QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
