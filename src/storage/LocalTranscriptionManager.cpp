/*
 * Keeps the in-memory dictation history that screens show, and turns search text, quick filter,
 * source filter and sort order into a derived list cached under a text key. Each load, save or
 * delete runs its database and file work through the DatabaseWorker, off the manager's thread. The
 * job's future is tracked so the destructor can wait for it, and whenFinished applies the result
 * on the manager's thread. That step then settles the QPromise whose future the caller holds.
 * Saves and single deletes patch the list at once and then reload it from the database, while bulk
 * deletes go in batches and reload once at the end.
 */
#include "storage/LocalTranscriptionManager.h"

#include "platform/QtOneShotTimer.h"
#include "storage/BackgroundRelease.h"
#include "storage/DatabaseError.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/StorageError.h"
#include "storage/StorageLog.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// Carries the loaded rows, or the exception caught on the worker thread, back to the manager's
// thread; when error is set, rows is left empty.
struct LoadOutcome {
    QList<LocalTranscription> rows;
    std::exception_ptr error;
};

// Carries the entry as it was actually saved, so the list gets the moved audio path rather than
// the temporary one.
struct SaveOutcome {
    LocalTranscription entry;
    std::exception_ptr error;
};

// The error as the console shows it: a store's error by its case name (with SQLite's own words
// for a database error), others by their message.
QString errorText(const std::exception_ptr& error)
{
    // Rethrowing is how the exception's dynamic type is tested; the catch clauses are tried in
    // order and the first match gives the text; callers pass only pointers that hold an exception.
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError& databaseError) {
        const QString sqlite = databaseError.sqliteMessage();
        // With an empty SQLite message the text is only the case name; otherwise it is the case
        // name, ": " and SQLite's message.
        return sqlite.isEmpty() ? databaseError.caseName() : databaseError.caseName() + QStringLiteral(": ") + sqlite;
    } catch (const StorageError& storageError) {
        return storageError.caseName();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void console(const QString& line)
{
    qCInfo(lcStorage).noquote() << line;
}

// Runs `apply` with the work's result on the context's thread, always from its event loop (never
// inside the caller, even when the work is already done), and not at all once the context is gone.
template <typename T, typename Apply>
void whenFinished(QObject* context, const QFuture<T>& work, Apply apply)
{
    // The watcher is a child of the context, so destroying the context also destroys the watcher
    // and its connection; that is why apply never runs after the context is gone.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)]() mutable {
        apply(watcher->result());
        // deleteLater rather than delete, because this runs inside the watcher's own signal.
        watcher->deleteLater();
    });
    // The future is set only after the connection exists, so a finished signal cannot be missed.
    watcher->setFuture(work);
}

// A future finished by the main-thread step of an operation.
std::shared_ptr<QPromise<void>> startedPromise()
{
    // Started at once, so the caller's future reads as running until the main-thread step finishes
    // it; it is held by shared_ptr because QPromise cannot be copied and several lambdas must
    // reach it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

void fail(QPromise<void>& promise, const std::exception_ptr& error)
{
    // The caller's future then rethrows this exception when it is waited on or its result is read.
    promise.setException(error);
    promise.finish();
}

} // namespace

