#pragma once

#include <QString>
#include <chrono>

namespace vestrana {

// The app's two ways of writing a duration, the same wherever a user reads
// one. Whole seconds count; the rest is dropped, never rounded up, and a
// negative duration reads as zero.

// A length (a cycle, a session played, a recording): "45 s", "1 min",
// "1 min 30 s"; from an hour on, "2 h 27 min" (seconds left out).
QString lengthText(std::chrono::microseconds duration);

// A place on a running clock (elapsed, remaining, a bar's ends): "m:ss",
// minutes as many digits as needed ("0:45", "1:30", "61:07").
QString clockText(std::chrono::microseconds duration);

} // namespace vestrana
