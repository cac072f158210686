#pragma once

#include "history/HistoryListChange.h"
#include "history/views/EntryTable.h"
#include "storage/LocalTranscription.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>

// The listed history entries for the list view, with the size of each entry's recording read
// from the file system the first time its row is drawn (nothing when the file is gone).
class TranscriptionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Beyond this many runs of rows a change is shown as a fresh list: one reset costs the view
    // less than thousands of scattered removals.
    static constexpr int maximumRunsPerChange = 64;

    using QAbstractListModel::QAbstractListModel;

    // Shows the entries as a fresh list.
    void setTranscriptions(const QList<LocalTranscription>& transcriptions);
    // Follows a change of the listed entries row by row: rows that left are removed, new ones
    // inserted and changed ones announced; the other rows are not touched. A change that does not
    // start from the very list shown now is worked out again here.
    void applyTranscriptions(const QList<LocalTranscription>& transcriptions, const HistoryListChange& change);

    const LocalTranscription& entry(int row) const { return m_entries.at(row); }
    const QList<LocalTranscription>& entries() const { return m_entries; }
    // The recording's size, read once per entry; nothing without a recording on disk.
    std::optional<qint64> audioFileSize(int row) const;
    // The sizes are read again as the rows are drawn.
    void forgetAudioFileSizes() { m_audioSizes.clear(); }
    int rowOf(const QUuid& id) const;
    // The same, looking at row `hint` first: a caller that remembers where the entry was finds it
    // there at once while the list has not moved.
    int rowOf(const QUuid& id, int hint) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<LocalTranscription> m_entries;
    mutable EntryTable<std::optional<qint64>> m_audioSizes;
};
