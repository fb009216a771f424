/*
 * Presents the journal's entry list to QML in reverse order, so row 0 is the list's last entry,
 * and formats each row's text in data() only when asked, dating it in the zone given to setZone.
 * The model holds a pointer to the journal's list, not a copy, so its owner must call the
 * begin/end wrappers and changedAt around every change to that list, passing list indexes that
 * rowOf turns into rows.
 */
#include "journal/journal_list_model.h"

#include "core/journal_text.h"

#include <QDateTime>

namespace vestrana {

JournalListModel::JournalListModel(const QList<JournalEntry> *entries, QObject *parent)
    : QAbstractListModel(parent)
    , m_entries(entries)
{
}

int JournalListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries->size());
}

QVariant JournalListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Row r reads list index size - 1 - r: with 5 entries, row 0 shows index 4 and row 4 shows
    // index 0.
    const JournalEntry &e = m_entries->at(m_entries->size() - 1 - index.row());
    switch (role) {
    case EntryIdRole: return e.id;
    case AccessibleNameRole: return journal_text::accessibleName(e, m_zone);
    case DateTextRole:
        return journal_text::date(QDateTime::fromMSecsSinceEpoch(e.startedUtcMs, m_zone).date());
    case TimeTextRole:
        return QDateTime::fromMSecsSinceEpoch(e.startedUtcMs, m_zone).toString(QStringLiteral("HH:mm"));
    case FormulaTextRole: return journal_text::formula(e);
    case RepetitionsTextRole: return journal_text::repetitions(e);
    case PlayedTextRole: return journal_text::played(e.playedMs);
    case OutcomeTextRole: return journal_text::outcome(e.outcome);
    case OutcomeRole: return outcomeKey(e.outcome);
    case IsOpenRole: return e.outcome == JournalOutcome::Open;
    default: return {};
    }
}

QHash<int, QByteArray> JournalListModel::roleNames() const
{
    return {
        {EntryIdRole, "entryId"},
        {AccessibleNameRole, "accessibleName"},
        {DateTextRole, "dateText"},
        {TimeTextRole, "timeText"},
        {FormulaTextRole, "formulaText"},
        {RepetitionsTextRole, "repetitionsText"},
        {PlayedTextRole, "playedText"},
        {OutcomeTextRole, "outcomeText"},
        {OutcomeRole, "outcome"},
        {IsOpenRole, "isOpen"},
    };
}

void JournalListModel::beginRemoveAt(qsizetype listIndex)
{
    // The row is taken from the list's current size, so this must run before the entry leaves the
    // list: removing index 1 of 5 removes row 3.
    const int row = rowOf(listIndex);
    beginRemoveRows({}, row, row);
}

void JournalListModel::changedAt(qsizetype listIndex)
{
    // Only the one changed row is reported, with every role, so a delegate reformats just that
    // entry.
    const QModelIndex i = index(rowOf(listIndex));
    emit dataChanged(i, i);
}

} // namespace vestrana
