/*
 * Holds the history entries shown by the list view and keeps them in step with the view-model. A
 * whole new list goes through a model reset, which also empties the cache of recording sizes.
 * Later updates go through applyTranscriptions, which removes, inserts and announces runs of rows.
 * It falls back to a reset when the change is large or the list is empty before or after.
 * Recording sizes are read lazily per entry id and cached, and rows are found by id with a linear
 * scan that can be shortcut by a hinted row.
 */
#include "history/views/TranscriptionListModel.h"

#include "history/TranscriptionRowText.h"

void TranscriptionListModel::setTranscriptions(const QList<LocalTranscription>& transcriptions)
{
    beginResetModel();
    m_entries = transcriptions;
    // Cached sizes are dropped because the new list may hold entries whose recordings have
    // changed.
    m_audioSizes.clear();
    endResetModel();
}

void TranscriptionListModel::applyTranscriptions(const QList<LocalTranscription>& transcriptions, const HistoryListChange& given)
{
    HistoryListChange computed;
    const HistoryListChange* change = &given;
    // The given change is trusted only if it describes the list shown now; otherwise the change
    // from the current list to the new one is computed here.
    if (!given.startsFrom(m_entries)) {
        computed = HistoryListChange::between(m_entries, transcriptions);
        change = &computed;
    }
    if (change->isEmpty())
        return;
    const qsizetype runs = change->removed.size() + change->inserted.size() + change->changed.size();
    // From or to an empty list a fresh list costs nothing per row.
    if (change->reset || runs > maximumRunsPerChange || m_entries.isEmpty() || transcriptions.isEmpty()) {
        setTranscriptions(transcriptions);
        return;
    }
    for (const HistoryListChange::Run& run : change->removed) {
        beginRemoveRows({}, run.first, run.last);
        m_entries.remove(run.first, run.count());
        endRemoveRows();
    }
    // Inserted runs use row numbers of the new list, which is why each row is filled from
    // transcriptions.at(row).
    for (const HistoryListChange::Run& run : change->inserted) {
        beginInsertRows({}, run.first, run.last);
        // Placeholders are inserted, then overwritten with the new entries, all between
        // beginInsertRows and endInsertRows.
        m_entries.insert(run.first, run.count(), LocalTranscription());
        for (int row = run.first; row <= run.last; ++row)
            m_entries[row] = transcriptions.at(row);
        endInsertRows();
    }
    // Every row now holds its entry's id; the list given also holds the changed entries.
    m_entries = transcriptions;
    for (const HistoryListChange::Run& run : change->changed) {
        for (int row = run.first; row <= run.last; ++row)
            m_audioSizes.remove(m_entries.at(row).id);
        emit dataChanged(index(run.first), index(run.last));
    }
}

std::optional<qint64> TranscriptionListModel::audioFileSize(int row) const
{
    const LocalTranscription& e = m_entries.at(row);
    // Missing recordings are cached too, as nullopt, so the file system is not asked again until
    // the cache is cleared.
    if (const std::optional<qint64>* known = m_audioSizes.find(e.id))
        return *known;
    const std::optional<qint64> size = TranscriptionRowText::audioFileSize(e);
    m_audioSizes.insert(e.id, size);
    return size;
}

int TranscriptionListModel::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).id == id)
            return row;
    }
    return -1;
}

int TranscriptionListModel::rowOf(const QUuid& id, int hint) const
{
    if (hint >= 0 && hint < m_entries.size() && m_entries.at(hint).id == id)
        return hint;
    return rowOf(id);
}

int TranscriptionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant TranscriptionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    // Screen readers get the same transcript text that is displayed.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_entries.at(index.row()).text;
    return {};
}

#include "moc_TranscriptionListModel.cpp"
