#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace vestrana {

inline const QString recordingIdPrefix = QStringLiteral("recording_");
inline constexpr int maxRecordingCount = 10;
inline constexpr std::chrono::seconds maxRecordingDuration{60};

// Recording ids and catalogue ids share the configuration's formula field.
inline bool isRecordingId(const std::optional<QString> &id)
{
    return id && id->startsWith(recordingIdPrefix, Qt::CaseSensitive);
}

} // namespace vestrana
