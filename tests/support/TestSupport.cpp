#include "TestSupport.h"

#include <QAnimationDriver>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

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
        // Sleeps until an event arrives or a few milliseconds pass (the condition may also change
        // on another thread), rather than spinning: tests run side by side, and a spinning wait
        // takes the cores the work it waits for needs.
        const qint64 leftMs = deadline.remainingTime();
        QTimer nap;
        nap.setSingleShot(true);
        nap.start(leftMs < 0 ? 5 : int(std::min<qint64>(5, leftMs)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace {

// Time moves only in advance().
class ManualAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_elapsedMs; }
    void moveOn(qint64 ms)
    {
        m_elapsedMs += ms;
        advance();
    }

private:
    qint64 m_elapsedMs = 0;
};

ManualAnimationDriver* animationDriver = nullptr;

} // namespace

void installAnimationClock()
{
    if (animationDriver)
        return;
    // Lives as long as the application object that owns it.
    animationDriver = new ManualAnimationDriver;
    animationDriver->setParent(QCoreApplication::instance());
    QObject::connect(animationDriver, &QObject::destroyed, [] { animationDriver = nullptr; });
    animationDriver->install();
}

void advanceAnimations(int ms)
{
    if (!animationDriver)
        return;
    constexpr int frameMs = 16;
    processEvents();
    for (int moved = 0; moved < ms;) {
        const int step = std::min(frameMs, ms - moved);
        animationDriver->moveOn(step);
        moved += step;
        processEvents();
    }
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace testsupport
