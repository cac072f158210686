/*
 * Implements the queued logger. The constructor empties the file and then starts the writer
 * thread. log() pushes under the mutex and wakes the thread, and run() pops each entry and writes
 * it with the mutex released. flush() waits on m_drained for an empty queue with no write in
 * progress. The destructor sets m_stopping and joins, and run drains the queue before returning,
 * so every line queued before destruction is written.
 */
#include "app/OldLoggingService.h"


#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

OldLoggingService::OldLoggingService(const QString& logFilePath)
    : m_logFilePath(logFilePath)
{
    // Creates the log's folder if missing so that the empty save below can succeed.
    QDir().mkpath(QFileInfo(m_logFilePath).absolutePath());
    // A fresh, empty log for every run.
    QSaveFile file(m_logFilePath);
    // If the open fails, the previous run's file is left as it was.
    if (file.open(QIODevice::WriteOnly))
        file.commit();
    // The thread starts only after the file is prepared; the first line goes through the queue
    // like any other.
    m_thread = std::thread([this] { run(); });
    log(QStringLiteral("LoggingService: Initialized - Log file location: ") + m_logFilePath, QStringLiteral("APP"), QStringLiteral("init()"));
}

OldLoggingService::~OldLoggingService()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OldLoggingService::log(const QString& message, const QString& category, const QString& function)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(Entry{message, category, function});
    }
    m_wake.notify_one();
}

void OldLoggingService::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_writing covers an entry already popped but not yet on disk; an empty queue alone would let
    // flush return early.
    m_drained.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void OldLoggingService::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        while (!m_queue.empty()) {
            const Entry entry = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            // The mutex is released around the file write so log() and flush() callers never wait
            // on disk I/O.
            lock.unlock();
            write(entry);
            lock.lock();
            m_writing = false;
        }
        // Signalled after each batch is drained, the only point where flush can see its condition
        // become true.
        m_drained.notify_all();
        if (m_stopping)
            return;
    }
}

void OldLoggingService::write(const Entry& entry)
{
    // The time is read here, on the writer thread, so it marks the write rather than the log()
    // call.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QString line = QStringLiteral("[%1] [%2] [%3] %4\n").arg(stamp, entry.category, entry.function, entry.message);
    // The file is only appended to, never created here: a log deleted while running stays gone
    // until the next start.
    QFile file(m_logFilePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8());
    file.close();
}
