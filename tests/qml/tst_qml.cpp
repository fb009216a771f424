#include "app/entries.h"
#include "app/provider_container.h"
#include "audio/blessing_audio_handler.h"
#include "audio/recording_service.h"
#include "journal/journal.h"
#include "ui/playback_state_holder.h"
#include "ui/recording_session_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"
#include "fake_audio_player.h"
#include "fake_audio_recorder.h"
#include "fake_clock.h"
#include "fake_preferences_store.h"
#include "app/entries.h"
#include "app/input_method_choice.h"
#include "app/provider_container.h"
#include "app/qt_translation.h"
#include "audio/blessing_audio_handler.h"
#include "audio/recording_service.h"
#include "core/now_playing.h"
#include "journal/journal.h"
#include "ui/playback_state_holder.h"
#include "ui/recording_session_notifier.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QFile>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(VestranaPlugin)

using namespace vestrana;
using namespace std::chrono;

// The QML tests' hand on playback: publish any state the screens should
// show, or let the real session player run over the scripted audio player.
class PlaybackDriver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList loads READ loads)
    Q_PROPERTY(bool playerPlaying READ playerPlaying)
public:
    PlaybackDriver(ProviderContainer *container, BlessingAudioHandler *handler, test::FakeAudioPlayer *player)
        : m_container(container)
        , m_holder(container->read(playbackStateProvider))
        , m_handler(handler)
        , m_player(player)
    {
    }

    // A state as the player would publish it in a session of the current
    // configuration, straight to the screens.
    Q_INVOKABLE void publish(int phase, qint64 positionUs, qint64 totalDurationUs, qint64 currentCycle,
                             qint64 totalCycles, bool isPlaying, const QString &errorMessage = {})
    {
        PlaybackState state{
            .phase = PlaybackPhase(phase),
            .position = microseconds(positionUs),
            .totalDuration = microseconds(totalDurationUs),
            .currentCycle = currentCycle,
            .totalCycles = totalCycles,
            .isPlaying = isPlaying,
            .errorMessage = errorMessage.isEmpty() ? std::nullopt : std::optional<QString>(errorMessage),
        };
        if (state.phase != PlaybackPhase::Idle) {
            const SessionConfig config = m_container->read(sessionConfigProvider)->state();
            const std::optional<CustomRecording> recording =
                config.formulaId ? m_container->read(recordingsProvider)->find(*config.formulaId) : std::nullopt;
            state.nowPlaying = nowPlaying(state, config, recording);
        }
        m_holder->publish(state);
    }

    // The audio of the current step plays to its end.
    Q_INVOKABLE void completeStep() { m_player->complete(); }

    // The audio output goes away under the playing step.
    Q_INVOKABLE void loseOutput(const QString &error) { m_player->loseOutput(error); }
    // Every load of this source fails until clearFaults().
    Q_INVOKABLE void failSource(const QString &source, const QString &error)
    {
        m_player->failingSources.insert(source, error);
    }
    Q_INVOKABLE void clearFaults() { m_player->failingSources.clear(); }

    // Ends whatever the session player runs and forgets what the player saw.
    Q_INVOKABLE void reset()
    {
        m_handler->stopPlayback();
        m_player->failingSources.clear();
        m_player->loads.clear();
    }

    QStringList loads() const { return m_player->loads; }
    bool playerPlaying() const { return m_player->state().playing; }

private:
    ProviderContainer *m_container;
    PlaybackStateHolder *m_holder;
    BlessingAudioHandler *m_handler;
    test::FakeAudioPlayer *m_player;
};

// Keys QML's keyClick cannot send (it asserts on keys without a character,
// such as the media keys): pressed and released in the focused window, through
// the same path as a real key, shortcuts included.
class KeyDriver : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void click(int key)
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (!window) {
            qWarning("KeyDriver: no focused window");
            return;
        }
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), QString(), Qt::NoModifier);
    }
    // Types text (plain ASCII) into the focused window, a key at a time.
    Q_INVOKABLE void type(const QString &text)
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (!window) {
            qWarning("KeyDriver: no focused window");
            return;
        }
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
};

// Lets a test tell that something did not happen without waiting on time:
// settle() returns once every event posted so far has been delivered, and
// what those post in turn, to a few hops (queued signals, Qt.callLater).
// Frames and timers are not events of this kind.
class EventLoop : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void settle()
    {
        auto hopsLeft = std::make_shared<int>(4);
        postHop(hopsLeft);
        if (!QTest::qWaitFor([&] { return *hopsLeft == 0; }))
            qWarning("EventLoop: the posted events did not settle");
    }

private:
    // Each hop posts the next behind whatever the one before let through.
    void postHop(const std::shared_ptr<int> &hopsLeft)
    {
        QMetaObject::invokeMethod(
            this, [this, hopsLeft] { if (--*hopsLeft > 0) postHop(hopsLeft); }, Qt::QueuedConnection);
    }
};

