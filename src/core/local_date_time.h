#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace vestrana {

// A wall-clock date and time in the local zone, to the microsecond
// (QDateTime stops at milliseconds).
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

LocalDateTime currentLocalDateTime();

// Builds a local date-time from its fields; nothing when a field is out of range.
std::optional<LocalDateTime> makeLocalDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                               int second = 0, int microsecond = 0);

// "YYYY-MM-DDTHH:MM:SS.mmm", with three more digits when the microseconds are not zero.
QString toIsoString(LocalDateTime value);

// Reads an ISO 8601 date-time in the extended form, to the microsecond. A zone
// designator ("Z", "+02:00") is honoured by converting the instant to local
// time; without one the text is local time. Nothing outside the years 1 to 9999.
std::optional<LocalDateTime> parseIsoDateTime(const QString &text);

} // namespace vestrana
