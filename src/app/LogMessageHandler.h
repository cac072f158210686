#pragma once

#include <QtGlobal>

class OldLoggingService;

// Installs the file logger as Qt's message handler for as long as it lives. Each message of a
// "qv." category (see platform/AppLog.h) becomes one line of the file:
//   [time] [APP] [function] message
// with the category "APP" that every line of the application's log carries and the function the
// message names. Every other message goes on to the handler that was installed before (Qt's
// console output). A fatal message is flushed to the file before Qt ends the process.
//
// One at a time; the destructor puts the earlier handler back, after which no message reaches the
// logger any more, so the logger may then be destroyed.
class LogMessageHandler {
public:
    explicit LogMessageHandler(OldLoggingService& logger);
    ~LogMessageHandler();

    LogMessageHandler(const LogMessageHandler&) = delete;
    LogMessageHandler& operator=(const LogMessageHandler&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous = nullptr;
};
