/*
 * Turns a playback state into the words the user sees and hears, and into the desktop's media
 * entry. nowPlaying picks, phase by phase, a title, status, announcement, heading and the
 * recording or words lines. It chooses between a custom recording, the configured catalogue
 * formula's name, or the catalogue's first formula as a fallback. nowPlayingItem reads the title
 * and status from state.nowPlaying, so nowPlaying's result must already be stored in the state
 * before the desktop entry is built.
 */
#include "core/now_playing.h"

#include "core/formula.h"
#include "core/recording_constants.h"

namespace vestrana {

namespace {
// Gives each phase a fixed letters-only token for the media item id, which may hold only letters,
// digits and underscores; Bell is keyed "gong". The switch has no default, so the last return
// covers a value outside the enumerators.
QLatin1String phaseKey(PlaybackPhase phase)
{
    switch (phase) {
    case PlaybackPhase::Idle: return QLatin1String("idle");
    case PlaybackPhase::Formula: return QLatin1String("formula");
    case PlaybackPhase::Music: return QLatin1String("music");
    case PlaybackPhase::Bell: return QLatin1String("gong");
    case PlaybackPhase::ThanksgivingFormula: return QLatin1String("thanksgiving");
    case PlaybackPhase::Complete: return QLatin1String("complete");
    }
    return QLatin1String("step");
}

// Short formula names may break over two lines; the announcement needs one line, so each newline
// becomes a space. The text is taken by value, so replace changes only this copy.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// "Repetarea 2 din 3: gong" in a session of several cycles, "Gong" in one of
// one; paused, "Repetarea 2 din 3, în pauză: gong" and "În pauză: gong".
QString announce(const PlaybackState &state, const QString &words, bool paused)
{
    // Example: paused with "gong" gives "în pauză: gong"; with 3 cycles at cycle 2 the branch
    // below joins it with a comma, "Repetarea 2 din 3, în pauză: gong", because the colon already
    // follows "pauză".
    const QString said = paused ? QStringLiteral("în pauză: ") + words : words;
    if (state.totalCycles > 1) {
        return QStringLiteral("Repetarea %1 din %2").arg(state.currentCycle).arg(state.totalCycles)
            + (paused ? QStringLiteral(", ") : QStringLiteral(": ")) + said;
    }
    // Any session of 0 or 1 cycles lands here, and only the first letter is raised: "gong" becomes
    // "Gong".
    return said.left(1).toUpper() + said.mid(1);
}
} // namespace

std::optional<QString> configuredFormulaName(const SessionConfig &config)
{
    // No formula id means nothing to look up; an id that findFormula does not return also yields
    // nothing.
    const Formula *f = config.formulaId ? findFormula(*config.formulaId) : nullptr;
    if (!f)
        return std::nullopt;
    return f->shortName(config.isMale);
}

NowPlaying nowPlaying(const PlaybackState &state, const SessionConfig &config,
                      const std::optional<CustomRecording> &recording)
{
    // Without a formula the session plays its music only; a recording given
    // with it is not played.
    const std::optional<CustomRecording> spoken = config.formulaId ? recording : std::nullopt;
    // While a recording speaks, the formula name stays empty, so the recording wins in every line
    // below.
    const std::optional<QString> formula = spoken ? std::nullopt : configuredFormulaName(config);
    const bool formulaStep = state.phase == PlaybackPhase::Formula;

    // Paused mid-step (or held by a failure), nothing sounds: the lines say so
    // and name what was playing.
    const bool paused = isPlayingPhase(state.phase) && !state.isPlaying;
    // What sounds, as the announcement says it ("se redă formula ...").
    const QString doing = paused ? QString() : QStringLiteral("se redă ");

    // Every field starts empty and each phase sets only what it shows: Music and Bell leave the
    // heading empty, and Idle leaves the announcement empty.
    NowPlaying now;
    switch (state.phase) {
    case PlaybackPhase::Formula:
        now.heading = paused ? QStringLiteral("În pauză: formula") : QStringLiteral("Se redă formula...");
        // This tests only the id's prefix, not whether the recording was found, so a missing one
        // still gets these lines with the generic name "Înregistrare".
        if (isRecordingId(config.formulaId)) {
            // A recording the library no longer holds still gets its line.
            // Paused, the heading above already says so.
            now.recordingLine = paused ? QStringLiteral("Înregistrarea personală")
                                       : QStringLiteral("Se redă înregistrarea personală...");
            now.wordsName = (paused ? QStringLiteral("Înregistrarea: ") : QStringLiteral("Se redă înregistrarea: "))
                + (spoken ? spoken->name : QStringLiteral("Înregistrare"));
        } else if (formula) {
            now.wordsName = QStringLiteral("Textul formulei: ") + *formula;
        }
        if (spoken) {
            now.title = spoken->name;
            now.formulaName = spoken->name;
            now.announcement = announce(state, doing + QStringLiteral("înregistrarea ") + spoken->name, paused);
        } else {
            // An id that left the catalogue still names something on the desktop.
            now.title = formula.value_or(formulaCatalogue().first().shortName(config.isMale)).simplified();
            now.formulaName = formula.value_or(QString());
            now.announcement = announce(state, doing + (formula ? QStringLiteral("formula ") + oneLine(*formula)
                                                                : QStringLiteral("formula")), paused);
        }
        break;
    case PlaybackPhase::Music:
        now.title = QStringLiteral("Muzică de binecuvântare");
        now.announcement = announce(state, QStringLiteral("muzică de binecuvântare"), paused);
        break;
    case PlaybackPhase::Bell:
        now.title = QStringLiteral("Gong");
        now.announcement = announce(state, QStringLiteral("gong"), paused);
        break;
    case PlaybackPhase::ThanksgivingFormula:
        now.title = QStringLiteral("Formula de mulțumire");
        // The thanksgiving step is announced without the cycle count, so it does not go through
        // announce.
        now.announcement = paused ? QStringLiteral("În pauză: formula de mulțumire")
                                  : QStringLiteral("Se redă formula de mulțumire");
        now.heading = paused ? QStringLiteral("În pauză: formula de mulțumire")
                             : QStringLiteral("Se redă formula de mulțumire...");
        break;
    case PlaybackPhase::Complete:
        now.title = QStringLiteral("Vestrana");
        now.announcement = QStringLiteral("Sesiune completă");
        break;
    case PlaybackPhase::Idle:
        now.title = QStringLiteral("Vestrana");
        break;
    }

    // The formula step names the recording, else the formula or the catalogue's first one; other
    // steps give "Sesiune de binecuvântare" for one cycle and, for example, "Ciclu 2 din 3".
    if (formulaStep && spoken)
        now.status = QStringLiteral("Înregistrare: ") + spoken->name;
    else if (formulaStep && config.formulaId)
        now.status = QStringLiteral("Formulă: ")
            + formula.value_or(formulaCatalogue().first().shortName(config.isMale));
    else if (state.totalCycles < 2)
        now.status = QStringLiteral("Sesiune de binecuvântare");
    else
        now.status = QStringLiteral("Ciclu %1 din %2").arg(state.currentCycle).arg(state.totalCycles);
    return now;
}

MediaItem nowPlayingItem(const PlaybackState &state, const StepAudio &audio)
{
    // Example: session 7, cycle 2, Bell gives "session7_cycle2_gong"; a step retried after a
    // failure keeps its cycle and phase, and so its id.
    return MediaItem{
        .id = QStringLiteral("session%1_cycle%2_%3").arg(audio.session).arg(state.currentCycle).arg(phaseKey(state.phase)),
        .title = state.nowPlaying.title,
        .artist = QStringLiteral("Vestrana"),
        .album = state.nowPlaying.status,
        .duration = audio.length,
        .playable = true,
    };
}

MediaPlaybackState nowPlayingPlayback(const PlaybackState &state, const StepAudio &audio)
{
    // Every sounding phase reports Ready, paused or not.
    const MediaProcessingState processing = state.phase == PlaybackPhase::Idle ? MediaProcessingState::Idle
        : state.phase == PlaybackPhase::Complete                             ? MediaProcessingState::Completed
                                                                             : MediaProcessingState::Ready;
    return MediaPlaybackState{
        .commands = playbackCommands(state),
        .playing = state.isPlaying,
        .position = audio.position,
        .processingState = processing,
    };
}

} // namespace vestrana
