// PulseAudioPlayer on a real audio server (tests/support/pulse-test-server):
// what it plays is recorded from the output's monitor with parec.
#include "audio/backend/pulse_audio_player.h"
#include "audio_fixtures.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace vestrana;
using namespace std::chrono;
using ProcessingState = AudioPlayer::ProcessingState;
using State = AudioPlayer::State;

namespace {

constexpr int rate = 44100;

// Everything the player reports, in order.
class EventLog
{
public:
    explicit EventLog(AudioPlayer &player)
    {
        QObject::connect(&player, &AudioPlayer::stateChanged, &m_context, [this](State state) {
            states << state;
            events << QStringLiteral("state %1 %2")
                          .arg(state.playing ? QStringLiteral("playing") : QStringLiteral("paused"))
                          .arg(QString::fromLatin1(QMetaEnum::fromType<ProcessingState>().valueToKey(
                              int(state.processingState))));
        });
        QObject::connect(&player, &AudioPlayer::positionChanged, &m_context,
                         [this](microseconds position) { positions << position; });
        QObject::connect(&player, &AudioPlayer::errorOccurred, &m_context, [this](const QString &message) {
            errors << message;
            events << QStringLiteral("error");
        });
    }

    bool completed() const { return !states.isEmpty() && states.last().processingState == ProcessingState::Completed; }

    QList<State> states;
    QList<microseconds> positions;
    QStringList errors;
    QStringList events;

private:
    QObject m_context;
};

using LoadOutcome = std::shared_ptr<std::optional<AudioPlayer::LoadResult>>;

LoadOutcome startLoad(AudioPlayer &player, const QString &source)
{
    auto outcome = std::make_shared<std::optional<AudioPlayer::LoadResult>>();
    player.load(source, [outcome](const AudioPlayer::LoadResult &result) { *outcome = result; });
    return outcome;
}

// Records an output's monitor as mono float samples.
class MonitorRecorder
{
public:
    bool start(const QString &sink)
    {
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                         QStringLiteral("--latency-msec=20")});
        if (!m_process.waitForStarted(5000))
            return false;
        // A running output delivers its silence at once; from then on nothing played is missed.
        (void)QTest::qWaitFor([this] { return m_process.bytesAvailable() > 0; }, 2000);
        m_process.readAllStandardOutput();
        return true;
    }

    ~MonitorRecorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    QVector<float> stop()
    {
        QTest::qWait(200); // what was last played reaches the monitor a little later
        m_process.terminate();
        m_process.waitForFinished(5000);
        QByteArray data = m_process.readAllStandardOutput();
        QVector<float> samples(data.size() / qsizetype(sizeof(float)));
        memcpy(samples.data(), data.constData(), size_t(samples.size()) * sizeof(float));
        return samples;
    }

private:
    QProcess m_process;
};

// Seconds of sound in a recording: 10 ms blocks above -40 dBFS.
double heardSeconds(const QVector<float> &x)
{
    const qsizetype block = rate / 100;
    int loud = 0;
    for (qsizetype start = 0; start + block <= x.size(); start += block) {
        double sum = 0;
        for (qsizetype i = start; i < start + block; ++i)
            sum += double(x[i]) * x[i];
        if (std::sqrt(sum / double(block)) > 0.01)
            ++loud;
    }
    return loud / 100.0;
}

struct Level {
    double rms = 0;
    double peak = 0;
};

// Level of the sounding part, leaving out its first and last tenth
// (onset, limiter attack, monitor edges).
Level toneLevel(const QVector<float> &x)
{
    qsizetype first = 0;
    qsizetype last = x.size() - 1;
    while (first < x.size() && std::abs(x[first]) < 0.005f)
        ++first;
    while (last > first && std::abs(x[last]) < 0.005f)
        --last;
    const qsizetype margin = (last - first) / 10;
    Level level;
    double sum = 0;
    qsizetype n = 0;
    for (qsizetype i = first + margin; i < last - margin; ++i, ++n) {
        sum += double(x[i]) * x[i];
        level.peak = std::max(level.peak, double(std::abs(x[i])));
    }
    level.rms = n > 0 ? std::sqrt(sum / double(n)) : 0.0;
    return level;
}

