#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Records the application's log lines (the messages of the "qv." categories) while it lives, as
// "[category] [function] message"; every other message goes on to the console as before.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
