#include "fake_audio_player.h"
#include "platform/mpris_media_session.h"
#include "services/blessing_audio_handler.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

// The desktop's media controls, through playerctl on the session bus that the
// test environment starts.
class TestMpris : public QObject
{
    Q_OBJECT

    test::FakeAudioPlayer *fake = nullptr;
    std::unique_ptr<BlessingAudioHandler> handler;
    std::unique_ptr<MprisMediaSession> session;
    QList<PlaybackState> states;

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
        handler = std::make_unique<BlessingAudioHandler>(std::move(player));
        connect(handler.get(), &BlessingAudioHandler::playbackStateStream, this,
                [this](const PlaybackState &s) { states.append(s); });
        session = std::make_unique<MprisMediaSession>();
        QCOMPARE(session->initialize([this] { return handler.get(); }), std::nullopt);
        QCOMPARE(session->serviceName(), u"org.mpris.MediaPlayer2.vestrana"_qs);
    }

    void cleanup()
    {
        session.reset();
        handler.reset();
        states.clear();
    }

    void statusAndAlbumFollowTheSession()
    {
        QCOMPARE(playerctl({u"status"_qs}), u"Stopped"_qs);
        handler->startSession({.repetitions = 3, .formulaId = u"formula1"_qs}, std::nullopt);
        QTRY_COMPARE(playerctl({u"status"_qs}), u"Playing"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"album"_qs}), u"Formulă: Dumnezeu Tatăl"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"title"_qs}), u"Vestrana"_qs);
        fake->complete();
        QTRY_COMPARE(playerctl({u"metadata"_qs, u"album"_qs}), u"Ciclu 1 din 3"_qs);
        QCOMPARE(playerctl({u"metadata"_qs, u"mpris:length"_qs}), u"60000000"_qs);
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
        QCOMPARE(second.initialize([this] { return handler.get(); }), std::nullopt);
        QVERIFY2(second.serviceName().startsWith(u"org.mpris.MediaPlayer2.vestrana.instance"_qs),
                 qPrintable(second.serviceName()));
    }

    void noBusIsAnError()
    {
        MprisMediaSession offline(QDBusConnection(u"not-connected"_qs));
        const auto error = offline.initialize([this] { return handler.get(); });
        QVERIFY(error.has_value());
    }
};

QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
