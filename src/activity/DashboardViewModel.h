#pragma once

#include "activity/ActivityStats.h"
#include "activity/DailyActivityData.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

class ActivityManager;
class DatabaseWorker;
class NotificationCenter;

// The figures of the dashboard: the lifetime words, transcriptions and time saved, and the last
// 14 days for the chart. It starts at zero with an empty chart, loads when reload() is called
// (the page calls it when shown) and again on every "TranscriptionHistoryUpdated" and
// "DailyActivityUpdated". Loads run on the database worker; the figures change on the main
// thread, and a load that finishes after a newer one has started is dropped.
class DashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString wordCountText READ wordCountText NOTIFY changed)
    Q_PROPERTY(QString transcriptionsText READ transcriptionsText NOTIFY changed)
    Q_PROPERTY(QString timeSavedText READ timeSavedText NOTIFY changed)
public:
    static constexpr int chartDays = 14;

    DashboardViewModel(ActivityManager& activity, DatabaseWorker& worker, NotificationCenter& notifications,
                       const QLocale& locale = QLocale(), QObject* parent = nullptr);

    const ActivityStats& stats() const { return m_stats; }
    const QList<DailyActivityData>& dailyActivityData() const { return m_daily; }
    QString wordCountText() const;
    QString transcriptionsText() const;
    QString timeSavedText() const;
    // Whether a load is under way.
    bool isLoading() const { return m_pending > 0; }

    // Whole minutes with "m" below an hour, else whole hours with "h": 59 s is 0m, 5400 s is 1h.
    static QString timeSavedText(qint64 seconds);

public slots:
    void reload();

signals:
    void changed();
    // Every load that was started has finished.
    void loaded();

private:
    void finishOne();

    ActivityManager& m_activity;
    DatabaseWorker& m_worker;
    QLocale m_locale;
    ActivityStats m_stats;
    QList<DailyActivityData> m_daily;
    quint64 m_generation = 0;
    int m_pending = 0;
};
