#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class DatabaseWorker;
class LocalTranscriptionDatabase;
class QuillvoiceTelemetryService;
class UserDefaults;

// Turns the history rows not reported yet into anonymous usage batches: at most one acknowledged
// batch an hour, each carrying only how many dictations and how many words, at most 10,000 rows
// and 10,000,000 words. A batch that was built but not acknowledged is kept in the user defaults
// and sent again, with the same rows and the same batch identifier, at the next start of the
// sync. The pending rows' identifiers are kept as one space-separated text. Nothing happens while statistics sharing is off. Never fails towards its caller.
//
// Main thread only; the history reads and the marking run on the database worker.
class AnalyticsSyncService : public QObject {
    Q_OBJECT
public:
    static constexpr char pendingIDsKey[] = "quillvoice.telemetry.pendingRecordIDs.v1";
    static constexpr char pendingBatchKey[] = "quillvoice.telemetry.pendingBatchUUID.v1";
    static constexpr qint64 syncIntervalSeconds = 3600;
    static constexpr int maximumBatchRows = 10'000;
    static constexpr qint64 maximumBatchWords = 10'000'000;

    AnalyticsSyncService(LocalTranscriptionDatabase& database, DatabaseWorker& worker, UserDefaults& defaults, QuillvoiceTelemetryService& telemetry,
                         Clock clock = {}, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static AnalyticsSyncService& shared();

    bool isSyncing() const { return m_isSyncing; }

    QCoro::Task<> syncIfNeeded();

private:
    LocalTranscriptionDatabase& m_db;
    DatabaseWorker& m_worker;
    UserDefaults& m_defaults;
    QuillvoiceTelemetryService& m_telemetry;
    Clock m_clock;
    bool m_isSyncing = false;
};