LocalTranscriptionManager::LocalTranscriptionManager(LocalTranscriptionDatabase& database, LocalStorageManager& storageManager,
                                                     DatabaseWorker& worker, Clock clock, std::unique_ptr<OneShotTimer> searchDebounce,
                                                     QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_storageManager(storageManager)
    , m_worker(worker)
    , m_clock(std::move(clock))
    , m_searchDebounce(searchDebounce ? std::move(searchDebounce) : std::make_unique<QtOneShotTimer>())
{
    // The list starts filling as soon as the manager exists; isLoading stays true until that first
    // load ends, even when it fails.
    startReload();
}

LocalTranscriptionManager::~LocalTranscriptionManager()
{
    // Blocks until each tracked worker job has ended, so no database or file job is still running
    // once the manager is gone.
    for (QFuture<void>& work : m_backgroundWork)
        work.waitForFinished();
}

// These texts are also what sortOptionFromRawValue matches, so two cases must never share one; an
// out-of-range value gives an empty string.
QString LocalTranscriptionManager::rawValue(SortOption option)
{
    switch (option) {
    case SortOption::dateDescending:
        return QStringLiteral("Date (Newest)");
    case SortOption::dateAscending:
        return QStringLiteral("Date (Oldest)");
    case SortOption::duration:
        return QStringLiteral("Duration");
    case SortOption::alphabetical:
        return QStringLiteral("Alphabetical");
    }
    return {};
}

QString LocalTranscriptionManager::rawValue(FilterOption option)
{
    switch (option) {
    case FilterOption::all:
        return QStringLiteral("All");
    case FilterOption::favorites:
        return QStringLiteral("Favorites");
    case FilterOption::enhanced:
        return QStringLiteral("Enhanced");
    case FilterOption::withAudio:
        return QStringLiteral("With Audio");
    case FilterOption::today:
        return QStringLiteral("Today");
    case FilterOption::lastWeek:
        return QStringLiteral("Last 7 Days");
    }
    return {};
}

QString LocalTranscriptionManager::rawValue(SourceFilter option)
{
    switch (option) {
    case SourceFilter::all:
        return QStringLiteral("All Sources");
    case SourceFilter::local:
        return QStringLiteral("Local Only");
    case SourceFilter::remote:
        return QStringLiteral("Remote Only");
    }
    return {};
}

QList<LocalTranscriptionManager::SortOption> LocalTranscriptionManager::allSortOptions()
{
    return {SortOption::dateDescending, SortOption::dateAscending, SortOption::duration, SortOption::alphabetical};
}

QList<LocalTranscriptionManager::FilterOption> LocalTranscriptionManager::allFilterOptions()
{
    return {FilterOption::all, FilterOption::favorites, FilterOption::enhanced, FilterOption::withAudio, FilterOption::today, FilterOption::lastWeek};
}

QList<LocalTranscriptionManager::SourceFilter> LocalTranscriptionManager::allSourceFilters()
{
    return {SourceFilter::all, SourceFilter::local, SourceFilter::remote};
}

namespace {

template <typename Option>
std::optional<Option> fromRawValue(const QList<Option>& cases, const QString& text)
{
    // Linear, exact and case-sensitive: "Duration" gives SortOption::duration, while "duration"
    // gives nullopt.
    for (Option option : cases) {
        if (LocalTranscriptionManager::rawValue(option) == text)
            return option;
    }
    return std::nullopt;
}

} // namespace

std::optional<LocalTranscriptionManager::SortOption> LocalTranscriptionManager::sortOptionFromRawValue(const QString& text)
{
    return fromRawValue(allSortOptions(), text);
}

std::optional<LocalTranscriptionManager::FilterOption> LocalTranscriptionManager::filterOptionFromRawValue(const QString& text)
{
    return fromRawValue(allFilterOptions(), text);
}

std::optional<LocalTranscriptionManager::SourceFilter> LocalTranscriptionManager::sourceFilterFromRawValue(const QString& text)
{
    return fromRawValue(allSourceFilters(), text);
}

void LocalTranscriptionManager::setSearchText(const QString& text)
{
    // Setting the same text again emits nothing and does not touch the timer.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The search settles before the derived list is announced again; the options apply at once.
    m_searchDebounce->start(std::chrono::milliseconds(searchDebounceMilliseconds), [this] {
        invalidateFilterCache();
        emit filteredTranscriptionsChanged();
    });
}

void LocalTranscriptionManager::setSortOption(SortOption option)
{
    if (option == m_sortOption)
        return;
    m_sortOption = option;
    emit sortOptionChanged();
    announceChange();
}

void LocalTranscriptionManager::setFilterOption(FilterOption option)
{
    if (option == m_filterOption)
        return;
    m_filterOption = option;
    emit filterOptionChanged();
    announceChange();
}

void LocalTranscriptionManager::setSourceFilter(SourceFilter option)
{
    if (option == m_sourceFilter)
        return;
    m_sourceFilter = option;
    emit sourceFilterChanged();
    announceChange();
}

void LocalTranscriptionManager::announceChange()
{
    invalidateFilterCache();
    emit filteredTranscriptionsChanged();
}

void LocalTranscriptionManager::invalidateFilterCache()
{
    // Clearing the stored key alone would also force the next read to derive again; the old cached
    // list is handed to BackgroundRelease::letGo instead of being dropped here.
    BackgroundRelease::letGo(std::exchange(m_cachedFilteredTranscriptions, {}));
    m_lastFilterHash.clear();
}

QDateTime LocalTranscriptionManager::now() const
{
    // A clock given at construction replaces the system time, which fixes what "Today" and "Last 7
    // Days" mean.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString LocalTranscriptionManager::filterKey() const
{
    // With search "memo", default options and 42 entries the key is "memo|Date (Newest)|All|All
    // Sources|42"; it has the entry count, not the contents, so any change to entries must go
    // through setTranscriptions, which clears the cache.
    return QStringList{m_searchText, rawValue(m_sortOption), rawValue(m_filterOption), rawValue(m_sourceFilter),
                       QString::number(m_transcriptions.size())}
        .join(QLatin1Char('|'));
}

LocalTranscriptionManager::FilterOptions LocalTranscriptionManager::filterOptions() const
{
    return FilterOptions{m_searchText, m_sortOption, m_filterOption, m_sourceFilter, now()};
}

QList<LocalTranscription> LocalTranscriptionManager::filteredTranscriptions()
{
    const QString key = filterKey();
    // An empty cached list counts as a miss, so a filter that matches nothing is derived again on
    // every read.
    if (key == m_lastFilterHash && !m_cachedFilteredTranscriptions.isEmpty())
        return m_cachedFilteredTranscriptions;
    const QList<LocalTranscription> result = derive(m_transcriptions, filterOptions());
    BackgroundRelease::letGo(std::exchange(m_cachedFilteredTranscriptions, result));
    m_lastFilterHash = key;
    return result;
}

QCoro::Task<QList<LocalTranscription>> LocalTranscriptionManager::filteredTranscriptionsAsync()
{
    const QString key = filterKey();
    if (key == m_lastFilterHash && !m_cachedFilteredTranscriptions.isEmpty())
        return DatabaseWorker::awaited(QtFuture::makeReadyFuture(m_cachedFilteredTranscriptions));
    // Pure computation over a copy of the list (shared, not copied); it needs no database.
    return finishFiltering(QtConcurrent::run(&LocalTranscriptionManager::derive, m_transcriptions, filterOptions()), key);
}

QCoro::Task<QList<LocalTranscription>> LocalTranscriptionManager::finishFiltering(QFuture<QList<LocalTranscription>> work, QString key)
{
    // The screen that asked may close, and the manager with it, before the worker answers; the
    // answer still goes to whoever awaits it.
    const QPointer<LocalTranscriptionManager> self(this);
    // The manager may be gone when the worker answers; self is checked before any member is
    // touched.
    QList<LocalTranscription> result = co_await work;
    if (!self)
        co_return result;
    // Kept only while it still answers the current options and entries.
    if (key == filterKey()) {
        BackgroundRelease::letGo(std::exchange(m_cachedFilteredTranscriptions, result));
        m_lastFilterHash = key;
    }
    co_return result;
}

QList<LocalTranscription> LocalTranscriptionManager::derive(const QList<LocalTranscription>& entries, const FilterOptions& options)
{
    // The time is read once, so every entry is judged against the same instant.
    const QDateTime current = options.now;
    const QDate today = current.toLocalTime().date();
    const QDateTime weekAgo = current.addSecs(-lastWeekSeconds);

    // The search is a case-insensitive substring test on the text, then on the enhanced text, then
    // on each tag; an empty search matches every entry.
    auto matchesSearch = [&options](const LocalTranscription& entry) {
        if (options.searchText.isEmpty())
            return true;
        if (entry.text.contains(options.searchText, Qt::CaseInsensitive))
            return true;
        if (entry.enhancedText && entry.enhancedText->contains(options.searchText, Qt::CaseInsensitive))
            return true;
        return std::any_of(entry.tags.cbegin(), entry.tags.cend(), [&options](const QString& tag) { return tag.contains(options.searchText, Qt::CaseInsensitive); });
    };
    auto matchesSource = [&options](const LocalTranscription& entry) {
        switch (options.sourceFilter) {
        case SourceFilter::all:
            return true;
        case SourceFilter::local:
            return entry.source == TranscriptionSource::local;
        case SourceFilter::remote:
            return entry.source == TranscriptionSource::remote;
        }
        return true;
    };
    auto matchesQuickFilter = [&](const LocalTranscription& entry) {
        switch (options.filterOption) {
        case FilterOption::all:
            return true;
        case FilterOption::favorites:
            return entry.isFavorite;
        case FilterOption::enhanced:
            return entry.enhancedText.has_value();
        case FilterOption::withAudio:
            return entry.audioFileURL.has_value();
        case FilterOption::today:
            // "Today" compares local calendar dates, "Last 7 Days" compares instants: at 00:30 an
            // entry from 23:59 the night before fails the first and passes the second.
            return entry.createdAt.toLocalTime().date() == today;
        case FilterOption::lastWeek:
            return entry.createdAt >= weekAgo;
        }
        return true;
    };

    QList<LocalTranscription> result;
    for (const LocalTranscription& entry : entries) {
        // An entry is kept only when all three tests pass; later tests are skipped once one fails.
        if (matchesSearch(entry) && matchesSource(entry) && matchesQuickFilter(entry))
            result.append(entry);
    }

    // stable_sort keeps the incoming order among equal keys, for example two entries with the same
    // duration; the duration sort puts the longest first.
    switch (options.sortOption) {
    case SortOption::dateDescending:
        std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
        break;
    case SortOption::dateAscending:
        std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
        break;
    case SortOption::duration:
        std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.duration > b.duration; });
        break;
    case SortOption::alphabetical: {
        // The collator compares the text by locale rules, ignoring case.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(result.begin(), result.end(), [&collator](const auto& a, const auto& b) { return collator.compare(a.text, b.text) < 0; });
        break;
    }
    }
    return result;
}

