#include "core/session_engine.h"

#include <QMetaEnum>

namespace vestrana::engine {

namespace {

// Position updates closer together than this are dropped.
constexpr qint64 positionUpdateIntervalMs = 100;

using Source = PlayerView::Source;

// One transition: the state being changed and the commands it gives.
class Machine
{
public:
    Machine(State &s, QList<Command> &out) : s(s), out(out) {}

    void on(const ev::Start &e);
    void on(const ev::Pause &);
    void on(const ev::Resume &);
    void on(const ev::Stop &);
    void on(const ev::Loaded &e);
    void on(const ev::SourceError &e);
    void on(const ev::StepDone &);
    void on(const ev::ServerLost &e);
    void on(const ev::PlayerChanged &e);
    void on(const ev::CallBegins &);
    void on(const ev::CallEnds &);
    void on(const ev::MixChange &e);
    void on(const ev::Position &e);

private:
    struct EmitArgs {
        std::optional<PlaybackPhase> phase;
        std::optional<Duration> position;
        std::optional<Duration> totalDuration;
    };

    void runStep(qsizetype index);
    void complete();
    void pause();
    void resume();
    void fail(const QString &message);
    void emitState(const EmitArgs &args = {});
    PlaybackState failureState(const QString &message, bool isPlaying) const;
    PlaybackState withNowPlaying(PlaybackState state) const;
    StepAudio stepAudio(const PlaybackState &state) const;
    void publish(const PlaybackState &state, bool sessionState = true);

    // The player commands, with what the player's contract says they do at once.
    void play()
    {
        if (s.player.source == Source::Ready || s.player.source == Source::Loading)
            s.player.playing = true;
        out.append(cmd::Play{});
    }
    void pausePlayer()
    {
        s.player.playing = false;
        out.append(cmd::Pause{});
    }
    void stopPlayer()
    {
        // The output closes with the stop, and with it any call's hold.
        s.player = PlayerView{};
        out.append(cmd::Stop{});
    }
    void log(cmd::Log::Level level, const QString &text) { out.append(cmd::Log{level, text}); }
    void info(const QString &text) { log(cmd::Log::Level::Info, text); }
    void warn(const QString &text) { log(cmd::Log::Level::Warning, text); }

    QString failurePrefix() const
    {
        if (!s.session || s.stepIndex < 0)
            return QStringLiteral("Failed to play");
        return s.session->plan.steps.at(s.stepIndex).failurePrefix;
    }

