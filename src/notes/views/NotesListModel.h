#pragma once

#include "notes/NoteItem.h"

#include <QAbstractListModel>
#include <QList>

// The notes the page shows, for the grid and the list. A refresh resets the model; a drag in the
// list moves its rows through moveRows() and reports the move (offsets counted before it) with
// rowsMovedByUser(), for the page to store.
class NotesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setNotes(const QList<NoteItem>& notes);
    const QList<NoteItem>& notes() const { return m_notes; }
    const NoteItem& note(int row) const { return m_notes.at(row); }
    // Dragging rows is on only for the list layout.
    void setMovable(bool movable) { m_movable = movable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

signals:
    // `offsets` were moved before `destination`, both counted in the rows before the move.
    void rowsMovedByUser(const QList<int>& offsets, int destination);

private:
    QList<NoteItem> m_notes;
    bool m_movable = false;
};
