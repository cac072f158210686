#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The application-wide diagnostic file logger. Each log() call queues one line; a single writer
// thread appends the lines in call order:
//   [yyyy-MM-dd HH:mm:ss.SSS] [category] [function] message
// The time is taken when the line is written. The file is emptied at every start, so it holds the
// current run only. Every failure is silent.
class OldLoggingService {
public:
    explicit OldLoggingService(const QString& logFilePath);
    ~OldLoggingService();

    OldLoggingService(const OldLoggingService&) = delete;
    OldLoggingService& operator=(const OldLoggingService&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static OldLoggingService& shared();

    QString logFilePath() const { return m_logFilePath; }

    // Returns at once; never blocks on the file.
    void log(const QString& message, const QString& category = QStringLiteral("APP"), const QString& function = QString());

    // Waits until every line queued so far has been written.
    void flush();

private:
    struct Entry {
        QString message;
        QString category;
        QString function;
    };

    void run();
    void write(const Entry& entry);

    QString m_logFilePath;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<Entry> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
