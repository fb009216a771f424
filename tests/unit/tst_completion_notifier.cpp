/*
 * Tests for CompletionNotifier: the summary text it builds and the desktop notification it sends
 * over D-Bus when a session completes while the window is not active. PrivateDesktop starts a
 * private dbus-daemon, then a Python recorder that serves the notification interfaces on that bus
 * and prints each call it receives as one JSON line. The test reads those lines into received and
 * hands the notifier a connection to the same bus. The recorder's arguments choose between no
 * portal, a working portal and a failing one, so the tests can see which D-Bus method the notifier
 * ends up calling. Received calls are collected only while the event loop runs, which is why the
 * tests wait with QTRY_COMPARE and qWait.
 */
#include "desktop/completion_notifier.h"

#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace vestrana;
using namespace std::chrono;

namespace {

// currentCycle is set equal to totalCycles, so every state reads as the last cycle. totalDuration
// carries the length of one cycle: 7 cycles of 90 s summarise as "7 repetări × 1 min 30 s".
PlaybackState state(PlaybackPhase phase, qint64 cycles = 1, seconds cycleLength = 60s)
{
    return PlaybackState{.phase = phase, .totalDuration = cycleLength, .currentCycle = cycles, .totalCycles = cycles};
}

// A bus of the test's own with the recording notification services on it.
class PrivateDesktop
{
public:
    explicit PrivateDesktop(const QStringList &recorderArgs)
    {
        // --nofork keeps the daemon as the child so it can be killed later, and --print-address=1
        // writes the bus address to stdout for the readLine below.
        daemon.start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--print-address=1"_qs});
        // Any failed step returns early and leaves bus null, so ready() reports false and the test
        // stops with its own message.
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
            return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, address);
        recorder.setProcessEnvironment(env);
        // The recorder's stderr goes straight to the test's stderr, while its stdout stays
        // readable for the JSON lines.
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString script = qEnvironmentVariable("VESTRANA_SOURCE_DIR") + u"/tests/support/notification_recorder.py"_qs;
        recorder.start(u"/usr/bin/python3"_qs, QStringList{script} + recorderArgs);
        // The recorder prints "ready" once its services are on the bus; waiting for it keeps the
        // notifier from calling before anyone listens.
        if (!recorder.waitForReadyRead(10000) || recorder.readLine().trimmed() != "ready")
            return;
        // Each complete stdout line is parsed as a JSON object and appended in arrival order;
        // blank lines are skipped.
        QObject::connect(&recorder, &QProcess::readyReadStandardOutput, [this] {
            while (recorder.canReadLine()) {
                const QByteArray line = recorder.readLine().trimmed();
                if (!line.isEmpty())
                    received << QJsonDocument::fromJson(line).object();
            }
        });
        // The connection gets a fixed name so the destructor can remove it from Qt's registry by
        // that name.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, u"notifier-test"_qs));
    }

    ~PrivateDesktop()
    {
        // The connection object is dropped and the named connection removed before the processes
        // are killed, so Qt is not left holding a connection to a dead daemon.
        bus.reset();
        QDBusConnection::disconnectFromBus(u"notifier-test"_qs);
        for (QProcess *p : {&recorder, &daemon}) {
            p->kill();
            p->waitForFinished();
        }
    }

    // ready() is true only when the daemon, the recorder and the connection all came up.
    bool ready() const { return bus && bus->isConnected(); }

    QStringList bodies() const
    {
        QStringList out;
        for (const auto &r : received)
            out << r.value(u"body"_qs).toString();
        return out;
    }

    QProcess daemon;
    QProcess recorder;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
    QList<QJsonObject> received;
};

// Long enough for a stray second call to arrive over a local bus.
constexpr int kSettleMs = 300;

} // namespace

class TestCompletionNotifier : public QObject
{
    Q_OBJECT
private slots:
    void summaryMatchesTheCompletionView_data()
    {
        QTest::addColumn<qint64>("cycles");
        QTest::addColumn<qint64>("lengthUs");
        QTest::addColumn<QString>("expected");
        // The rows show singular "repetare" for 1, "repetări" for 2, 3 and 7, and "de repetări"
        // for 21 and 49. Lengths under a minute show seconds only, and sub-second fractions are
        // dropped, so 120,999,999 µs reads "2 min". Seconds are not zero-padded: 185 s reads "3
        // min 5 s".
        QTest::newRow("one, a minute") << qint64(1) << qint64(60'000'000) << u"1 repetare × 1 min"_qs;
        QTest::newRow("seven, a minute and a half") << qint64(7) << qint64(90'000'000) << u"7 repetări × 1 min 30 s"_qs;
        QTest::newRow("under a minute") << qint64(3) << qint64(45'000'000) << u"3 repetări × 45 s"_qs;
        QTest::newRow("fraction dropped") << qint64(2) << qint64(120'999'999) << u"2 repetări × 2 min"_qs;
        QTest::newRow("single-digit seconds") << qint64(49) << qint64(185'000'000) << u"49 de repetări × 3 min 5 s"_qs;
        QTest::newRow("twenty-one") << qint64(21) << qint64(60'000'000) << u"21 de repetări × 1 min"_qs;
    }

