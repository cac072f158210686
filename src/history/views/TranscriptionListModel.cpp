#include "history/views/TranscriptionListModel.h"

#include "history/TranscriptionRowText.h"

void TranscriptionListModel::setTranscriptions(const QList<LocalTranscription>& transcriptions)
{
    beginResetModel();
    m_entries = transcriptions;
    m_audioSizes.clear();
    endResetModel();
}

std::optional<qint64> TranscriptionListModel::audioFileSize(int row) const
{
    const LocalTranscription& e = m_entries.at(row);
    auto found = m_audioSizes.constFind(e.id);
    if (found != m_audioSizes.cend())
        return *found;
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

int TranscriptionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant TranscriptionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_entries.at(index.row()).text;
    return {};
}
