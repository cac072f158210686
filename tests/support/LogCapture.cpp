/*
 * Collects log lines while a LogCapture object exists by installing its own Qt message handler.
 * Messages in the log-file categories are formatted and stored under a mutex; all other messages
 * go to the handler that was installed before. The destructor puts the previous handler back.
 */
#include "LogCapture.h"

#include "platform/AppLog.h"

#include <QMutexLocker>

namespace testsupport {

namespace {
// Only one capture works at a time; a newer one replaces this pointer.
LogCapture* g_capture = nullptr;
}

LogCapture::LogCapture()
{
    g_capture = this;
    // The previous handler is kept to forward other messages and to restore it later.
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    // The old handler is restored before the pointer is cleared, so messages logged in between are
    // dropped.
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

QStringList LogCapture::lines() const
{
    // The handler may run on other threads, so reads take the same mutex as writes.
    QMutexLocker locker(&m_mutex);
    return m_lines;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* capture = g_capture;
    // Messages that arrive when no capture is active are dropped.
    if (capture == nullptr)
        return;
    if (!AppLog::isLogFileCategory(context.category)) {
        capture->m_previous(type, context, message);
        return;
    }
    QMutexLocker locker(&capture->m_mutex);
    // Each line reads "[category] [function] message", with the category and function names taken
    // from the message context.
    capture->m_lines.append(QStringLiteral("[%1] [%2] %3").arg(QString::fromUtf8(context.category), QString::fromUtf8(context.function), message));
}

} // namespace testsupport