// What the recording tests steer: the scripted microphone, the take clock
// and the folder the takes are written to. One per engine.
class RecordingRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool permissionGranted READ permissionGranted WRITE setPermissionGranted)
    Q_PROPERTY(QString failStart READ failStart WRITE setFailStart)
    Q_PROPERTY(QString failStop READ failStop WRITE setFailStop)
    // The recordings list cannot be written, as on a full disk.
    Q_PROPERTY(bool listUnwritable READ listUnwritable WRITE setListUnwritable)
    Q_PROPERTY(QString failFinish READ failFinish WRITE setFailFinish)
    Q_PROPERTY(bool stopReportsNoPath READ stopReportsNoPath WRITE setStopReportsNoPath)
    Q_PROPERTY(QString recordingsFolder READ recordingsFolder CONSTANT)
public:
    explicit RecordingRig(QObject *parent)
        : QObject(parent)
        , clock(std::make_shared<test::FakeClock>())
    {
        auto fake = std::make_unique<test::FakeAudioRecorder>();
        recorder = fake.get();
        const QString documents = folder.path();
        service = std::make_shared<RecordingService>(std::move(fake), [documents] { return documents; });
    }

    bool permissionGranted() const { return recorder->permissionGranted; }
    void setPermissionGranted(bool granted) { recorder->permissionGranted = granted; }
    QString failStart() const { return recorder->failStart; }
    void setFailStart(const QString &error) { recorder->failStart = error; }
    bool listUnwritable() const { return store && !store->failKeys.isEmpty(); }
    void setListUnwritable(bool unwritable)
    {
        if (store)
            store->failKeys = unwritable ? QStringList{QStringLiteral("custom_recordings")} : QStringList();
    }
    QString failStop() const { return recorder->failStop; }
    void setFailStop(const QString &error) { recorder->failStop = error; }
    QString failFinish() const { return recorder->failFinish; }
    void setFailFinish(const QString &error) { recorder->failFinish = error; }
    bool stopReportsNoPath() const { return recorder->stopReportsNoPath; }
    void setStopReportsNoPath(bool noPath) { recorder->stopReportsNoPath = noPath; }

    QString recordingsFolder() const { return folder.path() + QLatin1String("/recordings"); }

    // This much sound reaches the running take, as the microphone would deliver it.
    Q_INVOKABLE void advance(int ms) { recorder->capture(std::chrono::milliseconds(ms)); }
    // One level sample (dBFS) from the scripted microphone.
    Q_INVOKABLE void sample(double dBFS) { recorder->sample(dBFS); }
    Q_INVOKABLE bool fileExists(const QString &path) const { return !path.isEmpty() && QFile::exists(path); }
    // The running take fails as the microphone or a full disk would end it.
    Q_INVOKABLE void failTake(const QString &error) { recorder->failTake(error); }
    // The files in the recordings folder, hidden ones too.
    Q_INVOKABLE QStringList files() const
    {
        return QDir(recordingsFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // An empty take file in the recordings folder, as a stopped take leaves one.
    Q_INVOKABLE bool createFile(const QString &path) const
    {
        QDir().mkpath(recordingsFolder());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    // Saves a take's file into the library as the sheet does; the recording, or undefined.
    Q_INVOKABLE QVariant saveTake(RecordingsNotifier *library, const QString &name, const QString &path,
                                  qint64 durationUs, double gain)
    {
        std::optional<RecordingsNotifier::SaveResult> result;
        library->saveTake(name, path, durationUs, gain, [&](const RecordingsNotifier::SaveResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000) || !result->recording)
            return {};
        return QVariant::fromValue(*result->recording);
    }
    // Empties the recordings folder, so that no test sees another's files.
    Q_INVOKABLE void removeFiles() const
    {
        QDir dir(recordingsFolder());
        for (const QString &name : files())
            dir.remove(name);
    }
    // The microphones the system offers: [{id, name}].
    Q_INVOKABLE void setInputs(const QVariantList &inputs)
    {
        recorder->devices.clear();
        for (const QVariant &input : inputs) {
            const QVariantMap m = input.toMap();
            recorder->devices.append({m.value(QStringLiteral("id")).toString().toUtf8(),
                                      m.value(QStringLiteral("name")).toString()});
        }
    }
    // The input the last take was started with ("" for the system's default).
    Q_INVOKABLE QString lastInput() const
    {
        return recorder->lastConfig ? QString::fromUtf8(recorder->lastConfig->inputDevice) : QStringLiteral("(none)");
    }
    // Puts the scripted microphone back to granting access and succeeding.
    Q_INVOKABLE void reset()
    {
        recorder->devices.clear();
        recorder->permissionGranted = true;
        recorder->failStart.clear();
        setListUnwritable(false);
        recorder->failStop.clear();
        recorder->failFinish.clear();
        recorder->stopReportsNoPath = false;
    }

    QTemporaryDir folder;
    std::shared_ptr<test::FakeClock> clock;
    test::FakeAudioRecorder *recorder = nullptr;
    std::shared_ptr<RecordingService> service;
    test::FakePreferencesStore *store = nullptr;
};

// The journal the screens read, over a file of its own, dated 16 December
// 2026 in Bucharest so the figures do not depend on the day the tests run.
class JournalRig : public QObject
{
    Q_OBJECT
public:
    JournalRig(PreferencesStore *prefs, QObject *parent)
        : QObject(parent)
        , zone(QByteArrayLiteral("Europe/Bucharest"))
        , journal(std::make_shared<Journal>(folder.filePath(QStringLiteral("journal.sqlite")), prefs))
    {
        journal->setCalendar([] { return QDate(2026, 12, 16); }, zone);
        journal->flush();
    }

    // A finished session at a local time ("2026-12-16T15:02"), waited for.
    Q_INVOKABLE void add(const QString &localTime, const QString &outcome, int playedSeconds, int completed,
                         int planned, const QString &formulaName)
    {
        JournalEntry e;
        e.startedUtcMs = QDateTime(QDateTime::fromString(localTime, Qt::ISODate).date(),
                                   QDateTime::fromString(localTime, Qt::ISODate).time(), zone)
                             .toMSecsSinceEpoch();
        e.endedUtcMs = e.startedUtcMs + playedSeconds * 1000LL;
        e.formulaKind = formulaName.isEmpty() ? JournalFormulaKind::MusicOnly : JournalFormulaKind::BuiltIn;
        e.formulaName = formulaName;
        e.playedMs = playedSeconds * 1000LL;
        e.repetitionsCompleted = completed;
        e.plannedRepetitions = planned;
        e.cycleSeconds = 60;
        e.outcome = outcomeFromKey(outcome);
        journal->add(e);
        journal->flush();
    }
    Q_INVOKABLE void reset()
    {
        journal->clear();
        journal->setEnabled(true);
        journal->flush();
    }
    Q_INVOKABLE void flush() { journal->flush(); }
    Q_INVOKABLE QUrl fileUrl(const QString &name) const { return QUrl::fromLocalFile(folder.filePath(name)); }
    Q_INVOKABLE bool writeFile(const QUrl &url, const QString &text) const
    {
        QFile f(url.toLocalFile());
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    }
    Q_INVOKABLE QString readFile(const QUrl &url) const
    {
        QFile f(url.toLocalFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir folder;
    QTimeZone zone;
    std::shared_ptr<Journal> journal;
};

// Each test file gets its own engine; give every engine a fresh container
// over an in-memory store, a session player over a scripted audio player and
// a scripted microphone, as start-up does with the real ones.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        installQtTranslation(*QCoreApplication::instance());
        qmlRegisterSingletonType<PlaybackDriver>("VestranaTest", 1, 0, "PlaybackDriver",
                                                 [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                     auto *container = ProviderContainer::of(engine);
                                                     auto *handler = container->read(audioHandlerProvider);
                                                     return new PlaybackDriver(
                                                         container, handler,
                                                         static_cast<test::FakeAudioPlayer *>(handler->player()));
                                                 });
        qmlRegisterSingletonType<KeyDriver>("VestranaTest", 1, 0, "KeyDriver",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * { return new KeyDriver; });
        qmlRegisterSingletonType<EventLoop>("VestranaTest", 1, 0, "EventLoop",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new EventLoop; });
        qmlRegisterSingletonType<JournalRig>("VestranaTest", 1, 0, "JournalRig",
                                             [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                 auto *rig = engine->findChild<JournalRig *>();
                                                 QJSEngine::setObjectOwnership(rig, QJSEngine::CppOwnership);
                                                 return rig;
                                             });
        qmlRegisterSingletonType<RecordingRig>("VestranaTest", 1, 0, "RecordingRig",
                                               [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                   auto *rig = engine->findChild<RecordingRig *>();
                                                   QJSEngine::setObjectOwnership(rig, QJSEngine::CppOwnership);
                                                   return rig;
                                               });
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto *store = new test::FakePreferencesStore(engine);
        auto *container = new ProviderContainer(engine);
        // Made after the container, so it is released after the entries that borrow it.
        auto *handler = new BlessingAudioHandler(std::make_unique<test::FakeAudioPlayer>(),
                                                 std::make_shared<SystemClock>(), engine);
        auto *rig = new RecordingRig(engine);
        rig->store = store;
        container->overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, store);
        container->overrideWithUnowned(audioHandlerProvider, handler);
        container->overrideWithValue(recordingServiceProvider, rig->service);
        container->overrideWithValue(recordingSessionProvider,
                                     std::make_shared<RecordingSessionNotifier>(
                                         rig->service.get(), rig->clock,
                                         [container] { return container->read(recordingsProvider); }));
        auto *journalRig = new JournalRig(store, engine);
        container->overrideWithValue(journalProvider, journalRig->journal);
        container->attach(engine);
        // The screens follow the player, as the app's wiring has them do.
        QObject::connect(handler, &BlessingAudioHandler::playbackStateStream, container->read(playbackStateProvider),
                         &PlaybackStateHolder::publish);
    }
};

// As start-up does, the keyboard is chosen before the application object
// exists (VESTRANA_ON_SCREEN_KEYBOARD picks it for a run).
int main(int argc, char **argv)
{
    applyInputMethodChoice();
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "vestrana_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_qml.moc"
