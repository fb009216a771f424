/*
 * Checks that SleepInhibitor holds exactly one inhibition while the playback states it receives
 * report playing, and releases it otherwise. Fake desktop services are exported on a separate
 * session-bus connection, so the inhibitor reaches them as it would another process. FakePortal
 * answers Inhibit with a request object whose Close lowers a shared count, FakeScreenSaver hands
 * out cookies, and RefusingScreenSaver replies with an error. Each test registers its fake, drives
 * onPlaybackState directly or through BlessingAudioHandler, and polls with QTRY because the calls
 * complete asynchronously. It then unregisters, so the next test starts with no service.
 */
#include "audio/blessing_audio_handler.h"
#include "desktop/sleep_inhibitor.h"
#include "fake_audio_player.h"
#include "log_capture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>

using namespace vestrana;
using Phase = PlaybackPhase;

namespace {

// Fake desktop services on their own bus connection, as another process would be.
class FakeRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // held points at the portal's counter, so closing any request lowers the single count the
    // tests read.
    explicit FakeRequest(int *held, QObject *parent) : QObject(parent), m_held(held) {}
public slots:
    void Close() { --*m_held; }
private:
    int *m_held;
};

class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(bus) {}
    int held = 0;
    uint lastFlags = 0;
    QString lastReason;
public slots:
    // Every call raises held and exports a fresh request object at its own numbered path. The
    // count drops again only when the inhibitor calls Close on that path.
    QDBusObjectPath Inhibit(const QString &, uint flags, const QVariantMap &options)
    {
        ++held;
        lastFlags = flags;
        lastReason = options.value(u"reason"_qs).toString();
        // m_serial makes each path unique, so a second inhibition never collides with an earlier
        // request object.
        const QString path = u"/org/freedesktop/portal/desktop/request/t/%1"_qs.arg(++m_serial);
        m_bus.registerObject(path, new FakeRequest(&held, this), QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }
private:
    QDBusConnection m_bus;
    int m_serial = 0;
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> cookies;
public slots:
    // Cookies start at 41 because the counter starts at 40 and is incremented first. An empty list
    // means every inhibition has been released.
    uint Inhibit(const QString &, const QString &) { cookies.append(++m_next); return m_next; }
    void UnInhibit(uint cookie) { cookies.removeAll(cookie); }
private:
    uint m_next = 40;
};

// A screen saver that refuses every inhibition, counting the requests.
class RefusingScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int requests = 0;
public slots:
    uint Inhibit(const QString &, const QString &)
    {
        ++requests;
        // Through QDBusContext the error reply is what the caller receives, so the 0 below never
        // reaches the inhibitor.
        sendErrorReply(QDBusError::AccessDenied, u"not allowed"_qs);
        return 0;
    }
};

// Builds a one-cycle state. failed adds an error message, which the failure row combines with
// playing false.
PlaybackState state(Phase phase, bool playing, bool failed = false)
{
    PlaybackState s{.phase = phase, .currentCycle = 1, .totalCycles = 1, .isPlaying = playing};
    if (failed)
        s.errorMessage = u"Failed to play music: broken"_qs;
    return s;
}

} // namespace

class TestSleepInhibitor : public QObject
{
    Q_OBJECT

