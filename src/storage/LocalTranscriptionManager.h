#pragma once

#include "platform/Clock.h"
#include "platform/OneShotTimer.h"
#include "storage/LocalTranscription.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DatabaseWorker;
class LocalStorageManager;
class LocalTranscriptionDatabase;

// The in-memory list of the dictation history for the screens: every entry of the history table,
// newest first, and one derived list that applies the search text, a source filter, a quick
// filter and a sort order. New and deleted entries pass through it together with their audio.
//
// Everything published here is read and written on the main thread only. Loads run on the
// database worker and so do the database and file work of saves and deletes; their results are
// applied on the main thread. Saves and deletes answer a future that finishes once the list was
// updated, or fails with the database's error (DatabaseError).
class LocalTranscriptionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(SortOption sortOption READ sortOption WRITE setSortOption NOTIFY sortOptionChanged)
    Q_PROPERTY(FilterOption filterOption READ filterOption WRITE setFilterOption NOTIFY filterOptionChanged)
    Q_PROPERTY(SourceFilter sourceFilter READ sourceFilter WRITE setSourceFilter NOTIFY sourceFilterChanged)

public:
    enum class SortOption { dateDescending, dateAscending, duration, alphabetical };
    Q_ENUM(SortOption)
    enum class FilterOption { all, favorites, enhanced, withAudio, today, lastWeek };
    Q_ENUM(FilterOption)
    enum class SourceFilter { all, local, remote };
    Q_ENUM(SourceFilter)


    static constexpr int searchDebounceMilliseconds = 300;
    static constexpr qint64 lastWeekSeconds = 604800;

    // Starts the first load at once. `clock` answers "now" for the date filters; `searchDebounce`
    // times the settling of the search (a Qt timer when none is given).
    LocalTranscriptionManager(LocalTranscriptionDatabase& database, LocalStorageManager& storageManager, DatabaseWorker& worker,
                              Clock clock = {}, std::unique_ptr<OneShotTimer> searchDebounce = {}, QObject* parent = nullptr);
    // Waits for background work that is still running.
    ~LocalTranscriptionManager() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LocalTranscriptionManager& shared();

    // The texts shown for the options, and back; every case in order.
    static QString rawValue(SortOption option);
    static QString rawValue(FilterOption option);
    static QString rawValue(SourceFilter option);
    static std::optional<SortOption> sortOptionFromRawValue(const QString& text);
    static std::optional<FilterOption> filterOptionFromRawValue(const QString& text);
    static std::optional<SourceFilter> sourceFilterFromRawValue(const QString& text);
    static QList<SortOption> allSortOptions();
    static QList<FilterOption> allFilterOptions();
    static QList<SourceFilter> allSourceFilters();

    const QList<LocalTranscription>& transcriptions() const { return m_transcriptions; }
    bool isLoading() const { return m_isLoading; }
    QString searchText() const { return m_searchText; }
    SortOption sortOption() const { return m_sortOption; }
    FilterOption filterOption() const { return m_filterOption; }
    SourceFilter sourceFilter() const { return m_sourceFilter; }

    void setSearchText(const QString& text);
    void setSortOption(SortOption option);
    void setFilterOption(FilterOption option);
    void setSourceFilter(SourceFilter option);

    // The derived list; computed at most once per search text, options and entry count, except
    // that an empty result is computed afresh on every read.
    QList<LocalTranscription> filteredTranscriptions();
    // The same for the screens: over thousands of entries the search and sort run on a worker
    // thread; the result fills the cache when the options and entries are still the same.
    QCoro::Task<QList<LocalTranscription>> filteredTranscriptionsAsync();

    // Stores the entry; audio lying in the temporary folder is first copied into storage under
    // the entry's id (a failed copy is only logged and the entry keeps its path). Then the entry
    // replaces the one with its id in the list, or goes first, and a reload starts.
    QFuture<void> saveTranscription(const LocalTranscription& transcription);
    // Deletes the row, then the entry's audio, then removes the entry from the list and starts a
    // reload.
    QFuture<void> deleteTranscription(const LocalTranscription& transcription);
    // Deletes every given entry the same way, in order and a batch at a time: each batch's
    // entries leave the list together, and the list is reloaded once, after the last batch. A
    // deletion that fails is logged and skipped; its entry comes back with that reload. The
    // future finishes once the reload is applied; it never fails.
    QFuture<void> deleteTranscriptions(const QList<LocalTranscription>& transcriptions);
    // Replaces the list with the table's rows; a failed read keeps the list. Never fails.
    QFuture<void> loadTranscriptions();

    void invalidateFilterCache();

signals:
    void transcriptionsChanged();
    void isLoadingChanged();
    void searchTextChanged();
    void sortOptionChanged();
    void filterOptionChanged();
    void sourceFilterChanged();
    // The derived list may read differently now (options changed, the search settled, or the
    // entries changed).
    void filteredTranscriptionsChanged();

private:
    struct FilterOptions {
        QString searchText;
        SortOption sortOption;
        FilterOption filterOption;
        SourceFilter sourceFilter;
        QDateTime now;
    };
    QString filterKey() const;
    FilterOptions filterOptions() const;
    static QList<LocalTranscription> derive(const QList<LocalTranscription>& entries, const FilterOptions& options);
    QCoro::Task<QList<LocalTranscription>> finishFiltering(QFuture<QList<LocalTranscription>> work, QString key);

    // Whether the audio lies in a temporary location, where it would not survive.
    static bool isTemporaryLocation(const QString& path);

    void setLoading(bool loading);
    void setTranscriptions(QList<LocalTranscription> transcriptions);
    void startReload();
    void deleteBatch(QList<LocalTranscription> remaining, std::shared_ptr<QPromise<void>> promise);
    void announceChange();
    void track(const QFuture<void>& work);
    QDateTime now() const;

    LocalTranscriptionDatabase& m_database;
    LocalStorageManager& m_storageManager;
    DatabaseWorker& m_worker;
    Clock m_clock;

    QList<LocalTranscription> m_transcriptions;
    bool m_isLoading = false;
    QString m_searchText;
    SortOption m_sortOption = SortOption::dateDescending;
    FilterOption m_filterOption = FilterOption::all;
    SourceFilter m_sourceFilter = SourceFilter::all;

    std::unique_ptr<OneShotTimer> m_searchDebounce;
    QList<LocalTranscription> m_cachedFilteredTranscriptions;
    QString m_lastFilterHash;
    QList<QFuture<void>> m_backgroundWork;
};
