#include "app/LogMessageHandler.h"

#include "app/OldLoggingService.h"
#include "platform/AppLog.h"

#include <cstdlib>
#include <mutex>

namespace {

// Guards the installed handler: a message on another thread either finishes with the logger or
// does not reach it once the handler is being removed.
std::mutex g_mutex;
LogMessageHandler* g_installed = nullptr;
OldLoggingService* g_logger = nullptr;
QtMessageHandler g_previous = nullptr;

} // namespace

LogMessageHandler::LogMessageHandler(OldLoggingService& logger)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed != nullptr)
        std::abort(); // two file loggers at once would split the log
    g_installed = this;
    g_logger = &logger;
    m_previous = qInstallMessageHandler(&LogMessageHandler::handle);
    g_previous = m_previous;
}

LogMessageHandler::~LogMessageHandler()
{
    qInstallMessageHandler(m_previous);
    // A message already inside handle() finishes first; later ones go to the earlier handler.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_installed = nullptr;
    g_logger = nullptr;
}

void LogMessageHandler::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_logger != nullptr && AppLog::isLogFileCategory(context.category)) {
            g_logger->log(message, QStringLiteral("APP"), QString::fromUtf8(context.function));
            if (type == QtFatalMsg)
                g_logger->flush();
            return;
        }
        previous = g_previous;
    }
    if (previous != nullptr)
        previous(type, context, message);
}
