#pragma once

#include "core/journal_entry.h"

#include <QDate>
#include <QList>
#include <QTimeZone>

namespace vestrana {

struct JournalTotals {
    int sessions = 0;
    qint64 playedMs = 0;
    int repetitions = 0;

    int minutes() const { return int((playedMs + 30000) / 60000); }
    bool operator==(const JournalTotals &) const = default;
};

struct JournalDay {
    QDate date;
    qint64 playedMs = 0;
    // After today: a place in the grid, nothing to read.
    bool future = false;

    int minutes() const { return int((playedMs + 30000) / 60000); }
    bool operator==(const JournalDay &) const = default;
};

// What the journal screen shows above the list.
struct JournalSummary {
    // Consecutive days with a completed session, ending today (or yesterday,
    // while today's session may still come).
    int currentStreak = 0;
    int longestStreak = 0;
    JournalTotals week; // from Monday
    JournalTotals month;
    JournalTotals allTime;
    // Twelve whole weeks, Monday first, the last one holding today.
    QList<JournalDay> heatMap;
};

inline constexpr int heatMapWeeks = 12;

// A pure function of its inputs: local dates come from the UTC start in the
// given zone, and days are counted by calendar date, never by 24 h steps.
JournalSummary summarize(const QList<JournalEntry> &entries, QDate today, const QTimeZone &zone);

QDate localDate(const JournalEntry &entry, const QTimeZone &zone);

} // namespace vestrana
