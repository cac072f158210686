#include "history/TranscriptionHistoryViewModel.h"

#include "history/HistoryLog.h"
#include "storage/LocalTranscriptionManager.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

TranscriptionHistoryViewModel::TranscriptionHistoryViewModel(LocalTranscriptionManager& manager, Clock clock, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clock(clock ? std::move(clock) : systemClock())
{
    connect(&m_manager, &LocalTranscriptionManager::searchTextChanged, this, &TranscriptionHistoryViewModel::searchTextChanged);
    connect(&m_manager, &LocalTranscriptionManager::filteredTranscriptionsChanged, this, &TranscriptionHistoryViewModel::refresh);
    connect(&m_manager, &LocalTranscriptionManager::transcriptionsChanged, this, &TranscriptionHistoryViewModel::refresh);
    refresh();
}

QString TranscriptionHistoryViewModel::searchText() const
{
    return m_manager.searchText();
}

void TranscriptionHistoryViewModel::setSearchText(const QString& text)
{
    m_manager.setSearchText(text);
}

void TranscriptionHistoryViewModel::setSelectedDateRange(DateRange range)
{
    if (range == m_selectedDateRange)
        return;
    m_selectedDateRange = range;
    emit selectedDateRangeChanged();
    refresh();
}

QList<LocalTranscription> TranscriptionHistoryViewModel::applyDateRange(const QList<LocalTranscription>& entries, DateRange range,
                                                                         const QDateTime& now)
{
    if (range == DateRange::all)
        return entries;
    const auto [start, end] = DateRanges::dateInterval(range, now);
    QList<LocalTranscription> kept;
    for (const LocalTranscription& entry : entries) {
        if (entry.createdAt >= start && entry.createdAt <= end)
            kept.append(entry);
    }
    return kept;
}

void TranscriptionHistoryViewModel::refresh()
{
    ++m_pendingRefreshes;
    recompute(++m_generation);
}

QCoro::Task<> TranscriptionHistoryViewModel::recompute(quint64 generation)
{
    const QPointer<TranscriptionHistoryViewModel> self(this);
    QList<LocalTranscription> searched = co_await m_manager.filteredTranscriptionsAsync();
    if (!self)
        co_return;
    --m_pendingRefreshes;
    // A later refresh started meanwhile: its answer is the one to show.
    if (generation != m_generation)
        co_return;
    QList<LocalTranscription> visible = applyDateRange(searched, m_selectedDateRange, m_clock());
    const bool changed = visible != m_visible;
    m_visible = std::move(visible);
    if (changed)
        emit visibleTranscriptionsChanged();
    emit refreshed();
}

QCoro::Task<> TranscriptionHistoryViewModel::deleteAllTranscriptions()
{
    const QList<LocalTranscription> everything = m_manager.transcriptions();
    const QPointer<LocalTranscriptionManager> manager(&m_manager);
    for (const LocalTranscription& entry : everything) {
        if (!manager)
            co_return;
        try {
            co_await manager->deleteTranscription(entry);
        } catch (const std::exception& error) {
            qCWarning(lcHistory).noquote() << "[TranscriptionHistoryView] Could not delete an entry:" << error.what();
        }
    }
}