    QDBusConnection services{QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-services"_qs)};

private slots:
    // Every test exports its fakes on this connection, so nothing can run without a session bus.
    void initTestCase() { QVERIFY2(services.isConnected(), "needs the session bus that scripts/test-env starts"); }

    // Each row is a different way of leaving playback, and every one must release the inhibition.
    void heldExactlyWhilePlaying_data()
    {
        QTest::addColumn<PlaybackState>("leave");
        QTest::newRow("pause") << state(Phase::Music, false);
        QTest::newRow("stop") << PlaybackState::idle();
        QTest::newRow("completion") << state(Phase::Complete, false);
        QTest::newRow("failure") << state(Phase::Formula, false, true);
    }

    void heldExactlyWhilePlaying()
    {
        QFETCH(PlaybackState, leave);
        FakePortal portal(services);
        QVERIFY(services.registerObject(u"/org/freedesktop/portal/desktop"_qs, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerService(u"org.freedesktop.portal.Desktop"_qs));

        SleepInhibitor inhibitor;
        // A non-playing idle state requests nothing; held reaches 1 only once Formula is playing.
        inhibitor.onPlaybackState(state(Phase::Idle, false));
        inhibitor.onPlaybackState(state(Phase::Formula, true));
        QTRY_COMPARE(portal.held, 1);
        QCOMPARE(portal.lastFlags, 12u); // suspend and idle
        QCOMPARE(portal.lastReason, SleepInhibitor::reason);
        inhibitor.onPlaybackState(state(Phase::Bell, true)); // still one inhibition
        inhibitor.onPlaybackState(leave);
        QTRY_COMPARE(portal.held, 0);
        // Once released, the inhibitor reports nothing held, as well as the portal counting zero.
        QVERIFY(!inhibitor.isHeld());

        // Unregistering keeps this portal from answering tests that expect no portal at all.
        services.unregisterService(u"org.freedesktop.portal.Desktop"_qs);
        services.unregisterObject(u"/org/freedesktop/portal/desktop"_qs, QDBusConnection::UnregisterTree);
    }

    void quickToggleEndsReleased()
    {
        FakePortal portal(services);
        QVERIFY(services.registerObject(u"/org/freedesktop/portal/desktop"_qs, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerService(u"org.freedesktop.portal.Desktop"_qs));
        SleepInhibitor inhibitor;
        inhibitor.onPlaybackState(state(Phase::Music, true));
        inhibitor.onPlaybackState(state(Phase::Music, false)); // before the portal answered
        // First waits until the portal has received the Inhibit call, then checks that the late
        // answer was closed again.
        QTRY_VERIFY(portal.lastFlags != 0);
        QTRY_COMPARE(portal.held, 0);
        QVERIFY(!inhibitor.isHeld());
        services.unregisterService(u"org.freedesktop.portal.Desktop"_qs);
        services.unregisterObject(u"/org/freedesktop/portal/desktop"_qs, QDBusConnection::UnregisterTree);
    }

    // With only the screen saver registered, the inhibitor falls back to it and gets the first
    // cookie, 41.
    void screenSaverWhereNoPortalAnswers()
    {
        FakeScreenSaver saver;
        QVERIFY(services.registerObject(u"/org/freedesktop/ScreenSaver"_qs, &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerService(u"org.freedesktop.ScreenSaver"_qs));
        {
            SleepInhibitor inhibitor;
            inhibitor.onPlaybackState(state(Phase::Music, true));
            QTRY_VERIFY(inhibitor.isHeld());
            QCOMPARE(saver.cookies, QList<uint>{41});
            inhibitor.onPlaybackState(state(Phase::Music, false));
            QTRY_VERIFY(saver.cookies.isEmpty());
            inhibitor.onPlaybackState(state(Phase::Music, true));
            // Playing again after the release takes a new cookie rather than reusing the old one.
            QTRY_COMPARE(saver.cookies.size(), 1);
        }
        // Quitting mid-session releases it too.
        QTRY_VERIFY(saver.cookies.isEmpty());
        services.unregisterService(u"org.freedesktop.ScreenSaver"_qs);
        services.unregisterObject(u"/org/freedesktop/ScreenSaver"_qs);
    }

    void noServiceIsOnlyADiagnostic()
    {
        // No fake service is registered, so the inhibitor finds none, logs under its category, and
        // holds nothing.
        test::LogCapture logs;
        SleepInhibitor inhibitor;
        inhibitor.onPlaybackState(state(Phase::Music, true));
        QTRY_VERIFY(!logs.lines(u"SleepInhibitor"_qs).filter(QRegularExpression(u"^No inhibitor service: "_qs)).isEmpty());
        QVERIFY(!inhibitor.isHeld());
    }

    // Every position update publishes a playing state; a refused inhibition is
    // asked for again at the next start or resume, not at each of them.
    void refusalIsRetriedOnlyWhenPlayingStartsAgain()
    {
        RefusingScreenSaver saver;
        QVERIFY(services.registerObject(u"/org/freedesktop/ScreenSaver"_qs, &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerService(u"org.freedesktop.ScreenSaver"_qs));
        test::LogCapture logs;
        SleepInhibitor inhibitor;
        inhibitor.onPlaybackState(state(Phase::Music, true));
        QTRY_COMPARE(saver.requests, 1);
        // A refused inhibition is logged with the same "No inhibitor service" text as a missing
        // service.
        QTRY_VERIFY(!logs.lines(u"SleepInhibitor"_qs).filter(u"No inhibitor service: "_qs).isEmpty());
        // Five more playing states in a row, as position updates would send, must not reach the
        // screen saver again.
        for (int i = 0; i < 5; ++i) {
            inhibitor.onPlaybackState(state(Phase::Music, true));
            QTest::qWait(50); // proves no new request arrives: a short bound
        }
        QCOMPARE(saver.requests, 1);
        QVERIFY(!inhibitor.isHeld());

        // A pause followed by a playing state counts as playing starting again, which sends the
        // second request.
        inhibitor.onPlaybackState(state(Phase::Music, false));
        inhibitor.onPlaybackState(state(Phase::Music, true));
        QTRY_COMPARE(saver.requests, 2);
        services.unregisterService(u"org.freedesktop.ScreenSaver"_qs);
        services.unregisterObject(u"/org/freedesktop/ScreenSaver"_qs);
    }

    // Fed by the session player, the inhibition follows what the audio player
    // really does: a lost output lets the machine sleep, a retry that plays
    // keeps it awake again.
    void followsTheSessionPlayer()
    {
        FakePortal portal(services);
        QVERIFY(services.registerObject(u"/org/freedesktop/portal/desktop"_qs, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerService(u"org.freedesktop.portal.Desktop"_qs));
        auto player = std::make_unique<test::FakeAudioPlayer>();
        test::FakeAudioPlayer *fake = player.get();
        // Only the handler's published states drive the inhibitor here. The test never calls
        // onPlaybackState itself.
        BlessingAudioHandler handler(std::move(player), std::make_shared<SystemClock>());
        SleepInhibitor inhibitor;
        connect(&handler, &BlessingAudioHandler::playbackStateStream, &inhibitor, &SleepInhibitor::onPlaybackState);

        // Starting the session publishes a playing state, which the portal sees as one inhibition.
        handler.startSession({.repetitions = 2}, std::nullopt);
        QTRY_COMPARE(portal.held, 1);
        // Losing the output makes the handler publish a non-playing state, so the inhibition is
        // released.
        fake->loseOutput(u"server gone"_qs);
        QTRY_COMPARE(portal.held, 0);
        // Resuming after the loss plays again and takes a new inhibition.
        handler.resumePlayback();
        QTRY_COMPARE(portal.held, 1);
        QVERIFY(fake->playing());
        handler.stopPlayback();
        QTRY_COMPARE(portal.held, 0);

        services.unregisterService(u"org.freedesktop.portal.Desktop"_qs);
        services.unregisterObject(u"/org/freedesktop/portal/desktop"_qs, QDBusConnection::UnregisterTree);
    }
};

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleep_inhibitor.moc"
