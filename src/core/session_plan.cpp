/*
 * Turns a session configuration into the ordered steps a player walks through, or an English
 * message when the configuration cannot be played. planSession first checks the cycle length
 * against musicAssets, then the formula id, the recording and the repetition range. It then builds
 * one spoken step and reuses it for every cycle. Each cycle plays that spoken step, then the
 * music, then a gong when the bell is on, and a thanksgiving step may close the session. gong()
 * builds both kinds of bell step.
 */
#include "core/session_plan.h"

#include "core/recording_constants.h"
#include "core/formula.h"

namespace vestrana {

namespace {
// Gives the "true"/"false" words used in the music step's log line, as in "silent: false".
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The gong's published length is the whole cycle duration, and its position is held there, not at
// the gong's own audio length.
SessionStep gong(SessionStep::Kind kind, qint64 cycle, Duration cycleDuration, const QString &what)
{
    return {
        .kind = kind,
        .source = gongAsset,
        .channel = SoundMix::Channel::Gong,
        .phase = PlaybackPhase::Bell,
        .cycle = cycle,
        .fixedLength = cycleDuration,
        .position = SessionStep::Position::HeldAtLength,
        .logLine = QStringLiteral("Playing ") + what,
        .failureLog = QStringLiteral("Failed to play ") + what,
        .failurePrefix = QStringLiteral("Failed to play ") + what,
    };
}
} // namespace

// Built once on first use and shared by all later calls; keys are whole seconds.
const QMap<qint64, QString> &musicAssets()
{
    static const QMap<qint64, QString> assets{
        {45, QStringLiteral("assets/audio/binecuvantare_45_sec.mp3")},
        {60, QStringLiteral("assets/audio/binecuvantare_1_min.mp3")},
        {90, QStringLiteral("assets/audio/binecuvantare_1_30_min.mp3")},
        {120, QStringLiteral("assets/audio/binecuvantare_2_min.mp3")},
        {180, QStringLiteral("assets/audio/binecuvantare_3_min.mp3")},
    };
    return assets;
}

std::variant<SessionPlan, QString> planSession(const SessionConfig &config,
                                                const std::optional<CustomRecording> &recording)
{
    // The whole seconds key the music lookup: 90 finds the 1:30 file, while 75 is not a key, so
    // value() returns an empty string and the configuration is rejected.
    const qint64 seconds = wholeSeconds(config.cycleDuration);
    const QString music = musicAssets().value(seconds);
    if (music.isEmpty())
        return QStringLiteral("Invalid cycle duration: %1s").arg(seconds);
    // A formula is looked up only when an id is given; a missing result is judged on the next
    // line.
    const Formula *formula = config.formulaId ? findFormula(*config.formulaId) : nullptr;
    // Recording ids are exempt here; they are checked against the given recording next.
    if (config.formulaId && !isRecordingId(config.formulaId) && !formula)
        return QStringLiteral("Invalid formula ID: %1").arg(*config.formulaId);
    if (isRecordingId(config.formulaId) && !recording)
        return QStringLiteral("Custom recording not provided for: %1").arg(*config.formulaId);
    // Both bounds are inclusive.
    if (config.repetitions < minRepetitions || config.repetitions > maxRepetitions)
        return QStringLiteral("Invalid repetitions: %1").arg(config.repetitions);

    // Every cycle speaks the same words: the recording when one is given, else the formula.
    std::optional<SessionStep> spoken;
    // A recording is used only together with an id, so a music-only configuration ignores any
    // recording passed in. When both are present, the recording wins over the formula.
    if (config.formulaId && recording) {
        spoken = SessionStep{
            .kind = SessionStep::Kind::Recording,
            .source = recording->filePath,
            .volume = recording->volumeGain,
            .phase = PlaybackPhase::Formula,
            .lengthWhenUnknown = recording->duration,
            .logLine = QStringLiteral("Playing custom recording: ") + recording->name,
            .failureLog = QStringLiteral("Failed to play custom recording: ") + recording->filePath,
            .failurePrefix = QStringLiteral("Failed to play custom recording"),
        };
    } else if (formula) {
        // With no fixedLength, this step's published length follows what the player reports for
        // the loaded file.
        spoken = SessionStep{
            .kind = SessionStep::Kind::Formula,
            .source = formula->audioPath(config.isMale),
            .phase = PlaybackPhase::Formula,
            .logLine = QStringLiteral("Playing formula: ") + formula->shortName(config.isMale),
            .failureLog = QStringLiteral("Failed to play formula"),
            .failurePrefix = QStringLiteral("Failed to play formula"),
        };
    }

    SessionPlan plan{.cycles = config.repetitions, .cycleDuration = config.cycleDuration};
    // Steps per cycle are spoken, music, then bell. For example, 2 repetitions with a formula,
    // bell and thanksgiving give 7 steps: formula, music, bell, formula, music, bell after last
    // cycle, thanksgiving.
    for (qint64 cycle = 1; cycle <= config.repetitions; ++cycle) {
        if (spoken) {
            // Each copy of the template differs only in its cycle number.
            SessionStep step = *spoken;
            step.cycle = cycle;
            plan.steps.append(step);
        }
        plan.steps.append({
            .kind = SessionStep::Kind::Music,
            .source = music,
            // Silent mode mutes the music but keeps its time.
            .volume = config.silentModeEnabled ? 0.0 : 1.0,
            .channel = SoundMix::Channel::Music,
            .phase = PlaybackPhase::Music,
            .cycle = cycle,
            .fixedLength = config.cycleDuration,
            .logLine = QStringLiteral("Playing music: cycle %1/%2, silent: %3")
                           .arg(cycle)
                           .arg(config.repetitions)
                           .arg(boolText(config.silentModeEnabled)),
            .failureLog = QStringLiteral("Failed to play music"),
            .failurePrefix = QStringLiteral("Failed to play music"),
        });
        if (!config.bellEnabled)
            continue;
        // The last cycle's bell gets its own kind, so the player can tell the session's final gong
        // apart from the others.
        if (cycle < config.repetitions)
            plan.steps.append(gong(SessionStep::Kind::Gong, cycle, config.cycleDuration, QStringLiteral("bell")));
        else
            plan.steps.append(gong(SessionStep::Kind::GongAfterLastCycle, cycle, config.cycleDuration,
                                   QStringLiteral("bell after last cycle")));
    }
    // Thanksgiving counts as part of the last cycle, and its position is not updated while it
    // plays.
    if (config.thanksgivingFormulaEnabled) {
        plan.steps.append({
            .kind = SessionStep::Kind::Thanksgiving,
            .source = thanksgivingAsset,
            .phase = PlaybackPhase::ThanksgivingFormula,
            .cycle = config.repetitions,
            .position = SessionStep::Position::NotUpdated,
            .logLine = QStringLiteral("Playing thanksgiving formula"),
            .failureLog = QStringLiteral("Failed to play thanksgiving formula"),
            .failurePrefix = QStringLiteral("Failed to play thanksgiving formula"),
        });
    }
    return plan;
}

} // namespace vestrana
