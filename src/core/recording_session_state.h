#pragma once

#include "core/level_meter.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace vestrana {

namespace RecordingSessionStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RecordingSessionStatus)
enum class RecordingSessionStatus { Idle, Recording, Paused };
Q_ENUM_NS(RecordingSessionStatus)
} // namespace RecordingSessionStatusNs
using RecordingSessionStatus = RecordingSessionStatusNs::RecordingSessionStatus;

// Where the recording sheet stands: no take yet, a take running (recording or
// paused), a stopped take waiting for its name, or no access to the microphone.
namespace RecordingStepNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RecordingStep)
enum class RecordingStep { Ready, Recorder, Naming, Refused };
Q_ENUM_NS(RecordingStep)
} // namespace RecordingStepNs
using RecordingStep = RecordingStepNs::RecordingStep;

// Why the last take was not kept or did not start, for the line the sheet shows.
namespace RecordingFailureNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RecordingFailure)
enum class RecordingFailure { None, Interrupted, NotSaved, NoMicrophone, NotStarted };
Q_ENUM_NS(RecordingFailure)
} // namespace RecordingFailureNs
using RecordingFailure = RecordingFailureNs::RecordingFailure;

// Where one take stands; every change is published as a new value.
struct RecordingSessionState {
    Q_GADGET
    Q_PROPERTY(vestrana::RecordingStepNs::RecordingStep step MEMBER step CONSTANT)
    Q_PROPERTY(vestrana::RecordingSessionStatusNs::RecordingSessionStatus status MEMBER status CONSTANT)
    Q_PROPERTY(qint64 elapsedUs READ elapsedUs CONSTANT)
    Q_PROPERTY(QString filePath READ filePathOrEmpty CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(vestrana::RecordingFailureNs::RecordingFailure failure MEMBER failure CONSTANT)
    Q_PROPERTY(QString failureText MEMBER failureText CONSTANT)
    Q_PROPERTY(bool canStop READ canStop CONSTANT)
    Q_PROPERTY(double level MEMBER level CONSTANT)
    Q_PROPERTY(int levelPercent READ levelPercent CONSTANT)
    Q_PROPERTY(bool hearsNothing MEMBER hearsNothing CONSTANT)
    Q_PROPERTY(QString suggestedName MEMBER suggestedName CONSTANT)
    QML_VALUE_TYPE(recordingSessionState)
public:
    RecordingStep step = RecordingStep::Ready;
    RecordingSessionStatus status = RecordingSessionStatus::Idle;
    // The take's length as the recorder counts it from the frames in its file;
    // while naming, the stopped take's whole length.
    std::chrono::microseconds elapsed{};
    // The running take's file; while naming, the stopped take's.
    std::optional<QString> filePath;
    // Why the last take ended on its own (the recorder failed), empty otherwise.
    QString error;
    RecordingFailure failure = RecordingFailure::None;
    // What the sheet says about that failure, with what to do; empty with none.
    QString failureText;
    // The last level sample (dBFS) of the running take.
    double level = silenceFloorDbfs;
    // The microphone has given only silence for a while: the sheet suggests checking it.
    bool hearsNothing = false;
    // While naming: the stopped take's playback gain and the name offered for it.
    double volumeGain = 1.0;
    QString suggestedName;

    struct Changes {
        std::optional<RecordingSessionStatus> status;
        std::optional<std::chrono::microseconds> elapsed;
    };
    // The file path always stays.
    RecordingSessionState copyWith(const Changes &changes) const
    {
        RecordingSessionState next = *this;
        if (changes.status)
            next.status = *changes.status;
        if (changes.elapsed)
            next.elapsed = *changes.elapsed;
        return next;
    }

    qint64 elapsedUs() const { return elapsed.count(); }
    QString filePathOrEmpty() const { return filePath.value_or(QString()); }
    // A take needs more than a second before it can be kept.
    bool canStop() const { return status != RecordingSessionStatus::Idle && elapsed > std::chrono::seconds(1); }
    // The meter's reading: -60 dBFS and quieter is empty, 0 dBFS full.
    int levelPercent() const { return int(std::lround(100 * std::clamp(1 - level / -60.0, 0.0, 1.0))); }

    bool operator==(const RecordingSessionState &) const = default;
};

// What a stopped take leaves for saving.
struct RecordingTake {
    std::chrono::microseconds duration{};
    std::optional<QString> filePath;
    double volumeGain = 1.0;
};

} // namespace vestrana
