#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace vestrana {

inline const QString recordingIdPrefix = QStringLiteral("recording_");
inline constexpr int maxRecordingCount = 10;
// A take is written to a hidden "." + name + this suffix beside its final path
// and renamed when it stops, so a crash leaves only such a file behind.
inline const QString takePartSuffix = QStringLiteral(".part.m4a");
inline constexpr std::chrono::seconds maxRecordingDuration{60};
// Characters of a recording's name, as the name field allows.
inline constexpr int maxRecordingNameLength = 50;

// Recording ids and catalogue ids share the configuration's formula field.
inline bool isRecordingId(const std::optional<QString> &id)
{
    return id && id->startsWith(recordingIdPrefix, Qt::CaseSensitive);
}

} // namespace vestrana