bool LocalTranscriptionManager::isTemporaryLocation(const QString& path)
{
    const QString temporaryFolder = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/');
    return path.contains(temporaryFolder) || path.contains(QLatin1String("/tmp/"));
}

void LocalTranscriptionManager::setLoading(bool loading)
{
    // Emits only on a real change.
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LocalTranscriptionManager::setTranscriptions(QList<LocalTranscription> transcriptions)
{
    // The new list goes in, the cache is cleared, and only then are both signals emitted, so
    // listeners never read a stale derived list.
    BackgroundRelease::letGo(std::exchange(m_transcriptions, std::move(transcriptions)));
    invalidateFilterCache();
    emit transcriptionsChanged();
    emit filteredTranscriptionsChanged();
}

void LocalTranscriptionManager::track(const QFuture<void>& work)
{
    // Finished jobs are dropped first, so the list does not grow with every operation.
    m_backgroundWork.removeIf([](const QFuture<void>& done) { return done.isFinished(); });
    m_backgroundWork.append(work);
}

void LocalTranscriptionManager::startReload()
{
    setLoading(true);
    loadTranscriptions();
}

QFuture<void> LocalTranscriptionManager::loadTranscriptions()
{
    const auto promise = startedPromise();
    LocalTranscriptionDatabase* database = &m_database;
    // Only the database pointer is captured, never this, so the worker job does not touch the
    // manager.
    QFuture<LoadOutcome> work = m_worker.run([database] {
        LoadOutcome outcome;
        try {
            outcome.rows = database->loadTranscriptions();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    // Kept as a QFuture<void> so the destructor can wait on it.
    track(QFuture<void>(work));
    whenFinished(this, work, [this, promise](const LoadOutcome& outcome) {
        // On failure the current list stays and the error is only logged; the promise still
        // finishes normally, so the caller's future does not report it.
        if (outcome.error) {
            console(QStringLiteral("LocalTranscriptionManager: Error loading transcriptions: ") + errorText(outcome.error));
        } else {
            setTranscriptions(outcome.rows);
        }
        setLoading(false);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> LocalTranscriptionManager::saveTranscription(const LocalTranscription& transcription)
{
    const auto promise = startedPromise();
    LocalTranscriptionDatabase* database = &m_database;
    LocalStorageManager* storage = &m_storageManager;
    QFuture<SaveOutcome> work = m_worker.run([database, storage, transcription] {
        SaveOutcome outcome{transcription, nullptr};
        // Only audio in a temporary location is moved; if the move fails, the error is logged and
        // the row is saved with the temporary path.
        if (outcome.entry.audioFileURL && isTemporaryLocation(*outcome.entry.audioFileURL)) {
            try {
                outcome.entry.audioFileURL = storage->saveAudioFile(*outcome.entry.audioFileURL, outcome.entry.id);
                console(QStringLiteral("LocalTranscriptionManager: Moved audio to ") + *outcome.entry.audioFileURL);
            } catch (...) {
                console(QStringLiteral("LocalTranscriptionManager: Failed to save audio file: ") + errorText(std::current_exception()));
            }
        }
        try {
            database->saveTranscription(outcome.entry);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    track(QFuture<void>(work));
    whenFinished(this, work, [this, promise](const SaveOutcome& outcome) {
        // On a database failure the list stays as it was and the caller's future carries the
        // exception.
        if (outcome.error)
            return fail(*promise, outcome.error);
        // The entry replaces the one with its id, or goes first when it is new, so it shows at
        // once; the reload then replaces the list with the database's rows.
        QList<LocalTranscription> updated = m_transcriptions;
        const auto existing = std::find_if(updated.begin(), updated.end(), [&](const LocalTranscription& entry) { return entry.id == outcome.entry.id; });
        if (existing != updated.end())
            *existing = outcome.entry;
        else
            updated.prepend(outcome.entry);
        setTranscriptions(std::move(updated));
        startReload();
        promise->finish();
    });
    return promise->future();
}

QFuture<void> LocalTranscriptionManager::deleteTranscription(const LocalTranscription& transcription)
{
    const auto promise = startedPromise();
    LocalTranscriptionDatabase* database = &m_database;
    LocalStorageManager* storage = &m_storageManager;
    QFuture<std::exception_ptr> work = m_worker.run([database, storage, transcription]() -> std::exception_ptr {
        try {
            // The row is deleted first; the audio file is removed only after that succeeds, so a
            // failed delete leaves both.
            database->deleteTranscription(transcription.id);
        } catch (...) {
            return std::current_exception();
        }
        if (transcription.audioFileURL)
            storage->deleteAudioFile(*transcription.audioFileURL, transcription.id);
        return nullptr;
    });
    track(QFuture<void>(work));
    const QUuid id = transcription.id;
    whenFinished(this, work, [this, promise, id](const std::exception_ptr& error) {
        if (error)
            return fail(*promise, error);
        QList<LocalTranscription> remaining = m_transcriptions;
        // Every entry with that id goes.
        remaining.removeIf([&](const LocalTranscription& entry) { return entry.id == id; });
        setTranscriptions(std::move(remaining));
        startReload();
        promise->finish();
    });
    return promise->future();
}

namespace {

// Entries deleted together between two updates of the list.
constexpr qsizetype deletionBatchSize = 100;

} // namespace

QFuture<void> LocalTranscriptionManager::deleteTranscriptions(const QList<LocalTranscription>& transcriptions)
{
    const auto promise = startedPromise();
    // A single promise covers all batches and finishes only after the last reload.
    deleteBatch(transcriptions, promise);
    return promise->future();
}

void LocalTranscriptionManager::deleteBatch(QList<LocalTranscription> remaining, std::shared_ptr<QPromise<void>> promise)
{
    // Reached when every batch is done, or at once for an empty list; the promise waits for the
    // reload's future.
    if (remaining.isEmpty()) {
        setLoading(true);
        loadTranscriptions().then(this, [promise] { promise->finish(); });
        return;
    }
    // With 250 entries the batches hold 100, 100 and 50, then the reload follows.
    const QList<LocalTranscription> batch = remaining.first(std::min(deletionBatchSize, remaining.size()));
    remaining.remove(0, batch.size());
    LocalTranscriptionDatabase* database = &m_database;
    LocalStorageManager* storage = &m_storageManager;
    QFuture<QList<QUuid>> work = m_worker.run([database, storage, batch] {
        QList<QUuid> deleted;
        for (const LocalTranscription& transcription : batch) {
            try {
                // A failed entry is logged and skipped, so the batch goes on; the promise never
                // fails, and the reload shows what is left.
                database->deleteTranscription(transcription.id);
            } catch (...) {
                console(QStringLiteral("LocalTranscriptionManager: Error deleting transcription: ") + errorText(std::current_exception()));
                continue;
            }
            if (transcription.audioFileURL)
                storage->deleteAudioFile(*transcription.audioFileURL, transcription.id);
            deleted.append(transcription.id);
        }
        return deleted;
    });
    track(QFuture<void>(work));
    whenFinished(this, work, [this, remaining = std::move(remaining), promise](const QList<QUuid>& deleted) mutable {
        // Only the ids that were really deleted leave the list; a batch where every delete failed
        // keeps the list and emits nothing.
        if (!deleted.isEmpty()) {
            const QSet<QUuid> gone(deleted.cbegin(), deleted.cend());
            QList<LocalTranscription> kept = m_transcriptions;
            kept.removeIf([&gone](const LocalTranscription& entry) { return gone.contains(entry.id); });
            setTranscriptions(std::move(kept));
        }
        // The next batch starts only after this one is applied on the manager's thread, so batches
        // never overlap; each call comes from the event loop, not from the previous one's stack.
        deleteBatch(std::move(remaining), std::move(promise));
    });
}

#include "moc_LocalTranscriptionManager.cpp"
