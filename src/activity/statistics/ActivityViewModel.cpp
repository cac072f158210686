/*
 * Drives the statistics screen. It loads the unified lifetime stats and the chart rows on the
 * database worker, and reloads one or both when the matching notifications arrive. Each of the two
 * reads has its own generation counter, so a stale result is dropped without cancelling the other
 * read. A shared pending count emits settled() once no read is outstanding and no reset is
 * running. The class also runs the statistics reset on the worker, and exports and imports the
 * notes and tasks backups, reporting failures through fail() and errorRaised().
 */
#include "activity/statistics/ActivityViewModel.h"

#include "activity/ActivityManager.h"
#include "names/NotificationNames.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "storage/BackupFile.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "tasks/TasksManager.h"

#include <QLoggingCategory>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// The logging category used for reset and backup messages.
Q_LOGGING_CATEGORY(lcStatistics, "qv.activity.statistics")

namespace {

// What tells the two backups apart.
struct BackupTexts {
    const char* fileName;
    const char* exportTitle;
    const char* importTitle;
    const char* exportFailed;
    const char* importFailed;
    const char* restored;
};

// Any kind other than notes gets the tasks texts. A notes restore posts promptUsed and a tasks
// restore posts tasksStatsUpdated.
const BackupTexts& textsOf(ActivityViewModel::Backup kind)
{
    static const BackupTexts notes{"quillvoice_notes.json", "Export Notes",           "Import Notes",
                                   "Failed to export notes.", "Failed to import notes.", NotificationNames::promptUsed};
    static const BackupTexts tasks{"quillvoice_tasks.json", "Export Tasks",           "Import Tasks",
                                   "Failed to export tasks.", "Failed to import tasks.", NotificationNames::tasksStatsUpdated};
    return kind == ActivityViewModel::Backup::notes ? notes : tasks;
}

} // namespace

ActivityViewModel::ActivityViewModel(ActivityManager& activity, NotesManager& notes, TasksManager& tasks, LocalStorageManager& storage,
                                     DatabaseWorker& worker, NotificationCenter& notifications, std::function<void()> refreshProfile,
                                     std::function<void()> historyEmptied, QObject* parent)
    : QObject(parent)
    , m_activity(activity)
    , m_notes(notes)
    , m_tasks(tasks)
    , m_storage(storage)
    , m_worker(worker)
    , m_notifications(notifications)
    , m_refreshProfile(std::move(refreshProfile))
    , m_historyEmptied(std::move(historyEmptied))
{
    // Gives the date a valid value until the first stats load replaces it.
    m_stats.lastRecordingDate = QDateTime::currentDateTime();
    // A history change reloads both reads, a daily activity change reloads only the chart, and the
    // four names below reload only the stats.
    notifications.addObserver(QLatin1String(NotificationNames::transcriptionHistoryUpdated), this,
                              [this](const Notification&) { reloadStatsAndDailyActivity(); });
    notifications.addObserver(QLatin1String(NotificationNames::dailyActivityUpdated), this,
                              [this](const Notification&) { reloadDailyActivity(); });
    for (const char* name : {NotificationNames::promptUsed, NotificationNames::aiCreditsUsedUpdated, NotificationNames::tasksStatsUpdated,
                             NotificationNames::userProfileUpdated})
        notifications.addObserver(QLatin1String(name), this, [this](const Notification&) { reloadStats(); });
}

QString ActivityViewModel::wordCountText(qint64 words)
{
    return tr("%1 words").arg(QString::number(words));
}

QString ActivityViewModel::timeText(qint64 seconds)
{
    // A negative value shows as zero. For example, 3725 s is "01h 02m 05s"; 100 hours or more
    // prints more than two hour digits.
    const qint64 whole = std::max<qint64>(0, seconds);
    return QString::asprintf("%02lldh %02lldm %02llds", whole / 3600, whole % 3600 / 60, whole % 60);
}

