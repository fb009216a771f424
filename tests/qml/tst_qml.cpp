#include "fake_audio_player.h"
#include "fake_preferences_store.h"
#include "providers/audio_handler_provider.h"
#include "providers/playback_provider.h"
#include "providers/provider_container.h"
#include "providers/session_provider.h"
#include "services/blessing_audio_handler.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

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
    PlaybackDriver(PlaybackStateHolder *holder, BlessingAudioHandler *handler, test::FakeAudioPlayer *player)
        : m_holder(holder)
        , m_handler(handler)
        , m_player(player)
    {
    }

    // A state as the player would publish it, straight to the screens.
    Q_INVOKABLE void publish(int phase, qint64 positionUs, qint64 totalDurationUs, qint64 currentCycle,
                             qint64 totalCycles, bool isPlaying)
    {
        m_holder->publish(PlaybackState{
            .phase = PlaybackPhase(phase),
            .position = microseconds(positionUs),
            .totalDuration = microseconds(totalDurationUs),
            .currentCycle = currentCycle,
            .totalCycles = totalCycles,
            .isPlaying = isPlaying,
        });
    }

    // The state source failing, which the screens treat like no state at all.
    Q_INVOKABLE void fail() { m_holder->fail(); }

    // The audio of the current step plays to its end.
    Q_INVOKABLE void completeStep() { m_player->complete(); }

    // Ends whatever the session player runs and forgets what the player saw.
    Q_INVOKABLE void reset()
    {
        m_handler->stopPlayback();
        m_player->loads.clear();
    }

    QStringList loads() const { return m_player->loads; }
    bool playerPlaying() const { return m_player->state().playing; }

private:
    PlaybackStateHolder *m_holder;
    BlessingAudioHandler *m_handler;
    test::FakeAudioPlayer *m_player;
};

// Each test file gets its own engine; give every engine a fresh container
// over an in-memory store and a session player over a scripted audio player,
// as start-up does with the real ones.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        qmlRegisterSingletonType<PlaybackDriver>("VestranaTest", 1, 0, "PlaybackDriver",
                                                 [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                     auto *container = ProviderContainer::of(engine);
                                                     auto *handler = container->read(audioHandlerProvider);
                                                     return new PlaybackDriver(
                                                         container->read(playbackStateProvider), handler,
                                                         static_cast<test::FakeAudioPlayer *>(handler->player()));
                                                 });
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto *store = new test::FakePreferencesStore(engine);
        auto *container = new ProviderContainer(engine);
        // Made after the container, so it is released after the entries that borrow it.
        auto *handler = new BlessingAudioHandler(std::make_unique<test::FakeAudioPlayer>(), engine);
        container->overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, store);
        container->overrideWithUnowned(audioHandlerProvider, handler);
        container->attach(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vestrana_qml, Setup)

#include "tst_qml.moc"
