/*
 * Table-driven tests of the pure session engine, where step(state, event) returns a new state and
 * a list of commands. Run threads the state through events as a driver would and keeps the
 * commands of the latest step. inStage drives a fresh state into each Stage, and eventNamed builds
 * each event from the current state. Each row then compares the stage after one event, plus a
 * short form of its commands, against an expected string.
 */
#include "core/session_engine.h"

#include <QMetaEnum>
#include <QTest>

using namespace vestrana;
using namespace vestrana::engine;
using namespace std::chrono_literals;
using Source = PlayerView::Source;

namespace {

const char *stageName(Stage s)
{
    // Names feed the row labels and the stage comparisons. A value outside the listed cases falls
    // through to "?".
    switch (s) {
    case Stage::Idle: return "Idle";
    case Stage::Loading: return "Loading";
    case Stage::LoadingPaused: return "LoadingPaused";
    case Stage::LoadingCallPaused: return "LoadingCallPaused";
    case Stage::Sounding: return "Sounding";
    case Stage::Paused: return "Paused";
    case Stage::CallPaused: return "CallPaused";
    case Stage::Failed: return "Failed";
    case Stage::Complete: return "Complete";
    }
    return "?";
}

QString phaseName(PlaybackPhase p)
{
    // The name comes from QMetaEnum, so PlaybackPhase must be registered with Qt's meta-object
    // system; Music, for example, becomes "music".
    return QString::fromLatin1(QMetaEnum::fromType<PlaybackPhase>().valueToKey(int(p))).toLower();
}

// The commands in short, the log lines left out: "Load Publish[music,playing] Show".
QString describe(const QList<Command> &commands)
{
    QStringList words;
    for (const Command &command : commands) {
        // Each command becomes one word, and alternatives with no branch add nothing. Publish
        // shows as Publish[...] when it carries a session state and as Shown[...] otherwise.
        // Inside the brackets come the phase, playing or silent, and ",error" when there is an
        // error message. ClearStep shows [completed] when its flag is set.
        std::visit(
            [&words](const auto &c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, cmd::Load>)
                    words << QStringLiteral("Load");
                else if constexpr (std::is_same_v<T, cmd::Play>)
                    words << QStringLiteral("Play");
                else if constexpr (std::is_same_v<T, cmd::Pause>)
                    words << QStringLiteral("Pause");
                else if constexpr (std::is_same_v<T, cmd::Stop>)
                    words << QStringLiteral("Stop");
                else if constexpr (std::is_same_v<T, cmd::SetVolume>)
                    words << QStringLiteral("Volume");
                else if constexpr (std::is_same_v<T, cmd::SetMediaName>)
                    words << QStringLiteral("Name");
                else if constexpr (std::is_same_v<T, cmd::Publish>)
                    words << QStringLiteral("%1[%2,%3%4]")
                                 .arg(c.sessionState ? u"Publish"_qs : u"Shown"_qs, phaseName(c.state.phase),
                                      c.state.isPlaying ? u"playing"_qs : u"silent"_qs,
                                      c.state.errorMessage ? u",error"_qs : QString());
                else if constexpr (std::is_same_v<T, cmd::AnnounceStart>)
                    words << QStringLiteral("Announce");
                else if constexpr (std::is_same_v<T, cmd::ShowStep>)
                    words << QStringLiteral("Show");
                else if constexpr (std::is_same_v<T, cmd::ClearStep>)
                    words << (c.completed ? QStringLiteral("Clear[completed]") : QStringLiteral("Clear"));
            },
            command);
    }
    // An empty command list gives an empty string, hence the expected texts that end in ": ".
    return words.join(u' ');
}

// Drives a state through events, as the driver would.
struct Run {
    // The state is carried from event to event, while last holds only the commands of the most
    // recent event.
    State state;
    QList<Command> last;

    Run &on(const Event &event)
    {
        // step is pure: it reads the state and the event and returns both results, with no player
        // or clock involved.
        Transition t = step(state, event);
        state = std::move(t.state);
        last = std::move(t.commands);
        return *this;
    }
    // The player's answer to the load the engine asked for.
    Run &loaded()
    {
        // The player first reports Loading and then Ready, then the load finishes. Loaded carries
        // state.load, so it answers the load the engine currently has.
        on(ev::PlayerChanged{false, Source::Loading});
        on(ev::PlayerChanged{false, Source::Ready});
        return on(ev::Loaded{state.load, 1s});
    }
};

// Two music cycles with a gong between them.
const SessionConfig twoCycles{.cycleDuration = 60s, .repetitions = 2, .bellEnabled = true};