    State &s;
    QList<Command> &out;
};

void Machine::on(const ev::Start &e)
{
    std::variant<SessionPlan, QString> planned = planSession(e.config, e.recording);
    if (const QString *refusal = std::get_if<QString>(&planned)) {
        warn(*refusal);
        // Nothing was accepted: a running session goes on, and says so.
        publish(failureState(*refusal, s.running() && !s.failure && s.player.playing), false);
        return;
    }
    ++s.generation;
    s.session = State::Session{e.config, e.recording, std::get<SessionPlan>(std::move(planned))};
    s.totalCycles = e.config.repetitions;
    s.cycleDuration = e.config.cycleDuration;
    s.currentCycle = 1;
    s.phase = PlaybackPhase::Idle;
    s.failure.reset();
    out.append(cmd::AnnounceStart{e.config, e.recording});
    info(QStringLiteral("Starting session: %1 cycles, duration: %2s, recording: %3")
             .arg(e.config.repetitions)
             .arg(wholeSeconds(e.config.cycleDuration))
             .arg(e.recording ? e.recording->name : QStringLiteral("null")));
    runStep(0);
}

void Machine::runStep(qsizetype index)
{
    // Remembered before anything can fail: a resume after a failure runs it again.
    s.stepIndex = index;
    const SessionStep &step = s.session->plan.steps.at(index);
    s.currentCycle = step.cycle;
    s.stage = Stage::Loading;
    s.sourceSeen = false;
    out.append(cmd::Load{step.source, ++s.load, step.isFile()});
}

void Machine::on(const ev::Loaded &e)
{
    if (!s.loading() || e.load != s.load)
        return; // stopped, replaced or retried while loading
    const SessionStep &step = s.session->plan.steps.at(s.stepIndex);
    s.failure.reset();
    s.stepVolume = {step.volume, step.channel};
    out.append(cmd::SetVolume{step.volume * s.mix.gain(step.channel)});
    s.phase = step.phase;
    s.totalDuration = step.publishedLength(e.duration);
    s.stepLength = e.duration.value_or(s.totalDuration);
    s.positionRule = step.position;
    // Named before it sounds, so the mixer never shows the last step's name.
    out.append(cmd::SetMediaName{
        nowPlaying(PlaybackState{.phase = step.phase}, s.session->config, s.session->recording).title});
    // A pause pressed while this step loaded holds it: loaded, not played.
    // Loaded during a call, it would run on muted: the call's end starts it.
    bool held = true;
    if (s.stage == Stage::LoadingPaused)
        s.stage = Stage::Paused;
    else if (s.stage == Stage::LoadingCallPaused || s.player.interrupted)
        s.stage = Stage::CallPaused;
    else
        held = false;
    if (!held) {
        s.stage = Stage::Sounding;
        play();
    }
    if (step.position == SessionStep::Position::HeldAtLength)
        emitState({.phase = step.phase});
    else
        emitState({.phase = step.phase, .position = Duration{}, .totalDuration = s.totalDuration});
    info(step.logLine + (held ? QStringLiteral(" (paused)") : QString()));
}

void Machine::on(const ev::SourceError &e)
{
    if (!s.loading() || e.load != s.load)
        return;
    const SessionStep &step = s.session->plan.steps.at(s.stepIndex);
    if (e.missingFile) {
        fail(QStringLiteral("Recording file not found: ") + step.source);
        return;
    }
    warn(step.failureLog + QStringLiteral(": ") + e.error);
    fail(step.failurePrefix + QStringLiteral(": ") + e.error);
}

void Machine::on(const ev::StepDone &)
{
    s.player.playing = false;
    s.player.source = Source::Completed;
    // A session held by a failure waits for the user; what ended was cut short.
    if (!s.sourceSeen || (s.stage != Stage::Sounding && s.stage != Stage::Paused && s.stage != Stage::CallPaused))
        return;
    s.sourceSeen = false; // one completion, one next step
    if (s.stepIndex + 1 < s.session->plan.steps.size())
        runStep(s.stepIndex + 1);
    else
        complete();
}

void Machine::complete()
{
    stopPlayer();
    s.stage = Stage::Complete;
    s.failure.reset();
    s.stepIndex = -1;
    s.positionRule = SessionStep::Position::NotUpdated;
    s.phase = PlaybackPhase::Complete;
    s.totalDuration = s.cycleDuration;
    publish(withNowPlaying(PlaybackState{
        .phase = PlaybackPhase::Complete,
        .position = Duration{},
        .totalDuration = s.cycleDuration,
        .currentCycle = s.totalCycles,
        .totalCycles = s.totalCycles,
        .isPlaying = false,
    }));
    out.append(cmd::ClearStep{true});
    info(QStringLiteral("Session complete"));
    s.currentCycle = 0;
}

void Machine::on(const ev::ServerLost &e)
{
    warn(QStringLiteral("Player error: ") + e.error);
    // A failed load is reported by the load itself; outside a session, or
    // once it is held by a failure, there is nothing more to tell.
    if (!s.running() || s.loading() || s.failure || !isPlayingPhase(s.phase))
        return;
    fail(failurePrefix() + QStringLiteral(": ") + e.error);
}

void Machine::on(const ev::PlayerChanged &e)
{
    if (e.source == Source::Loading)
        s.player.position = Duration{};
    if (e.source == Source::Ready)
        s.sourceSeen = true;
    if (s.player.playing == e.playing && s.player.source == e.source)
        return; // what our own command did
    s.player.playing = e.playing;
    s.player.source = e.source;
    // Loading and stop are published by the operation that caused them; what
    // is left is the player changing its mind on its own (an output that
    // failed to start or came back).
    if (s.loading() || !s.running() || !isPlayingPhase(s.phase) || e.source == Source::Loading)
        return;
    if (s.stage == Stage::Failed) {
        if (!e.playing)
            return;
        // It plays again: the truth is no longer a failure.
        s.failure.reset();
        s.stage = Stage::Sounding;
    }
    if (e.playing == s.lastPublished.isPlaying && !s.lastPublished.errorMessage)
        return;
    emitState();
}

void Machine::on(const ev::CallBegins &)
{
    s.player.interrupted = true;
    // Only what sounds is paused: a session the user paused, or one held by
    // a failure, already waits for the user.
    const bool sounding = s.loading() ? s.stage == Stage::Loading : s.player.playing;
    if (!s.running() || s.failure || s.stage == Stage::CallPaused || s.stage == Stage::LoadingCallPaused || !sounding)
        return;
    info(QStringLiteral("Audio interrupted (a call): pausing"));
    pause();
    s.stage = s.loading() ? Stage::LoadingCallPaused : Stage::CallPaused;
}

void Machine::on(const ev::CallEnds &)
{
    s.player.interrupted = false;
    if (s.stage != Stage::CallPaused && s.stage != Stage::LoadingCallPaused)
        return;
    info(QStringLiteral("Audio interruption over: resuming"));
    resume();
}

void Machine::on(const ev::Pause &)
{
    pause();
}

void Machine::pause()
{
    if (s.loading())
        s.stage = Stage::LoadingPaused;
    else if (s.running() && s.stage != Stage::Failed)
        s.stage = Stage::Paused;
    if (s.failure) {
        // Already silent; the failure stays what the session shows.
        publish(failureState(*s.failure, false));
        return;
    }
    pausePlayer();
    emitState();
    info(QStringLiteral("Playback paused"));
}

void Machine::on(const ev::Resume &)
{
    if (s.player.interrupted && s.running() && !s.failure) {
        // The server keeps the sound muted until the call ends: played now,
        // the session would run on unheard. It goes on when the call ends.
        info(QStringLiteral("Resume during a call: waiting for its end"));
        if (s.loading()) {
            s.stage = Stage::LoadingCallPaused;
            return; // the step publishes itself once loaded
        }
        s.stage = Stage::CallPaused;
        pausePlayer();
        emitState();
        return;
    }
    resume();
}

void Machine::resume()
{
    if (s.stage == Stage::Failed) {
        info(QStringLiteral("Retrying the step after a failure"));
        runStep(s.stepIndex);
        return;
    }
    if (s.loading()) {
        // The step plays as soon as it is loaded.
        s.stage = Stage::Loading;
        info(QStringLiteral("Playback resumed"));
        return;
    }
    if (s.running())
        s.stage = Stage::Sounding;
    play();
    emitState();
    info(QStringLiteral("Playback resumed"));
}

void Machine::on(const ev::Stop &)
{
    ++s.generation;
    stopPlayer();
    const SoundMix mix = s.mix;
    const qint64 lastPositionUpdateMs = s.lastPositionUpdateMs;
    const quint64 generation = s.generation;
    const quint64 load = s.load;
    s = State{};
    s.mix = mix;
    s.lastPositionUpdateMs = lastPositionUpdateMs;
    s.generation = generation;
    s.load = load;
    publish(PlaybackState::idle());
    out.append(cmd::ClearStep{false});
    info(QStringLiteral("Playback stopped"));
}

void Machine::on(const ev::MixChange &e)
{
    s.mix = e.mix;
    // The step that sounds now follows at once; the player ramps the change.
    if (s.running() && s.stepVolume)
        out.append(cmd::SetVolume{s.stepVolume->first * s.mix.gain(s.stepVolume->second)});
}

void Machine::on(const ev::Position &e)
{
    s.player.position = e.position;
    if (e.nowMs - s.lastPositionUpdateMs < positionUpdateIntervalMs || s.failure)
        return;
    if (s.positionRule != SessionStep::Position::FollowsAudio)
        return;
    emitState({.position = e.position});
    s.lastPositionUpdateMs = e.nowMs;
    log(cmd::Log::Level::Debug, QStringLiteral("Position update published: %1 ms, phase %2")
                                    .arg(e.position.count() / 1000)
                                    .arg(QLatin1String(QMetaEnum::fromType<PlaybackPhase>().valueToKey(int(s.phase)))));
}

void Machine::fail(const QString &message)
{
    warn(message);
    s.stage = Stage::Failed;
    s.failure = message;
    if (s.player.playing)
        pausePlayer(); // what is published must be what the player does
    const PlaybackState state = failureState(message, false);
    publish(state);
    // The desktop stops saying "playing": a held step shows Paused with play
    // and stop; a session that never got past its start shows nothing.
    if (isPlayingPhase(s.phase))
        out.append(cmd::ShowStep{state, stepAudio(state)});
    else
        out.append(cmd::ClearStep{false});
}

void Machine::emitState(const EmitArgs &args)
{
    Duration position;
    if (args.position)
        position = *args.position;
    else if (s.positionRule == SessionStep::Position::HeldAtLength)
        position = s.totalDuration;
    else
        position = s.player.position;

    const PlaybackState state = withNowPlaying(PlaybackState{
        .phase = args.phase.value_or(s.phase),
        .position = position,
        .totalDuration = args.totalDuration.value_or(s.totalDuration),
        .currentCycle = s.currentCycle,
        .totalCycles = s.totalCycles,
        .isPlaying = s.player.playing,
    });
    publish(state);
    if (s.running())
        out.append(cmd::ShowStep{state, stepAudio(state)});
}

PlaybackState Machine::failureState(const QString &message, bool isPlaying) const
{
    return withNowPlaying(PlaybackState{
        .phase = s.phase,
        .position = s.player.position,
        .totalDuration = s.totalDuration,
        .currentCycle = s.currentCycle,
        .totalCycles = s.running() ? s.totalCycles : 0,
        .isPlaying = isPlaying,
        .errorMessage = message,
    });
}

PlaybackState Machine::withNowPlaying(PlaybackState state) const
{
    if (s.session)
        state.nowPlaying = nowPlaying(state, s.session->config, s.session->recording);
    return state;
}

StepAudio Machine::stepAudio(const PlaybackState &state) const
{
    // Each step is its own entry on the desktop, with the length of its own
    // audio: the gong's is not the cycle the screens hold it at, and the
    // desktop follows the gong itself.
    const bool inStep = isPlayingPhase(state.phase);
    return StepAudio{
        .session = s.generation,
        .length = inStep ? s.stepLength : state.totalDuration,
        .position = state.phase == PlaybackPhase::Bell ? s.player.position : state.position,
    };
}

void Machine::publish(const PlaybackState &state, bool sessionState)
{
    s.lastPublished = state;
    out.append(cmd::Publish{state, sessionState});
}

} // namespace

Transition step(State state, const Event &event)
{
    Transition t{std::move(state), {}};
    Machine machine(t.state, t.commands);
    std::visit([&machine](const auto &e) { machine.on(e); }, event);
    return t;
}

} // namespace vestrana::engine
