#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace vestrana {

namespace PlaybackPhaseNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlaybackPhase)
enum class PlaybackPhase { Idle, Formula, Music, Bell, ThanksgivingFormula, Complete };
Q_ENUM_NS(PlaybackPhase)
} // namespace PlaybackPhaseNs
using PlaybackPhase = PlaybackPhaseNs::PlaybackPhase;

// The phases in which a session sounds (or is paused mid-step).
inline bool isPlayingPhase(PlaybackPhase p)
{
    return p == PlaybackPhase::Formula || p == PlaybackPhase::Music || p == PlaybackPhase::Bell
        || p == PlaybackPhase::ThanksgivingFormula;
}

// What sounds now, in the words the user knows it by: composed once with
// each published state, read by the screens and the desktop's entry.
struct NowPlaying {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString formulaName MEMBER formulaName CONSTANT)
    Q_PROPERTY(QString announcement MEMBER announcement CONSTANT)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    Q_PROPERTY(QString recordingLine MEMBER recordingLine CONSTANT)
    Q_PROPERTY(QString wordsName MEMBER wordsName CONSTANT)
    QML_VALUE_TYPE(nowPlaying)
public:
    // What sounds, on one line ("Muzică de binecuvântare", the formula's name).
    QString title;
    // Where the session stands: the formula while it plays, else the cycle.
    QString status;
    // The formula being spoken as the screens show it (its line breaks kept);
    // empty in every other step.
    QString formulaName;
    // The sentence a screen reader announces when the step changes; empty
    // when no session runs.
    QString announcement;
    // The line above what is spoken ("Se redă formula..."); empty outside the
    // formula and thanksgiving steps.
    QString heading;
    // The line shown in place of the words while a recording speaks.
    QString recordingLine;
    // The spoken name of the panel of words (or of the recording's line).
    QString wordsName;

    bool operator==(const NowPlaying &) const = default;
};

// What the session player is doing; every change is published as a new value.
struct PlaybackState {
    Q_GADGET
    Q_PROPERTY(vestrana::PlaybackPhaseNs::PlaybackPhase phase MEMBER phase CONSTANT)
    Q_PROPERTY(qint64 positionUs READ positionUs CONSTANT)
    Q_PROPERTY(qint64 totalDurationUs READ totalDurationUs CONSTANT)
    Q_PROPERTY(qint64 currentCycle MEMBER currentCycle CONSTANT)
    Q_PROPERTY(qint64 totalCycles MEMBER totalCycles CONSTANT)
    Q_PROPERTY(bool isPlaying MEMBER isPlaying CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessageOrEmpty CONSTANT)
    Q_PROPERTY(vestrana::NowPlaying nowPlaying MEMBER nowPlaying CONSTANT)
    QML_VALUE_TYPE(playbackState)
public:
    PlaybackPhase phase = PlaybackPhase::Idle;
    std::chrono::microseconds position{};
    std::chrono::microseconds totalDuration{};
    qint64 currentCycle = 0;
    qint64 totalCycles = 0;
    bool isPlaying = false;
    std::optional<QString> errorMessage;
    NowPlaying nowPlaying;

    static PlaybackState idle() { return {}; }

    qint64 positionUs() const { return position.count(); }
    qint64 totalDurationUs() const { return totalDuration.count(); }
    QString errorMessageOrEmpty() const { return errorMessage.value_or(QString()); }

    bool operator==(const PlaybackState &) const = default;
};

} // namespace vestrana
