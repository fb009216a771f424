#include "core/now_playing.h"

#include "core/formula.h"

namespace vestrana {

namespace {
const Formula &configuredFormula(const SessionConfig &config)
{
    // An id that left the catalogue still names something.
    const Formula *f = config.formulaId ? findFormula(*config.formulaId) : nullptr;
    return f ? *f : formulaCatalogue().first();
}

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
} // namespace

QString nowPlayingStatus(const PlaybackState &state, const SessionConfig &config,
                         const std::optional<CustomRecording> &recording)
{
    if (state.phase == PlaybackPhase::Formula && recording)
        return QStringLiteral("Înregistrare: ") + recording->name;
    if (state.phase != PlaybackPhase::Formula || !config.formulaId) {
        return state.totalCycles < 2
            ? QStringLiteral("Sesiune de binecuvântare")
            : QStringLiteral("Ciclu %1 din %2").arg(state.currentCycle).arg(state.totalCycles);
    }
    return QStringLiteral("Formulă: ") + configuredFormula(config).shortName(config.isMale);
}

QString nowPlayingTitle(PlaybackPhase phase, const SessionConfig &config,
                        const std::optional<CustomRecording> &recording)
{
    switch (phase) {
    case PlaybackPhase::Formula:
        if (recording)
            return recording->name;
        // Some short names break over two lines on the home screen; a title is one line.
        return configuredFormula(config).shortName(config.isMale).simplified();
    case PlaybackPhase::Music: return QStringLiteral("Muzică de binecuvântare");
    case PlaybackPhase::Bell: return QStringLiteral("Gong");
    case PlaybackPhase::ThanksgivingFormula: return QStringLiteral("Formula de mulțumire");
    case PlaybackPhase::Idle:
    case PlaybackPhase::Complete: break;
    }
    return QStringLiteral("Vestrana");
}

MediaItem nowPlayingItem(const PlaybackState &state, const SessionConfig &config,
                         const std::optional<CustomRecording> &recording, quint64 session,
                         std::chrono::microseconds stepLength)
{
    return MediaItem{
        .id = QStringLiteral("session%1_cycle%2_%3").arg(session).arg(state.currentCycle).arg(phaseKey(state.phase)),
        .title = nowPlayingTitle(state.phase, config, recording),
        .artist = QStringLiteral("Vestrana"),
        .album = nowPlayingStatus(state, config, recording),
        .duration = stepLength,
        .playable = true,
    };
}

} // namespace vestrana
