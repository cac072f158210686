#pragma once

#include "history/DateRange.h"
#include "history/HistoryListChange.h"
#include "platform/Clock.h"
#include "storage/LocalTranscription.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class LocalTranscriptionManager;

// What the history page shows: the history store's searched list narrowed to the chosen date
// range, newest first. The search text and every deletion belong to the store; the page's own
// state is the date range. The listed entries are worked out again whenever the store publishes
// a change; the search over the whole history, the date range and the comparison with the list
// shown run off the main thread, so typing never holds up the page, and a refresh that changes
// nothing announces nothing. Main thread only.
class TranscriptionHistoryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleTranscriptionsChanged)

public:
    // `clock` answers "now" for the date ranges.
    TranscriptionHistoryViewModel(LocalTranscriptionManager& manager, Clock clock = systemClock(), QObject* parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString& text);

    DateRange selectedDateRange() const { return m_selectedDateRange; }
    void setSelectedDateRange(DateRange range);

    // The entries the list shows.
    const QList<LocalTranscription>& visibleTranscriptions() const { return m_visible; }
    int visibleCount() const { return static_cast<int>(m_visible.size()); }
    // How the listed entries last changed: what a list showing the entries before needs to do.
    const HistoryListChange& lastChange() const { return m_lastChange; }
    // Whether the list is being worked out again.
    bool isRefreshing() const { return m_pendingRefreshes > 0; }

    // Keeps the entries of `entries` created inside the range's interval at `now`, in order.
    static QList<LocalTranscription> applyDateRange(const QList<LocalTranscription>& entries, DateRange range, const QDateTime& now);

    // Deletes every entry of the history (not only the listed ones), in the order of the store's
    // list; the store reloads its list once at the end. A deletion that fails is skipped; its
    // entry comes back with that reload.
    QCoro::Task<> deleteAllTranscriptions();

    // Works the listed entries out again now (the page does so when it is shown).
    void refresh();

signals:
    void searchTextChanged();
    void selectedDateRangeChanged();
    void visibleTranscriptionsChanged();
    // Sent when a refresh has been applied, also when the list came out unchanged.
    void refreshed();

private:
    QCoro::Task<> recompute(quint64 generation);

    LocalTranscriptionManager& m_manager;
    Clock m_clock;
    DateRange m_selectedDateRange = DateRange::all;
    QList<LocalTranscription> m_visible;
    HistoryListChange m_lastChange;
    quint64 m_generation = 0;
    int m_pendingRefreshes = 0;
};
