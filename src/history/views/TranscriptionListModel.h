#pragma once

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
    using QAbstractListModel::QAbstractListModel;

    void setTranscriptions(const QList<LocalTranscription>& transcriptions);
    const LocalTranscription& entry(int row) const { return m_entries.at(row); }
    // The recording's size, read once per row; nothing without a recording on disk.
    std::optional<qint64> audioFileSize(int row) const;
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<LocalTranscription> m_entries;
    mutable QHash<QUuid, std::optional<qint64>> m_audioSizes;
};
