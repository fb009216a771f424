#pragma once

#include "core/custom_recording.h"

#include <QList>
#include <QString>
#include <optional>

namespace vestrana {

// The stored form of the recordings library: one compact JSON array of
// recording objects, in list order.
QString writeRecordingList(const QList<CustomRecording> &recordings);

// Reads any valid JSON; nothing (error set) when the text is not JSON, not an
// array, or any element is not a readable recording: one bad element makes
// the whole list unreadable.
std::optional<QList<CustomRecording>> readRecordingList(const QString &text, QString *error = nullptr);

} // namespace vestrana