QString ActivityViewModel::completionRateText(qint64 created, qint64 completed)
{
    // Whole numbers, so that 29 of 100 reads 29% and not the 28% that 0.29 * 100 truncates to.
    const qint64 rate = created > 0 ? completed * 100 / created : 0;
    return QStringLiteral("Task completion rate: %1%").arg(rate);
}

QString ActivityViewModel::notesValueText() const
{
    // The project count is noteListsCount and the note count is promptsUsage.total.
    return QStringLiteral("projects %1, notes %2").arg(m_stats.noteListsCount).arg(m_stats.promptsUsage.total);
}

QString ActivityViewModel::tasksValueText() const
{
    return QStringLiteral("lists %1, tasks %2").arg(m_stats.taskListsCount).arg(m_stats.tasks.created);
}

QString ActivityViewModel::fileName(Backup kind)
{
    return QString::fromLatin1(textsOf(kind).fileName);
}

QString ActivityViewModel::exportTitle(Backup kind)
{
    return QString::fromLatin1(textsOf(kind).exportTitle);
}

QString ActivityViewModel::importTitle(Backup kind)
{
    return QString::fromLatin1(textsOf(kind).importTitle);
}

// m_dataLoaded is set once, so calling loadData again reloads the figures without emitting
// dataLoadedChanged a second time. The profile refresh starts right away and does not wait for the
// reads.
void ActivityViewModel::loadData()
{
    // The chart replaces its placeholder once both reads are in.
    auto remaining = std::make_shared<int>(2);
    // The counter is shared because each read keeps its own copy of this closure.
    const auto arrived = [this, remaining] {
        if (--*remaining == 0 && !m_dataLoaded) {
            m_dataLoaded = true;
            emit dataLoadedChanged();
        }
    };
    readStats(arrived);
    readDailyActivity(arrived);
    if (m_refreshProfile)
        m_refreshProfile();
}

void ActivityViewModel::reloadStats()
{
    readStats({});
}

void ActivityViewModel::reloadDailyActivity()
{
    readDailyActivity({});
}

void ActivityViewModel::readStats(std::function<void()> arrived)
{
    // A separate generation per read means a stats reload does not drop a chart read that is still
    // in flight.
    const quint64 generation = ++m_statsGeneration;
    m_pending += 1;
    QCoro::connect(m_activity.getUnifiedStatsAsync(), this, [this, generation, arrived = std::move(arrived)](const ActivityStats& stats) {
        if (generation == m_statsGeneration) {
            m_stats = stats;
            emit statsChanged();
        }
        // Runs even when the result is stale, so a superseded load still counts toward the chart
        // leaving its placeholder.
        if (arrived)
            arrived();
        finishOne();
    });
}

void ActivityViewModel::readDailyActivity(std::function<void()> arrived)
{
    const quint64 generation = ++m_dailyGeneration;
    m_pending += 1;
    ActivityManager& activity = m_activity;
    QCoro::connect(DatabaseWorker::awaited(m_worker.run([&activity] { return activity.getDailyActivity(chartDays); })), this,
                   [this, generation, arrived = std::move(arrived)](const QList<DailyActivityData>& days) {
                       if (generation == m_dailyGeneration) {
                           m_daily = days;
                           emit dailyActivityChanged();
                       }
                       if (arrived)
                           arrived();
                       finishOne();
                   });
}

void ActivityViewModel::reloadStatsAndDailyActivity()
{
    reloadStats();
    reloadDailyActivity();
}

