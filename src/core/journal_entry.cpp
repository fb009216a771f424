/*
 * Converts journal outcomes and formula kinds to and from the fixed words stored in the journal.
 * One generic pair of helpers does the work for both, each reading its own lookup table.
 */
#include "core/journal_entry.h"

#include <array>
#include <utility>

namespace vestrana {

namespace {
// Each value should appear once; both lookups return the first match they meet in table order.
constexpr std::array outcomeKeys{
    std::pair{JournalOutcome::Open, "open"},           std::pair{JournalOutcome::Completed, "completed"},
    std::pair{JournalOutcome::Stopped, "stopped"},     std::pair{JournalOutcome::Failed, "failed"},
    std::pair{JournalOutcome::Interrupted, "interrupted"},
};
constexpr std::array kindKeys{
    std::pair{JournalFormulaKind::MusicOnly, "music"},
    std::pair{JournalFormulaKind::BuiltIn, "builtin"},
    std::pair{JournalFormulaKind::Recording, "recording"},
};

// A value missing from the table gives an empty string.
template<typename Enum, std::size_t N>
QString keyOf(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[v, key] : table) {
        if (v == value)
            return QString::fromLatin1(key);
    }
    return {};
}

// The match is exact and case-sensitive, so "Completed" is unknown: ok becomes false and the
// fallback is returned.
template<typename Enum, std::size_t N>
Enum valueOf(const std::array<std::pair<Enum, const char *>, N> &table, const QString &key, Enum fallback, bool *ok)
{
    for (const auto &[v, k] : table) {
        if (key == QLatin1String(k)) {
            if (ok)
                *ok = true;
            return v;
        }
    }
    if (ok)
        *ok = false;
    return fallback;
}
} // namespace

// The word here is the one written to storage, so changing it breaks reading entries already
// saved.
QString outcomeKey(JournalOutcome outcome) { return keyOf(outcomeKeys, outcome); }

JournalOutcome outcomeFromKey(const QString &key, bool *ok)
{
    // An unknown word from a newer or damaged file reads as cut short.
    return valueOf(outcomeKeys, key, JournalOutcome::Interrupted, ok);
}

QString formulaKindKey(JournalFormulaKind kind) { return keyOf(kindKeys, kind); }

JournalFormulaKind formulaKindFromKey(const QString &key, bool *ok)
{
    // An unknown kind word reads as MusicOnly, which journal_text shows as the music-only line.
    return valueOf(kindKeys, key, JournalFormulaKind::MusicOnly, ok);
}

} // namespace vestrana