// The longest run of silence between the first and the last sound, in ms.
double longestHoleMs(const QVector<float> &x)
{
    qsizetype first = 0;
    qsizetype last = x.size() - 1;
    while (first < x.size() && std::abs(x[first]) < 0.01f)
        ++first;
    while (last > first && std::abs(x[last]) < 0.01f)
        --last;
    qsizetype run = 0;
    qsizetype longest = 0;
    for (qsizetype i = first; i <= last; ++i) {
        run = std::abs(x[i]) < 0.001f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * 1000.0 / rate;
}

// The sound this process has queued in the server, ahead of what is heard:
// its playback stream's buffer plus what the sink holds of it, from pactl.
std::optional<int> queuedInServerMs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    static const QRegularExpression latency(QStringLiteral("(Buffer|Sink) Latency: (\\d+) usec"));
    for (const QString &block : QString::fromUtf8(pactl.readAllStandardOutput()).split(QStringLiteral("Sink Input #"))) {
        if (!block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)))
            continue;
        qint64 usec = 0;
        for (auto it = latency.globalMatch(block); it.hasNext();)
            usec += it.next().captured(2).toLongLong();
        return int(usec / 1000);
    }
    return std::nullopt;
}

// Where a tone first falls from full level (~0.35 RMS) below `below`, in ms
// from its first sample, looking from `fromMs` on; -1 when it never does.
double fallMs(const QVector<float> &x, double fromMs, double below)
{
    qsizetype first = 0;
    while (first < x.size() && std::abs(x[first]) < 0.01f)
        ++first;
    const qsizetype block = rate / 200; // 5 ms
    for (qsizetype at = first + qsizetype(fromMs * rate / 1000); at + block <= x.size(); at += block) {
        double sum = 0;
        for (qsizetype i = at; i < at + block; ++i)
            sum += double(x[i]) * x[i];
        if (std::sqrt(sum / double(block)) < below)
            return (at - first) * 1000.0 / rate;
    }
    return -1;
}

// A private audio server (tests/support/pulse-test-server) the test can stop
// and start again on the same socket, as a desktop's server restarts.
class PrivateServer
{
public:
    explicit PrivateServer(const QString &dir)
        : m_dir(dir)
    {
    }
    ~PrivateServer() { stop(); }

    QByteArray address() const { return "unix:" + QFile::encodeName(m_dir) + "/native"; }

    QString start()
    {
        QProcess script;
        script.start(tool(), {QStringLiteral("start"), m_dir});
        if (!script.waitForFinished(30000) || script.exitCode() != 0)
            return QStringLiteral("server did not start: ") + QString::fromUtf8(script.readAllStandardError());
        m_pid = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        // A fresh output swallows its first sound: play silence through it first.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(address()));
        QProcess warmUp;
        warmUp.setProcessEnvironment(env);
        warmUp.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("sox -q -n -t raw -r 44100 -e signed -b 16 -c 2 - trim 0 2 | "
                                                           "pacat -d vestrana_out --raw --format=s16le --rate=44100 "
                                                           "--channels=2")});
        if (!warmUp.waitForFinished(30000) || warmUp.exitCode() != 0)
            return QStringLiteral("warm-up failed: ") + QString::fromUtf8(warmUp.readAllStandardError());
        return {};
    }

    void stop()
    {
        if (m_pid.isEmpty())
            return;
        QProcess::execute(tool(), {QStringLiteral("stop"), std::exchange(m_pid, QString())});
    }

private:
    static QString tool()
    {
        return qEnvironmentVariable("VESTRANA_SOURCE_DIR") + QStringLiteral("/tests/support/pulse-test-server");
    }

    QString m_dir;
    QString m_pid;
};

// Dominant frequency of x[from, from + count) by counting zero crossings.
double frequencyAt(const QVector<float> &x, qsizetype from, qsizetype count)
{
    int crossings = 0;
    for (qsizetype i = from + 1; i < from + count && i < x.size(); ++i) {
        if ((x[i - 1] < 0) != (x[i] < 0))
            ++crossings;
    }
    return crossings / 2.0 / (double(count) / rate);
}

} // namespace

class TestPulseAudioPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const auto &[name, seconds, frequency, amplitude] :
             {std::tuple{"a440.mp3", 1.0, 440.0, 0.5}, std::tuple{"a660.mp3", 1.0, 660.0, 0.5},
              std::tuple{"quiet.mp3", 1.0, 440.0, 0.25}, std::tuple{"long.mp3", 2.0, 440.0, 0.5},
              std::tuple{"longer.mp3", 3.0, 440.0, 0.5}, std::tuple{"deep.mp3", 6.0, 440.0, 0.5}}) {
            QCOMPARE(test::makeEncodedTone(path(QLatin1String(name)), seconds, frequency, amplitude), QString());
        }
        QFile corrupt(path(QStringLiteral("corrupt.mp3")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(20000, '\x5a'));
    }

    void init()
    {
        if (QMediaDevices::audioOutputs().isEmpty()
            && qstrcmp(QTest::currentTestFunction(), "noOutputDeviceFailsLoad") != 0)
            QSKIP("no audio output device (start tests/support/pulse-test-server and set PULSE_SERVER)");
    }

    void loadsPlaysAndCompletes()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        auto loaded = startLoad(player, path(QStringLiteral("a440.mp3")));
        QCOMPARE(player.state(), (State{false, ProcessingState::Loading}));
        QVERIFY(!loaded->has_value()); // reported later, never inside load()
        QTRY_VERIFY(loaded->has_value());
        QVERIFY2((*loaded)->ok(), qPrintable((*loaded)->error));
        QVERIFY((*loaded)->duration.has_value());
        QVERIFY(*(*loaded)->duration >= 990ms && *(*loaded)->duration <= 1100ms);
        QCOMPARE(player.duration(), (*loaded)->duration);
        QCOMPARE(player.state(), (State{false, ProcessingState::Ready}));

        QElapsedTimer sincePlay;
        sincePlay.start();
        player.play();
        QCOMPARE(player.state(), (State{true, ProcessingState::Ready}));
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        // Completion follows the sound, not the decoding (which ends ~200 ms earlier).
        QVERIFY2(sincePlay.elapsed() >= 990, qPrintable(QString::number(sincePlay.elapsed())));

        QCOMPARE(log.events, (QStringList{QStringLiteral("state paused Loading"), QStringLiteral("state paused Ready"),
                                          QStringLiteral("state playing Ready"),
                                          QStringLiteral("state paused Completed")}));
        QVERIFY2(log.positions.size() >= 4, qPrintable(QString::number(log.positions.size())));
        QVERIFY(std::is_sorted(log.positions.begin(), log.positions.end()));
        // The last position is the decoded length, exactly 1 s.
        QVERIFY(std::abs(log.positions.last().count() - 1000000) <= 1000);
        QCOMPARE(player.position(), log.positions.last());
    }

    void pauseKeepsPositionAndSound()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("long.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 400ms);

        player.pause();
        QCOMPARE(player.state(), (State{false, ProcessingState::Ready}));
        const microseconds held = player.position();
        const qsizetype positionsAtPause = log.positions.size();
        QTest::qWait(600); // proves no position arrives while paused: a short bound
        QCOMPARE(player.position(), held);
        QCOMPARE(log.positions.size(), positionsAtPause);

        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        // All of the 2 s were heard once: nothing lost at the pause, nothing repeated.
        const double heard = heardSeconds(monitor.stop());
        QVERIFY2(std::abs(heard - 2.0) <= 0.04, qPrintable(QString::number(heard)));
    }

    void stopSilencesAndReturnsToIdle()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("long.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 300ms);

        player.stop();
        QCOMPARE(player.state(), (State{false, ProcessingState::Idle}));
        QCOMPARE(player.position(), 0us);
        QVERIFY(!player.duration().has_value());
        const qsizetype positionsAtStop = log.positions.size();
        QTest::qWait(1000); // proves nothing more arrives after the stop: a short bound
        QVERIFY(!log.completed());
        QCOMPARE(log.positions.size(), positionsAtStop);
        const double heard = heardSeconds(monitor.stop());
        QVERIFY2(heard > 0.2 && heard < 0.9, qPrintable(QString::number(heard)));
        player.play(); // nothing loaded: nothing happens
        QCOMPARE(player.state(), (State{false, ProcessingState::Idle}));
    }

    void volumeZeroIsSilentWhileTimeRuns()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        player.setVolume(0.0);
        auto loaded = startLoad(player, path(QStringLiteral("a440.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        QElapsedTimer sincePlay;
        sincePlay.start();
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        QVERIFY(sincePlay.elapsed() >= 990);
        QVERIFY(log.positions.size() >= 4);
        const QVector<float> recorded = monitor.stop();
        QVERIFY(recorded.size() > rate);
        const float peak = std::abs(*std::max_element(recorded.begin(), recorded.end(),
                                                      [](float a, float b) { return std::abs(a) < std::abs(b); }));
        QVERIFY2(peak < 0.001f, qPrintable(QString::number(peak)));
    }

    void gainIsLouderWithoutClipping_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("minDb");
        QTest::addColumn<double>("maxDb");
        // A quarter-scale tone has room: twice the gain is twice the amplitude.
        QTest::newRow("2.0 on a quarter-scale tone") << QStringLiteral("quiet.mp3") << 2.0 << 5.5 << 6.5;
        // A half-scale tone (peaks 0.475) would reach 1.4: the limiter holds its
        // peaks at 0.98, which is still +6.3 dB, and nothing more.
        QTest::newRow("3.0 on a half-scale tone") << QStringLiteral("a440.mp3") << 3.0 << 5.5 << 6.6;
    }

    void gainIsLouderWithoutClipping()
    {
        QFETCH(QString, clip);
        QFETCH(double, gain);
        QFETCH(double, minDb);
        QFETCH(double, maxDb);

        QList<Level> levels;
        for (const double volume : {1.0, gain}) {
            PulseAudioPlayer player;
            EventLog log(player);
            MonitorRecorder monitor;
            QVERIFY(monitor.start(defaultSink()));
            player.setVolume(volume);
            auto loaded = startLoad(player, path(clip));
            QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
            levels << toneLevel(monitor.stop());
        }
        const double db = 20 * std::log10(levels[1].rms / levels[0].rms);
        QVERIFY2(db >= minDb && db <= maxDb,
                 qPrintable(QStringLiteral("%1 dB (RMS %2 -> %3)").arg(db).arg(levels[0].rms).arg(levels[1].rms)));
        QVERIFY2(levels[1].peak <= 1.0, qPrintable(QString::number(levels[1].peak)));
        // Still a sine (crest factor ~1.41): clipping would flatten it towards 1.2.
        const double crest = levels[1].peak / levels[1].rms;
        QVERIFY2(crest > 1.35, qPrintable(QStringLiteral("crest factor %1").arg(crest)));
    }

    // The output holds a quarter second ahead; a volume change must not wait
    // for that to play out. Where the level falls in the recording (counted
    // from the tone's first sample) is compared with the heard position at
    // the moment of the call, which can only be older than the truth.
    void volumeChangeIsHeardAtOnce()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("longer.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 1200ms);
        const microseconds heardAtChange = player.position();
        player.setVolume(0.25);
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        const QVector<float> x = monitor.stop();

        qsizetype first = 0;
        while (first < x.size() && std::abs(x[first]) < 0.01f)
            ++first;
        const qsizetype block = rate / 200; // 5 ms
        const auto blockRms = [&](qsizetype start) {
            double sum = 0;
            for (qsizetype i = start; i < start + block; ++i)
                sum += double(x[i]) * x[i];
            return std::sqrt(sum / double(block));
        };
        // Full level ~0.35, a quarter ~0.09: the change is where it falls past the middle.
        qsizetype fallen = first + rate; // well before the change
        while (fallen + block <= x.size() && blockRms(fallen) > 0.22)
            fallen += block;
        QVERIFY2(fallen + block <= x.size(), "the level never fell");
        const double latencyMs = (fallen - first) * 1000.0 / rate - heardAtChange.count() / 1000.0;
        qInfo() << "volume change heard after" << latencyMs << "ms";
        QVERIFY2(latencyMs >= 0 && latencyMs < 100, qPrintable(QStringLiteral("%1 ms").arg(latencyMs)));
    }

    // Out of sight the output holds about two seconds, and the player sends no
    // positions; back in view it reports at once, and the queue plays down to
    // its usual length with nothing lost, repeated or left as a hole.
    void backgroundHoldsMoreAndReportsNothing()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("deep.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(!log.positions.isEmpty());
        QTRY_VERIFY(queuedInServerMs().value_or(0) > 0);
        const int usualMs = *queuedInServerMs();

        player.setBackground(true);
        // Between one and two seconds as the server asks for a second at a time.
        QTRY_VERIFY_WITH_TIMEOUT(queuedInServerMs().value_or(0) > usualMs + 600, 3000);
        const qsizetype positionsHidden = log.positions.size();
        QTest::qWait(700);
        QCOMPARE(log.positions.size(), positionsHidden);

        QElapsedTimer sinceShown;
        sinceShown.start();
        player.setBackground(false);
        QTRY_VERIFY(log.positions.size() > positionsHidden);
        QVERIFY2(sinceShown.elapsed() < 150, qPrintable(QString::number(sinceShown.elapsed())));
        QVERIFY(log.positions.last() > 1s);
        QTRY_VERIFY_WITH_TIMEOUT(queuedInServerMs().value_or(0) <= usualMs + 100, 3000);

        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        QCOMPARE(log.errors, QStringList());
        QVERIFY(std::is_sorted(log.positions.begin(), log.positions.end()));
        const QVector<float> recorded = monitor.stop();
        const double hole = longestHoleMs(recorded);
        QVERIFY2(hole < 5.0, qPrintable(QStringLiteral("%1 ms of silence").arg(hole)));
        const double heard = heardSeconds(recorded);
        QVERIFY2(std::abs(heard - 6.0) <= 0.04, qPrintable(QString::number(heard)));
    }

    // With two seconds queued out of sight, pause, stop and a volume change
    // still act at once: they act on the queue in the server, not after it.
    void commandsActAtOnceInBackground_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("pause") << QStringLiteral("pause");
        QTest::newRow("stop") << QStringLiteral("stop");
        QTest::newRow("volume") << QStringLiteral("volume");
    }

    void commandsActAtOnceInBackground()
    {
        QFETCH(QString, command);
        PulseAudioPlayer player;
        EventLog log(player);
        player.setBackground(true);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("deep.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        QElapsedTimer sincePlay;
        sincePlay.start();
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(queuedInServerMs().value_or(0) > 1000, 3000);
        QTRY_VERIFY(sincePlay.elapsed() > 1300);

        // The sound heard by the call is at most the time since play(), and at
        // least the player's last look at it.
        const double latestMs = double(sincePlay.elapsed());
        const double earliestMs = double(player.position().count()) / 1000.0;
        if (command == QLatin1String("pause"))
            player.pause();
        else if (command == QLatin1String("stop"))
            player.stop();
        else
            player.setVolume(0.25);
        QTest::qWait(700);
        if (command == QLatin1String("pause"))
            player.play();
        if (command != QLatin1String("stop"))
            QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        const QVector<float> recorded = monitor.stop();
        QCOMPARE(log.errors, QStringList());

        // Full level ~0.35, a quarter ~0.09, silence 0: the change is where it falls past the middle.
        const double fell = fallMs(recorded, 500, 0.22);
        qInfo() << command << "heard" << fell - earliestMs << "ms after the player's last look";
        QVERIFY2(fell >= earliestMs - 30 && fell <= latestMs + 100,
                 qPrintable(QStringLiteral("fell at %1 ms, called between %2 and %3 ms").arg(fell).arg(earliestMs).arg(latestMs)));
        const double heard = heardSeconds(recorded);
        if (command == QLatin1String("pause")) // all of it, once: nothing lost, nothing repeated
            QVERIFY2(std::abs(heard - 6.0) <= 0.04, qPrintable(QString::number(heard)));
        else if (command == QLatin1String("stop")) // nothing after the stop
            QVERIFY2(std::abs(heard - fell / 1000.0) <= 0.04, qPrintable(QString::number(heard)));
        else { // quieter from the change to the end
            const double silentAt = fallMs(recorded, fell + 10, 0.01);
            QVERIFY2(silentAt >= 5990, qPrintable(QStringLiteral("silent from %1 ms").arg(silentAt)));
        }
    }

    void unreadableSourcesFail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing file") << path(QStringLiteral("missing.mp3"));
        QTest::newRow("corrupt file") << path(QStringLiteral("corrupt.mp3"));
        QTest::newRow("missing asset") << QStringLiteral("assets/audio/missing.mp3");
    }

    void unreadableSourcesFail()
    {
        QFETCH(QString, source);
        PulseAudioPlayer player;
        EventLog log(player);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to (open|decode) ")));
        auto loaded = startLoad(player, source);
        QTRY_VERIFY(loaded->has_value());
        QVERIFY(!(*loaded)->ok());
        QVERIFY2((*loaded)->error.contains(source), qPrintable((*loaded)->error));
        QCOMPARE(log.errors, QStringList{(*loaded)->error});
        QCOMPARE(log.events, (QStringList{QStringLiteral("state paused Loading"), QStringLiteral("state paused Idle"),
                                          QStringLiteral("error")}));
        player.play();
        QCOMPARE(player.state(), (State{false, ProcessingState::Idle}));

        // The player stays usable.
        auto next = startLoad(player, path(QStringLiteral("a440.mp3")));
        QTRY_VERIFY(next->has_value());
        QVERIFY2((*next)->ok(), qPrintable((*next)->error));
    }

    void newLoadInterruptsPendingOne()
    {
        PulseAudioPlayer player;
        auto first = startLoad(player, path(QStringLiteral("a440.mp3")));
        auto second = startLoad(player, path(QStringLiteral("a660.mp3")));
        QTRY_VERIFY(second->has_value());
        QVERIFY(first->has_value());
        QCOMPARE((*first)->error, QStringLiteral("Loading interrupted"));
        QVERIFY((*second)->ok());
        QCOMPARE(player.state(), (State{false, ProcessingState::Ready}));
    }

    // As the session player does: the next clip is loaded and played from the
    // completion event of the one before.
    void consecutiveClipsCompleteInOrder()
    {
        PulseAudioPlayer player;
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        const QStringList clips{path(QStringLiteral("a440.mp3")), path(QStringLiteral("a660.mp3"))};
        QStringList completed;
        QStringList failures;
        int next = 0;
        auto playNext = [&] {
            const QString clip = clips.at(next++);
            player.load(clip, [&, clip](const AudioPlayer::LoadResult &result) {
                if (!result.ok())
                    failures << result.error;
                player.play();
            });
        };
        connect(&player, &AudioPlayer::stateChanged, this, [&](State state) {
            if (state.processingState != ProcessingState::Completed)
                return;
            completed << clips.at(next - 1);
            if (next < clips.size())
                playNext();
        });
        playNext();
        QTRY_VERIFY_WITH_TIMEOUT(completed.size() == 2, 15000);
        QCOMPARE(failures, QStringList());
        QCOMPARE(completed, clips);

        const QVector<float> recorded = monitor.stop();
        const double heard = heardSeconds(recorded);
        QVERIFY2(heard >= 1.97 && heard <= 2.03, qPrintable(QString::number(heard)));
        qsizetype first = 0;
        while (first < recorded.size() && std::abs(recorded[first]) < 0.01f)
            ++first;
        const qsizetype window = rate / 4;
        const double before = frequencyAt(recorded, first + rate / 10, window);
        const double after = frequencyAt(recorded, first + rate + rate / 2, window);
        QVERIFY2(std::abs(before - 440) < 10, qPrintable(QString::number(before)));
        QVERIFY2(std::abs(after - 660) < 10, qPrintable(QString::number(after)));
    }

    void playbackMovesToNewDefaultOutput()
    {
        const QString original = defaultSink();
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                              QStringLiteral("sink_name=vestrana_test_other")});
        QVERIFY(pactl.waitForFinished(5000) && pactl.exitCode() == 0);
        const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        auto cleanUp = qScopeGuard([&] {
            test::runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), original});
            test::runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
        });

        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder before;
        MonitorRecorder after;
        QVERIFY(before.start(original));
        QVERIFY(after.start(QStringLiteral("vestrana_test_other")));
        auto loaded = startLoad(player, path(QStringLiteral("long.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 500ms);

        QCOMPARE(test::runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"),
                                                         QStringLiteral("vestrana_test_other")}),
                 QString());
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        QCOMPARE(log.errors, QStringList());

        // The 2 s were heard once, split between the two outputs.
        const double heardBefore = heardSeconds(before.stop());
        const double heardAfter = heardSeconds(after.stop());
        QVERIFY2(heardBefore > 0.4 && heardAfter > 0.4,
                 qPrintable(QStringLiteral("%1 s + %2 s").arg(heardBefore).arg(heardAfter)));
        QVERIFY2(std::abs(heardBefore + heardAfter - 2.0) <= 0.06,
                 qPrintable(QStringLiteral("%1 s + %2 s").arg(heardBefore).arg(heardAfter)));
    }

    // The sound is made off the player's thread: holding that thread (a slow
    // frame, a dialog) is never heard.
    void blockedEventLoopLeavesNoHole()
    {
        PulseAudioPlayer player;
        EventLog log(player);
        MonitorRecorder monitor;
        QVERIFY(monitor.start(defaultSink()));
        auto loaded = startLoad(player, path(QStringLiteral("longer.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 400ms);
        for (int i = 0; i < 2; ++i) {
            QThread::msleep(500);
            QTest::qWait(300);
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        QCOMPARE(log.errors, QStringList());

        const QVector<float> recorded = monitor.stop();
        const double hole = longestHoleMs(recorded);
        QVERIFY2(hole < 5.0, qPrintable(QStringLiteral("%1 ms of silence").arg(hole)));
        const double heard = heardSeconds(recorded);
        QVERIFY2(std::abs(heard - 3.0) <= 0.04, qPrintable(QString::number(heard)));
    }

    // The audio server goes away mid-sound and comes back: the loss is
    // reported at once, and later sound is heard again with the same player.
    void soundReturnsAfterTheServerRestarts()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PrivateServer server(dir.path());
        QCOMPARE(server.start(), QString());
        const QByteArray shared = qgetenv("PULSE_SERVER");
        auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", shared); });
        qputenv("PULSE_SERVER", server.address());

        PulseAudioPlayer player;
        EventLog log(player);
        auto loaded = startLoad(player, path(QStringLiteral("longer.mp3")));
        QTRY_VERIFY(loaded->has_value() && (*loaded)->ok());
        player.play();
        QTRY_VERIFY(player.position() > 500ms);

        // Counted from when the server is certainly gone: its own shutdown
        // (a script that stops it and waits) is not the player's time.
        server.stop();
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        QTRY_VERIFY_WITH_TIMEOUT(!log.errors.isEmpty(), 5000);
        QVERIFY2(sinceLoss.elapsed() < 2000, qPrintable(QString::number(sinceLoss.elapsed())));
        QCOMPARE(player.state(), (State{false, ProcessingState::Ready}));
        QCOMPARE(log.events.mid(log.events.size() - 2), (QStringList{QStringLiteral("error"),
                                                                     QStringLiteral("state paused Ready")}));
        const microseconds held = player.position();
        QVERIFY(held > 500ms && held < 3s);

        // Nothing to play on meanwhile: loading says so.
        auto refused = startLoad(player, path(QStringLiteral("a440.mp3")));
        QTRY_VERIFY(refused->has_value());
        QVERIFY2((*refused)->error.endsWith(QStringLiteral("no audio output device")), qPrintable((*refused)->error));

        QCOMPARE(server.start(), QString());
        MonitorRecorder monitor;
        QVERIFY(monitor.start(QStringLiteral("vestrana_out")));
        log.states.clear();
        auto again = startLoad(player, path(QStringLiteral("a440.mp3")));
        QTRY_VERIFY(again->has_value());
        QVERIFY2((*again)->ok(), qPrintable((*again)->error));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(log.completed(), 10000);
        const double heard = heardSeconds(monitor.stop());
        QVERIFY2(std::abs(heard - 1.0) <= 0.04, qPrintable(QString::number(heard)));
    }

    // Without an audio server there is no output device: loading fails with
    // an error instead of playing into nothing.
    void noOutputDeviceFailsLoad()
    {
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            // Run this same test in a child whose audio server does not exist.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + path(QStringLiteral("no-server")));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noOutputDeviceFailsLoad")});
            QVERIFY(child.waitForFinished(60000));
            QVERIFY2(child.exitCode() == 0, child.readAll().constData());
            return;
        }
        PulseAudioPlayer player;
        EventLog log(player);
        auto loaded = startLoad(player, path(QStringLiteral("a440.mp3")));
        QTRY_VERIFY(loaded->has_value());
        QVERIFY(!(*loaded)->ok());
        QVERIFY2((*loaded)->error.endsWith(QStringLiteral("no audio output device")), qPrintable((*loaded)->error));
        QCOMPARE(log.errors.size(), 1);
        QCOMPARE(player.state(), (State{false, ProcessingState::Idle}));
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QString defaultSink() { return QString::fromUtf8(QMediaDevices::defaultAudioOutput().id()); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestPulseAudioPlayer)
#include "tst_pulse_audio_player.moc"