void ActivityViewModel::performReset()
{
    // A second reset request while one is running is ignored.
    if (m_resetting)
        return;
    m_resetting = true;
    ActivityManager& activity = m_activity;
    LocalStorageManager& storage = m_storage;
    // The history's recordings go with their rows: the paths are read before the rows are
    // deleted, and each is removed only inside the recordings folder.
    QFuture<void> work = m_worker.run([&activity, &storage] {
        // Only entries that have a recording path are collected, each with its id for
        // deleteAudioFile.
        QList<std::pair<QUuid, QString>> recordings;
        for (const LocalTranscription& entry : storage.database().loadTranscriptions()) {
            if (entry.audioFileURL)
                recordings.append({entry.id, *entry.audioFileURL});
        }
        activity.resetStatistics();
        for (const auto& [id, path] : recordings)
            storage.deleteAudioFile(path, id);
        qCInfo(lcStatistics).noquote() << "Statistics reset; history emptied and" << recordings.size() << "recordings removed";
    });
    // The continuation runs on this object's thread. waitForFinished rethrows an exception stored
    // by the worker, and that exception is logged rather than propagated.
    work.then(this, [this](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (const std::exception& error) {
            qCWarning(lcStatistics).noquote() << "The statistics reset did not run:" << error.what();
        }
        // The flag is cleared before the reload, so that reload's finishOne can emit settled().
        // This happens whether or not the reset succeeded.
        m_resetting = false;
        reloadStats();
        // The view model also observes userProfileUpdated, so this starts a second stats read that
        // supersedes the one just above.
        m_notifications.post(QLatin1String(NotificationNames::userProfileUpdated));
        if (m_historyEmptied)
            m_historyEmptied();
    });
}

std::optional<QByteArray> ActivityViewModel::backupData(Backup kind)
{
    std::optional<QByteArray> data = kind == Backup::notes ? m_notes.exportNotes() : m_tasks.exportSimpleTasks();
    // An empty export is treated the same as a failed one, so no empty file is written.
    if (!data || data->isEmpty()) {
        fail(QString::fromLatin1(textsOf(kind).exportFailed), tr("The backup could not be put together; nothing was written."));
        return std::nullopt;
    }
    return data;
}

bool ActivityViewModel::writeBackup(Backup kind, const QString& path, const QByteArray& data)
{
    QString reason;
    if (!BackupFile::write(path, data, &reason)) {
        qCWarning(lcStatistics).noquote() << "Failed to export:" << reason;
        fail(QString::fromLatin1(textsOf(kind).exportFailed), reason);
        return false;
    }
    return true;
}

bool ActivityViewModel::restoreBackup(Backup kind, const QString& path)
{
    const BackupTexts& texts = textsOf(kind);
    QString reason;
    const std::optional<QByteArray> bytes = BackupFile::read(path, &reason);
    if (!bytes) {
        qCWarning(lcStatistics).noquote() << "Failed to import:" << reason;
        fail(QString::fromLatin1(texts.importFailed), reason);
        return false;
    }
    // Only the notes import can fill in a reason; a tasks failure always falls back to the generic
    // text below.
    const bool restored = kind == Backup::notes ? m_notes.importNotes(*bytes, &reason) : m_tasks.importSimpleTasks(*bytes);
    if (!restored) {
        if (reason.isEmpty())
            reason = tr("The file is not a backup of your %1, or it could not be restored. Nothing was changed.")
                         .arg(kind == Backup::notes ? tr("notes") : tr("tasks"));
        fail(QString::fromLatin1(texts.importFailed), reason);
        return false;
    }
    // The restored notification is also observed here, so it starts another stats read, and the
    // newer generation wins.
    reloadStats();
    m_notifications.post(QLatin1String(texts.restored));
    return true;
}

void ActivityViewModel::navigateToTab(SidebarTab tab)
{
    // The tab travels as the notification's QVariant payload.
    m_notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(tab));
}

void ActivityViewModel::fail(const QString& message, const QString& detail)
{
    m_error = message;
    m_errorDetail = detail;
    emit errorRaised();
}

void ActivityViewModel::finishOne()
{
    // While a reset runs, settled() is held back. The reload that follows the reset emits it
    // instead.
    if (--m_pending == 0 && !m_resetting)
        emit settled();
}

#include "moc_ActivityViewModel.cpp"
