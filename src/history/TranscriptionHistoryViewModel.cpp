#include "history/TranscriptionHistoryViewModel.h"

#include "history/HistoryLog.h"
#include "storage/BackgroundRelease.h"
#include "storage/LocalTranscriptionManager.h"

#include <QPointer>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>
#include <utility>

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

namespace {

struct Listed {
    QList<LocalTranscription> visible;
    HistoryListChange change;
};

// The entries of the range and how they differ from the entries shown; the lists given are let go
// here, on the worker, so no long list is freed on the main thread.
Listed listed(QList<LocalTranscription> before, QList<LocalTranscription> searched, DateRange range, QDateTime now)
{
    Listed result;
    result.visible = TranscriptionHistoryViewModel::applyDateRange(searched, range, now);
    result.change = HistoryListChange::between(before, result.visible);
    if (result.change.isEmpty())
        result.visible = before;
    searched = {};
    before = {};
    return result;
}

} // namespace

QCoro::Task<> TranscriptionHistoryViewModel::recompute(quint64 generation)
{
    const QPointer<TranscriptionHistoryViewModel> self(this);
    QList<LocalTranscription> searched = co_await m_manager.filteredTranscriptionsAsync();
    if (!self)
        co_return;
    std::optional<Listed> result;
    // A later refresh started meanwhile: its answer is the one to show.
    if (generation == m_generation) {
        // The range and the comparison with the list shown touch every entry: done on a worker.
        // The work is named before it is awaited, so no temporary holding lists spans the wait.
        const QFuture<Listed> work = QtConcurrent::run(&listed, m_visible, std::move(searched), m_selectedDateRange, m_clock());
        result = co_await work;
        if (!self)
            co_return;
    }
    --m_pendingRefreshes;
    if (!result || generation != m_generation)
        co_return;
    if (!result->change.isEmpty()) {
        QList<LocalTranscription> previous = std::exchange(m_visible, std::move(result->visible));
        m_lastChange = std::move(result->change);
        emit visibleTranscriptionsChanged();
        // The last hold on the list shown before may be this one.
        BackgroundRelease::letGo(std::move(previous));
    }
    emit refreshed();
}

QCoro::Task<> TranscriptionHistoryViewModel::deleteAllTranscriptions()
{
    const QList<LocalTranscription> everything = m_manager.transcriptions();
    co_await m_manager.deleteTranscriptions(everything);
}

#include "moc_TranscriptionHistoryViewModel.cpp"
