#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace vestrana {

namespace RecordingSessionStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RecordingSessionStatus)
enum class RecordingSessionStatus { Idle, Recording, Paused };
Q_ENUM_NS(RecordingSessionStatus)
} // namespace RecordingSessionStatusNs
using RecordingSessionStatus = RecordingSessionStatusNs::RecordingSessionStatus;

// Where one take stands; every change (each tick too) is published as a new value.
struct RecordingSessionState {
    Q_GADGET
    Q_PROPERTY(vestrana::RecordingSessionStatusNs::RecordingSessionStatus status MEMBER status CONSTANT)
    Q_PROPERTY(qint64 elapsedUs READ elapsedUs CONSTANT)
    Q_PROPERTY(QString filePath READ filePathOrEmpty CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    QML_VALUE_TYPE(recordingSessionState)
public:
    RecordingSessionStatus status = RecordingSessionStatus::Idle;
    std::chrono::microseconds elapsed{};
    std::optional<QString> filePath;
    // Why the last take ended on its own (the recorder failed), empty otherwise.
    QString error;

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

    bool operator==(const RecordingSessionState &) const = default;
};

// What a stopped take leaves for saving.
struct RecordingTake {
    std::chrono::microseconds duration{};
    std::optional<QString> filePath;
    double volumeGain = 1.0;
};

} // namespace vestrana