Run inStage(Stage stage)
{
    Run r;
    // lastPositionUpdateMs starts at 1000 so that the position event from eventNamed carries a
    // later time, 2000.
    r.state.lastPositionUpdateMs = 1000;
    if (stage == Stage::Idle)
        return r;
    // A Start followed by the player reporting Loading puts the engine in Loading. Every later
    // stage branches from there.
    r.on(ev::Start{twoCycles, std::nullopt}).on(ev::PlayerChanged{false, Source::Loading});
    switch (stage) {
    case Stage::Loading: break;
    // A pause during the load gives LoadingPaused, and a call during the load gives
    // LoadingCallPaused.
    case Stage::LoadingPaused: r.on(ev::Pause{}); break;
    case Stage::LoadingCallPaused: r.on(ev::CallBegins{}); break;
    case Stage::Sounding: r.loaded(); break;
    case Stage::Paused: r.loaded().on(ev::Pause{}); break;
    case Stage::CallPaused: r.loaded().on(ev::CallBegins{}); break;
    // Losing the server while sounding puts the engine in Failed.
    case Stage::Failed: r.loaded().on(ev::ServerLost{u"gone"_qs}); break;
    case Stage::Complete:
        // Complete is reached after four finished steps of twoCycles, each one loaded before it is
        // marked done.
        r.loaded().on(ev::StepDone{}).loaded().on(ev::StepDone{}).loaded().on(ev::StepDone{}).loaded().on(ev::StepDone{});
        break;
    case Stage::Idle: break;
    }
    return r;
}

// Events are built from the current state, so Loaded and SourceError carry the matching s.load.
// Any name not listed, including "position", falls through to a Position event.
Event eventNamed(const QString &name, const State &s)
{
    // Start uses three repetitions, unlike the twoCycles setup, so a restart is a fresh
    // configuration.
    if (name == u"start")
        return ev::Start{SessionConfig{.repetitions = 3}, std::nullopt};
    if (name == u"pause")
        return ev::Pause{};
    if (name == u"resume")
        return ev::Resume{};
    if (name == u"stop")
        return ev::Stop{};
    if (name == u"loaded")
        return ev::Loaded{s.load, 1s};
    if (name == u"source error")
        return ev::SourceError{s.load, u"unreadable"_qs};
    if (name == u"step done")
        return ev::StepDone{};
    if (name == u"server lost")
        return ev::ServerLost{u"gone"_qs};
    // "server back" is a player change with the flag true and a Ready source.
    if (name == u"server back")
        return ev::PlayerChanged{true, Source::Ready};
    if (name == u"call begins")
        return ev::CallBegins{};
    if (name == u"call ends")
        return ev::CallEnds{};
    if (name == u"mix change")
        return ev::MixChange{SoundMix{.overall = 50}};
    // The position is 5 s, reported one second after the last update.
    return ev::Position{5s, s.lastPositionUpdateMs + 1000};
}

} // namespace

// The session engine alone: no player, no clock, no event loop.
class TestSessionEngine : public QObject
{
    Q_OBJECT

private slots:
    // Every stage against every event: where it goes and what it asks for.
    void everyStageAgainstEveryEvent_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("expected");
        // Row names read "Stage, event", and the expected text reads "Stage: commands".
        const auto row = [](Stage stage, const char *event, const char *expected) {
            QTest::addRow("%s, %s", stageName(stage), event) << stage << QString::fromLatin1(event)
                                                            << QString::fromUtf8(expected);
        };
        // Start from every stage, checked row by row, goes to Loading with Announce Load.
        row(Stage::Idle, "start", "Loading: Announce Load");
        // With no session, pause and resume are still passed to the player, and the idle state is
        // republished.
        row(Stage::Idle, "pause", "Idle: Pause Publish[idle,silent]");
        row(Stage::Idle, "resume", "Idle: Play Publish[idle,silent]");
        row(Stage::Idle, "stop", "Idle: Stop Publish[idle,silent] Clear");
        // Player and session events with no session running produce no commands.
        row(Stage::Idle, "loaded", "Idle: ");
        row(Stage::Idle, "source error", "Idle: ");
        row(Stage::Idle, "step done", "Idle: ");
        row(Stage::Idle, "server lost", "Idle: ");
        row(Stage::Idle, "server back", "Idle: ");
        row(Stage::Idle, "call begins", "Idle: ");
        row(Stage::Idle, "call ends", "Idle: ");
        row(Stage::Idle, "mix change", "Idle: ");
        row(Stage::Idle, "position", "Idle: ");

