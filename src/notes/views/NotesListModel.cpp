/*
 * Holds the notes the page shows as a flat list model. setNotes replaces them all under a model
 * reset, and data gives each row's description, or its note text when the description is empty.
 * flags allow dragging only while the model is movable. moveRows checks the range, reorders the
 * notes through movedElements and then emits rowsMovedByUser with the offsets it moved.
 */
#include "notes/views/NotesListModel.h"

#include "platform/OrderedMove.h"

void NotesListModel::setNotes(const QList<NoteItem>& notes)
{
    beginResetModel();
    m_notes = notes;
    endResetModel();
}

int NotesListModel::rowCount(const QModelIndex& parent) const
{
    // Only the root has rows; a valid parent is a note, and a note has no children in this flat
    // list.
    return parent.isValid() ? 0 : static_cast<int>(m_notes.size());
}

QVariant NotesListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_notes.size())
        return {};
    const NoteItem& note = m_notes.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return note.description.isEmpty() ? note.noteText : note.description;
    // No row gives a tooltip, and any other role gets an empty value as well.
    case Qt::ToolTipRole:
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags NotesListModel::flags(const QModelIndex& index) const
{
    // A drop between or after rows targets the root, so the root accepts drops only while the
    // model is movable.
    if (!index.isValid())
        return m_movable ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_movable)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

bool NotesListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                              int destinationChild)
{
    const int size = static_cast<int>(m_notes.size());
    // Accepts only a run of at least one row inside the list and a destination from 0 to the row
    // count, both under the root. For 5 rows, sourceRow 2 with count 2 may go to 0, 1 or 5, while
    // 2 to 4 fall inside the block or just after it.
    if (sourceParent.isValid() || destinationParent.isValid() || count < 1 || sourceRow < 0 || sourceRow + count > size
        || destinationChild < 0 || destinationChild > size)
        return false;
    // A move onto itself changes nothing.
    if (destinationChild >= sourceRow && destinationChild <= sourceRow + count)
        return false;
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    QList<int> offsets;
    for (int i = 0; i < count; ++i)
        offsets.append(sourceRow + i);
    m_notes = movedElements(m_notes, offsets, destinationChild);
    endMoveRows();
    emit rowsMovedByUser(offsets, destinationChild);
    return true;
}

#include "moc_NotesListModel.cpp"
