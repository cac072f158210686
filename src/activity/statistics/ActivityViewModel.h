#pragma once

#include "activity/ActivityStats.h"
#include "activity/DailyActivityData.h"
#include "navigation/SidebarTab.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ActivityManager;
class DatabaseWorker;
class LocalStorageManager;
class NotesManager;
class NotificationCenter;
class TasksManager;

// The state of the statistics screen: the lifetime figures and the last 14 days for the chart,
// the notes and tasks cards with their backups, and the reset.
//
// It starts with the empty figures and no data. loadData() (the screen calls it each time it is
// shown) reads both, marks the data loaded and starts the account's profile refresh. While it
// lives it re-reads on the statistics notifications: "TranscriptionHistoryUpdated" the figures and
// the days, "DailyActivityUpdated" the days, "PromptUsed", "AICreditsUsedUpdated",
// "TasksStatsUpdated" and "UserProfileUpdated" the figures. Reads run on the database worker and
// land on the main thread; a read that finishes after a newer one of its kind was started is
// dropped, so a slow read never overwrites a newer figure.
//
// Backups are read and written whole through BackupFile; every failure, whether the store cannot
// make the backup, the file cannot be written or read, or the store refuses it, sets the error
// and raises errorRaised() with the reason in importExportErrorDetail(). A refused restore
// changes nothing.
class ActivityViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int chartDays = 14;

    enum class Backup { notes, tasks };

    ActivityViewModel(ActivityManager& activity, NotesManager& notes, TasksManager& tasks, LocalStorageManager& storage,
                      DatabaseWorker& worker, NotificationCenter& notifications, std::function<void()> refreshProfile = {},
                      std::function<void()> historyEmptied = {}, QObject* parent = nullptr);

    const ActivityStats& stats() const { return m_stats; }
    const QList<DailyActivityData>& dailyActivityData() const { return m_daily; }
    // The first load has finished: the chart replaces its placeholder.
    bool isDataLoaded() const { return m_dataLoaded; }
    // A read or the reset is under way.
    bool isBusy() const { return m_pending > 0 || m_resetting; }
    bool isResetting() const { return m_resetting; }
    const std::optional<QString>& importExportError() const { return m_error; }
    // Why the last failure happened (the file system's or the store's reason), or empty.
    const QString& importExportErrorDetail() const { return m_errorDetail; }

    // "1234 words": plain digits, no grouping.
    static QString wordCountText(qint64 words);
    // "01h 02m 05s"; hours take as many digits as they need.
    static QString timeText(qint64 seconds);
    // "Task completion rate: 33%", truncated; 0% without tasks.
    static QString completionRateText(qint64 created, qint64 completed);
    QString wordCountText() const { return wordCountText(m_stats.wordCount); }
    QString timeText() const { return timeText(m_stats.timeSavedBreakdown.totalSeconds); }
    QString notesValueText() const;
    QString tasksValueText() const;
    QString tasksSummaryText() const { return completionRateText(m_stats.tasks.created, m_stats.tasks.completed); }

    // The backup file's suggested name and the titles of its panels.
    static QString fileName(Backup kind);
    static QString exportTitle(Backup kind);
    static QString importTitle(Backup kind);

public slots:
    void loadData();
    void reloadStats();
    void reloadDailyActivity();
    void reloadStatsAndDailyActivity();
    // Zeroes the word count and the time saved and empties the history with its recordings and
    // the days; re-reads the figures and posts "UserProfileUpdated" when done.
    void performReset();

public:
    // The backup to offer in the save panel, or nothing (after raising the error) when the store
    // cannot make one. An empty backup counts as none.
    std::optional<QByteArray> backupData(Backup kind);
    // Writes the backup to the chosen file; true when it is there whole.
    bool writeBackup(Backup kind, const QString& path, const QByteArray& data);
    // Reads the chosen file and hands it to the store, which replaces every note and list (or
    // every task and list) when it accepts it; true then.
    bool restoreBackup(Backup kind, const QString& path);
    // Posts "NavigateToTab" with the page; writes no key.
    void navigateToTab(SidebarTab tab);

signals:
    void statsChanged();
    void dailyActivityChanged();
    void dataLoadedChanged();
    // importExportError() was set: the screen shows its alert.
    void errorRaised();
    // Every read that was started has finished (and no reset is running).
    void settled();

private:
    void readStats(std::function<void()> arrived);
    void readDailyActivity(std::function<void()> arrived);
    void fail(const QString& message, const QString& detail);
    void finishOne();

    ActivityManager& m_activity;
    NotesManager& m_notes;
    TasksManager& m_tasks;
    LocalStorageManager& m_storage;
    DatabaseWorker& m_worker;
    NotificationCenter& m_notifications;
    std::function<void()> m_refreshProfile;
    std::function<void()> m_historyEmptied;

    ActivityStats m_stats;
    QList<DailyActivityData> m_daily;
    bool m_dataLoaded = false;
    bool m_resetting = false;
    std::optional<QString> m_error;
    QString m_errorDetail;
    quint64 m_statsGeneration = 0;
    quint64 m_dailyGeneration = 0;
    int m_pending = 0;
};