        row(Stage::Loading, "start", "Loading: Announce Load");
        row(Stage::Loading, "pause", "LoadingPaused: Pause Publish[idle,silent] Show");
        // Resume while loading does nothing; the load simply continues.
        row(Stage::Loading, "resume", "Loading: ");
        row(Stage::Loading, "stop", "Idle: Stop Publish[idle,silent] Clear");
        // A finished load sets the volume and the media name, plays, and publishes a playing music
        // state.
        row(Stage::Loading, "loaded", "Sounding: Volume Name Play Publish[music,playing] Show");
        // A source error while loading, paused or not, goes to Failed with an error and clears the
        // step.
        row(Stage::Loading, "source error", "Failed: Publish[idle,silent,error] Clear");
        row(Stage::Loading, "step done", "Loading: ");
        row(Stage::Loading, "server lost", "Loading: ");
        row(Stage::Loading, "server back", "Loading: ");
        row(Stage::Loading, "call begins", "LoadingCallPaused: Pause Publish[idle,silent] Show");
        row(Stage::Loading, "call ends", "Loading: ");
        row(Stage::Loading, "mix change", "Loading: ");
        row(Stage::Loading, "position", "Loading: ");

        row(Stage::LoadingPaused, "start", "Loading: Announce Load");
        row(Stage::LoadingPaused, "pause", "LoadingPaused: Pause Publish[idle,silent] Show");
        row(Stage::LoadingPaused, "resume", "Loading: ");
        row(Stage::LoadingPaused, "stop", "Idle: Stop Publish[idle,silent] Clear");
        // Loading while paused still sets the volume and the name but sends no Play: the music is
        // published silent.
        row(Stage::LoadingPaused, "loaded", "Paused: Volume Name Publish[music,silent] Show");
        row(Stage::LoadingPaused, "source error", "Failed: Publish[idle,silent,error] Clear");
        row(Stage::LoadingPaused, "step done", "LoadingPaused: ");
        row(Stage::LoadingPaused, "server lost", "LoadingPaused: ");
        row(Stage::LoadingPaused, "server back", "LoadingPaused: ");
        row(Stage::LoadingPaused, "call begins", "LoadingPaused: ");
        row(Stage::LoadingPaused, "call ends", "LoadingPaused: ");
        row(Stage::LoadingPaused, "mix change", "LoadingPaused: ");
        row(Stage::LoadingPaused, "position", "LoadingPaused: ");

        row(Stage::LoadingCallPaused, "start", "Loading: Announce Load");
        // A user pause during a call-paused load turns it into a user pause.
        row(Stage::LoadingCallPaused, "pause", "LoadingPaused: Pause Publish[idle,silent] Show");
        row(Stage::LoadingCallPaused, "resume", "LoadingCallPaused: ");
        row(Stage::LoadingCallPaused, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::LoadingCallPaused, "loaded", "CallPaused: Volume Name Publish[music,silent] Show");
        row(Stage::LoadingCallPaused, "source error", "Failed: Publish[idle,silent,error] Clear");
        row(Stage::LoadingCallPaused, "step done", "LoadingCallPaused: ");
        row(Stage::LoadingCallPaused, "server lost", "LoadingCallPaused: ");
        row(Stage::LoadingCallPaused, "server back", "LoadingCallPaused: ");
        row(Stage::LoadingCallPaused, "call begins", "LoadingCallPaused: ");
        // The end of a call resumes loading.
        row(Stage::LoadingCallPaused, "call ends", "Loading: ");
        row(Stage::LoadingCallPaused, "mix change", "LoadingCallPaused: ");
        row(Stage::LoadingCallPaused, "position", "LoadingCallPaused: ");

        row(Stage::Sounding, "start", "Loading: Announce Load");
        row(Stage::Sounding, "pause", "Paused: Pause Publish[music,silent] Show");
        row(Stage::Sounding, "resume", "Sounding: Play Publish[music,playing] Show");
        row(Stage::Sounding, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::Sounding, "loaded", "Sounding: ");
        // Once loaded, a source error is ignored in Sounding, Paused and CallPaused.
        row(Stage::Sounding, "source error", "Sounding: ");
        // A finished step loads the next one, with no Announce.
        row(Stage::Sounding, "step done", "Loading: Load");
        // Losing the server while sounding pauses the player. In Paused and CallPaused no Pause is
        // sent, since nothing sounds.
        row(Stage::Sounding, "server lost", "Failed: Pause Publish[music,silent,error] Show");
        row(Stage::Sounding, "server back", "Sounding: ");
        row(Stage::Sounding, "call begins", "CallPaused: Pause Publish[music,silent] Show");
        row(Stage::Sounding, "call ends", "Sounding: ");
        // A mix change only adjusts the volume.
        row(Stage::Sounding, "mix change", "Sounding: Volume");
        // A position update republishes the state and shows the step.
        row(Stage::Sounding, "position", "Sounding: Publish[music,playing] Show");

