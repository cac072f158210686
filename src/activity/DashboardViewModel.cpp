/*
 * Loads the dashboard figures in two parallel reads: the unified lifetime stats and the daily rows
 * for the chart. Both results are delivered back on this object. A generation counter drops the
 * results of any reload that a newer one has overtaken, and a pending count drives isLoading() and
 * the loaded() signal.
 */
#include "activity/DashboardViewModel.h"

#include "activity/ActivityManager.h"
#include "platform/NotificationCenter.h"
#include "names/NotificationNames.h"
#include "storage/DatabaseWorker.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

DashboardViewModel::DashboardViewModel(ActivityManager& activity, DatabaseWorker& worker, NotificationCenter& notifications,
                                       const QLocale& locale, QObject* parent)
    : QObject(parent)
    , m_activity(activity)
    , m_worker(worker)
    , m_locale(locale)
{
    // Either notification starts a full reload of both the stats and the chart; the observer is
    // registered with `this` as its owner.
    for (const char* name : {NotificationNames::transcriptionHistoryUpdated, NotificationNames::dailyActivityUpdated})
        notifications.addObserver(QLatin1String(name), this, [this](const Notification&) { reload(); });
}

QString DashboardViewModel::wordCountText() const
{
    return m_locale.toString(m_stats.wordCount);
}

QString DashboardViewModel::transcriptionsText() const
{
    return m_locale.toString(m_stats.transcriptionsCount);
}

QString DashboardViewModel::timeSavedText() const
{
    return timeSavedText(m_stats.timeSavedBreakdown.totalSeconds);
}

QString DashboardViewModel::timeSavedText(qint64 seconds)
{
    // Integer division truncates: 3599 s gives "59m", 3600 s gives "1h", and 7199 s is still "1h".
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    return QString::number(seconds / 3600) + QLatin1Char('h');
}

void DashboardViewModel::reload()
{
    // Each reload takes a new generation; a result whose captured generation is no longer current
    // is ignored.
    const quint64 generation = ++m_generation;
    // Two loads per reload. Overlapping reloads add up, so loaded() fires only after every started
    // load, stale ones included, has returned.
    m_pending += 2;
    QCoro::connect(m_activity.getUnifiedStatsAsync(), this, [this, generation](const ActivityStats& stats) {
        // The stats are replaced only by the newest load and only when they differ, which avoids a
        // redundant changed().
        if (generation == m_generation && m_stats != stats) {
            m_stats = stats;
            emit changed();
        }
        finishOne();
    });
    // The worker lambda captures the manager by reference, so the code running on the worker
    // thread never touches this view model.
    ActivityManager& activity = m_activity;
    QCoro::connect(DatabaseWorker::awaited(m_worker.run([&activity] { return activity.getDailyActivity(chartDays); })), this,
                   [this, generation](const QList<DailyActivityData>& days) {
                       // The chart rows carry a fresh random id per read, so they are replaced
                       // whenever the load is the newest, without comparing.
                       if (generation == m_generation) {
                           m_daily = days;
                           emit changed();
                       }
                       finishOne();
                   });
}

void DashboardViewModel::finishOne()
{
    // Runs for stale results too, because each one was counted in m_pending.
    if (--m_pending == 0)
        emit loaded();
}

#include "moc_DashboardViewModel.cpp"