    void summaryMatchesTheCompletionView()
    {
        QFETCH(qint64, cycles);
        QFETCH(qint64, lengthUs);
        QFETCH(QString, expected);
        // The helper's default length is overwritten with the row's microsecond value.
        PlaybackState s = state(PlaybackPhase::Complete, cycles);
        s.totalDuration = microseconds(lengthUs);
        QCOMPARE(CompletionNotifier::summary(s), expected);
    }

    void notifiesThroughThePortalWhereItAnswers_data()
    {
        QTest::addColumn<QStringList>("recorderArgs");
        QTest::addColumn<QString>("method");
        // Without a portal the call is Notify. With a working portal it is AddNotification. When
        // the portal is present but fails, the notifier falls back to Notify.
        QTest::newRow("no portal") << QStringList() << u"Notify"_qs;
        QTest::newRow("portal") << QStringList{u"--portal"_qs} << u"AddNotification"_qs;
        QTest::newRow("portal without a backend") << QStringList{u"--portal-fails"_qs} << u"Notify"_qs;
    }

    void notifiesThroughThePortalWhereItAnswers()
    {
        QFETCH(QStringList, recorderArgs);
        QFETCH(QString, method);
        PrivateDesktop desktop(recorderArgs);
        QVERIFY2(desktop.ready(), "dbus-daemon and the python recorder must start");

        // The window-active callback always returns false, so every completion counts as happening
        // behind other windows.
        CompletionNotifier notifier([] { return false; }, *desktop.bus);
        // The Music state comes first so that the following Complete is a change of phase.
        notifier.onPlaybackState(state(PlaybackPhase::Music, 7, 90s));
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 7, 90s));

        // QTRY_COMPARE spins the event loop until the first call arrives; the settle wait then
        // makes sure no second call follows.
        QTRY_COMPARE(desktop.received.size(), 1);
        QTest::qWait(kSettleMs);
        QCOMPARE(desktop.received.size(), 1);
        const QJsonObject got = desktop.received.constFirst();
        QCOMPARE(got.value(u"method"_qs).toString(), method);
        QCOMPARE(got.value(u"title"_qs).toString(), u"Sesiune completă"_qs);
        QCOMPARE(got.value(u"body"_qs).toString(), u"7 repetări × 1 min 30 s"_qs);
        // The icon and the desktop-entry hint are checked only on the Notify path.
        if (method == u"Notify"_qs) {
            QCOMPARE(got.value(u"app_icon"_qs).toString(), u"ro.vestrana.Vestrana"_qs);
            QCOMPARE(got.value(u"hints"_qs).toObject().value(u"desktop-entry"_qs).toString(), u"ro.vestrana.Vestrana"_qs);
        }
    }

    // Nothing while the window is in front; one notice per completed session,
    // however often the player republishes the completed state.
    void onlyForSessionsThatEndBehindOtherWindows()
    {
        PrivateDesktop desktop({});
        QVERIFY2(desktop.ready(), "dbus-daemon and the python recorder must start");
        bool active = true;
        // The callback reads active at every state, so the test can flip it between calls.
        CompletionNotifier notifier([&active] { return active; }, *desktop.bus);

        // Trace: the Complete(3) seen while active sends nothing, and republishing it after active
        // turns false still sends nothing. After Idle, the Music-to-Complete(7) step sends one
        // notice and the repeated Complete(7) none. Complete(2) straight after Idle sends the
        // second notice, giving the two bodies below.
        notifier.onPlaybackState(state(PlaybackPhase::Bell, 3));
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 3));
        active = false;
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 3));
        notifier.onPlaybackState(state(PlaybackPhase::Idle));
        notifier.onPlaybackState(state(PlaybackPhase::Music, 7));
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 7));
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 7));
        notifier.onPlaybackState(state(PlaybackPhase::Idle));
        notifier.onPlaybackState(state(PlaybackPhase::Complete, 2));

        QTRY_COMPARE(desktop.received.size(), 2);
        QTest::qWait(kSettleMs);
        QCOMPARE(desktop.bodies(), (QStringList{u"7 repetări × 1 min"_qs, u"2 repetări × 1 min"_qs}));
    }

    // No bus at all: the session still ends quietly, nothing is thrown or waited for.
    void withoutABusNothingIsSent()
    {
        // Connecting to a socket that does not exist yields a connection that is not connected,
        // under the name "none", which is removed at the end.
        const QDBusConnection none = QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_qs, u"none"_qs);
        CompletionNotifier notifier([] { return false; }, none);
        // ignoreMessage makes this info message expected: the test fails if the notifier does not
        // log it, and it is kept out of the output.
        QTest::ignoreMessage(QtInfoMsg, "No session bus; the completed session is not announced");
        notifier.onPlaybackState(state(PlaybackPhase::Complete));
        QDBusConnection::disconnectFromBus(u"none"_qs);
    }
};

QTEST_GUILESS_MAIN(TestCompletionNotifier)
#include "tst_completion_notifier.moc"