        row(Stage::Paused, "start", "Loading: Announce Load");
        row(Stage::Paused, "pause", "Paused: Pause Publish[music,silent] Show");
        row(Stage::Paused, "resume", "Sounding: Play Publish[music,playing] Show");
        row(Stage::Paused, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::Paused, "loaded", "Paused: ");
        row(Stage::Paused, "source error", "Paused: ");
        row(Stage::Paused, "step done", "Loading: Load");
        row(Stage::Paused, "server lost", "Failed: Publish[music,silent,error] Show");
        row(Stage::Paused, "server back", "Paused: Publish[music,playing] Show");
        row(Stage::Paused, "call begins", "Paused: ");
        row(Stage::Paused, "call ends", "Paused: ");
        row(Stage::Paused, "mix change", "Paused: Volume");
        row(Stage::Paused, "position", "Paused: Publish[music,silent] Show");

        row(Stage::CallPaused, "start", "Loading: Announce Load");
        row(Stage::CallPaused, "pause", "Paused: Pause Publish[music,silent] Show");
        // Resume during a call does not play; it pauses again and stays CallPaused.
        row(Stage::CallPaused, "resume", "CallPaused: Pause Publish[music,silent] Show");
        row(Stage::CallPaused, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::CallPaused, "loaded", "CallPaused: ");
        row(Stage::CallPaused, "source error", "CallPaused: ");
        row(Stage::CallPaused, "step done", "Loading: Load");
        row(Stage::CallPaused, "server lost", "Failed: Publish[music,silent,error] Show");
        row(Stage::CallPaused, "server back", "CallPaused: Publish[music,playing] Show");
        row(Stage::CallPaused, "call begins", "CallPaused: ");
        // The end of a call resumes play.
        row(Stage::CallPaused, "call ends", "Sounding: Play Publish[music,playing] Show");
        row(Stage::CallPaused, "mix change", "CallPaused: Volume");
        row(Stage::CallPaused, "position", "CallPaused: Publish[music,silent] Show");

        row(Stage::Failed, "start", "Loading: Announce Load");
        // Pause in Failed only republishes the error state.
        row(Stage::Failed, "pause", "Failed: Publish[music,silent,error]");
        // Resume in Failed reloads the step without announcing.
        row(Stage::Failed, "resume", "Loading: Load");
        row(Stage::Failed, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::Failed, "loaded", "Failed: ");
        row(Stage::Failed, "source error", "Failed: ");
        row(Stage::Failed, "step done", "Failed: ");
        row(Stage::Failed, "server lost", "Failed: ");
        // The server coming back recovers straight to Sounding.
        row(Stage::Failed, "server back", "Sounding: Publish[music,playing] Show");
        row(Stage::Failed, "call begins", "Failed: ");
        row(Stage::Failed, "call ends", "Failed: ");
        row(Stage::Failed, "mix change", "Failed: Volume");
        row(Stage::Failed, "position", "Failed: ");

        row(Stage::Complete, "start", "Loading: Announce Load");
        // After completion, pause and resume are passed on but the stage stays Complete.
        row(Stage::Complete, "pause", "Complete: Pause Publish[complete,silent]");
        row(Stage::Complete, "resume", "Complete: Play Publish[complete,silent]");
        // Stop from every stage, checked row by row, gives Idle with Stop, an idle publish and
        // Clear.
        row(Stage::Complete, "stop", "Idle: Stop Publish[idle,silent] Clear");
        row(Stage::Complete, "loaded", "Complete: ");
        row(Stage::Complete, "source error", "Complete: ");
        row(Stage::Complete, "step done", "Complete: ");
        row(Stage::Complete, "server lost", "Complete: ");
        row(Stage::Complete, "server back", "Complete: ");
        row(Stage::Complete, "call begins", "Complete: ");
        row(Stage::Complete, "call ends", "Complete: ");
        row(Stage::Complete, "mix change", "Complete: ");
        row(Stage::Complete, "position", "Complete: ");
    }

    void everyStageAgainstEveryEvent()
    {
        QFETCH(Stage, stage);
        QFETCH(QString, event);
        QFETCH(QString, expected);
        Run r = inStage(stage);
        // Checking the setup stage first tells a broken setup apart from a wrong transition.
        QCOMPARE(QString::fromLatin1(stageName(r.state.stage)), QString::fromLatin1(stageName(stage)));
        // The event is built from the state after setup, so its load and time match it.
        r.on(eventNamed(event, r.state));
        const QString seen = QString::fromLatin1(stageName(r.state.stage)) + u": " + describe(r.last);
        QCOMPARE(seen, expected);
    }
};

QTEST_GUILESS_MAIN(TestSessionEngine)
#include "tst_session_engine.moc"
