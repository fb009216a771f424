#pragma once

#include "core/journal_entry.h"

#include <QAbstractListModel>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// The journal's sessions, newest first, over the journal's own list: rows
// are formatted only when a delegate asks, so ten thousand cost nothing
// until they are scrolled to.
class JournalListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The journal owns its list")
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        AccessibleNameRole,
        DateTextRole,
        TimeTextRole,
        FormulaTextRole,
        RepetitionsTextRole,
        PlayedTextRole,
        OutcomeTextRole,
        OutcomeRole,
        IsOpenRole,
    };

    JournalListModel(const QList<JournalEntry> *entries, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setZone(const QTimeZone &zone) { m_zone = zone; }

    // Called by the journal around changes to its list (indexes are the list's).
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginAppend() { beginInsertRows({}, 0, 0); }
    void endAppend() { endInsertRows(); }
    void beginRemoveAt(qsizetype listIndex);
    void endRemove() { endRemoveRows(); }
    void changedAt(qsizetype listIndex);

private:
    int rowOf(qsizetype listIndex) const { return int(m_entries->size() - 1 - listIndex); }
    const QList<JournalEntry> *m_entries;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace vestrana
