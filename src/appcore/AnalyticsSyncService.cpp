#include "appcore/AnalyticsSyncService.h"

#include "appcore/AppCoreLog.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QPointer>
#include <QSet>

#include <exception>

namespace {

// A store's failure in words for the log: the database error with SQLite's message.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The pending identifiers are kept as one text, separated by spaces: the settings file writes a
// list of 10,000 entries many times slower than one text of the same length. A list written by
// an earlier version is read too.
QStringList readPendingIDs(const UserDefaults& defaults)
{
    const QVariant stored = defaults.object(QLatin1String(AnalyticsSyncService::pendingIDsKey));
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    return stored.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

AnalyticsSyncService::AnalyticsSyncService(LocalTranscriptionDatabase& database, DatabaseWorker& worker, UserDefaults& defaults,
                                           QuillvoiceTelemetryService& telemetry, Clock clock, QObject* parent)
    : QObject(parent)
    , m_db(database)
    , m_worker(worker)
    , m_defaults(defaults)
    , m_telemetry(telemetry)
    , m_clock(clock ? std::move(clock) : systemClock())
{
}

QCoro::Task<> AnalyticsSyncService::syncIfNeeded()
{
    if (m_isSyncing)
        co_return;
    if (!m_db.isStatsEnabled())
        co_return;
    m_isSyncing = true;
    const QDateTime now = m_clock();
    QPointer<AnalyticsSyncService> self(this);
    // Every way out of this sync lets the next one run.
    const auto finish = [self] {
        if (self)
            self->m_isSyncing = false;
    };

    // A last sync in the future (the clock was set back) blocks until an hour after it.
    if (const std::optional<QDateTime> last = m_db.getLastStatsSync(); last && last->secsTo(now) <= syncIntervalSeconds) {
        finish();
        co_return;
    }

    LocalTranscriptionDatabase& db = m_db;
    QList<LocalTranscription> rows;
    try {
        // The job is made outside the awaited expression: g++ 12 would destroy its temporaries twice.
        QFuture<QList<LocalTranscription>> reading = m_worker.run([&db] { return db.getUnsyncedTranscriptions(); });
        rows = co_await DatabaseWorker::awaited(std::move(reading));
    } catch (...) {
        qCWarning(lcAppCore).noquote() << "Usage sync: the history could not be read:" << failureText(std::current_exception());
        finish();
        co_return;
    }
    if (!self)
        co_return;

    const QStringList pendingIDs = readPendingIDs(m_defaults);
    const QSet<QString> pending(pendingIDs.begin(), pendingIDs.end());

    QList<QUuid> batch;
    QStringList batchTexts;
    qint64 words = 0;
    int considered = 0;
    for (const LocalTranscription& row : std::as_const(rows)) {
        const QString idText = UuidText::upper(row.id);
        if (!pending.isEmpty() && !pending.contains(idText))
            continue;
        if (considered == maximumBatchRows)
            break;
        ++considered;
        const qint64 count = std::clamp<qint64>(row.wordCount(), 0, maximumBatchWords);
        if (words + count > maximumBatchWords)
            break;
        words += count;
        batch.append(row.id);
        batchTexts.append(idText);
    }

    if (batch.isEmpty()) {
        m_defaults.remove(QLatin1String(pendingIDsKey));
        m_defaults.remove(QLatin1String(pendingBatchKey));
        if (rows.isEmpty())
            m_db.updateLastStatsSync(now);
        finish();
        co_return;
    }

    std::optional<QUuid> batchID;
    if (!pending.isEmpty())
        batchID = UuidText::parse(m_defaults.stringValue(QLatin1String(pendingBatchKey)).value_or(QString()));
    if (!batchID) {
        batchID = UuidText::make();
        m_defaults.setString(QLatin1String(pendingIDsKey), batchTexts.join(QLatin1Char(' ')));
        m_defaults.setString(QLatin1String(pendingBatchKey), UuidText::upper(*batchID));
    }

    const bool acknowledged = co_await m_telemetry.sendUsage(words, batch.size(), *batchID);
    if (!self)
        co_return;
    if (acknowledged) {
        bool marked = true;
        try {
            QFuture<void> marking = m_worker.run([&db, batch] { db.markTranscriptionsSynced(batch); });
            co_await DatabaseWorker::awaited(std::move(marking));
        } catch (...) {
            qCWarning(lcAppCore).noquote() << "Usage sync: the sent rows could not be marked:" << failureText(std::current_exception());
            marked = false;
        }
        if (!self)
            co_return;
        // Not marked: the same rows go out again under the same identifier.
        if (marked) {
            m_defaults.remove(QLatin1String(pendingIDsKey));
            m_defaults.remove(QLatin1String(pendingBatchKey));
            m_db.updateLastStatsSync(now);
        }
    }
    finish();
}

#include "moc_AnalyticsSyncService.cpp"
