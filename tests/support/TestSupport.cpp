#include "TestSupport.h"

#include <QDir>
#include <QThread>

namespace testsupport {

TempFolder::TempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillvoice-test-XXXXXX"))
{
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!condition())
            QThread::yieldCurrentThread();
    }
    return true;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace testsupport
