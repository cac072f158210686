#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// A fresh folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A clock that stands still until the test moves it; hand clock() to a store.
class ManualClock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::LocalTime))
        : m_now(start)
    {
    }
    std::function<QDateTime()> clock()
    {
        return [this] { return m_now; };
    }
    QDateTime now() const { return m_now; }
    void set(const QDateTime& time) { m_now = time; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now;
};

// Runs the event loop until `condition` holds or `timeoutMs` passes; answers the condition. The
// time is a guard against a hang, not a measure: a sanitized build on a busy machine may take many
// times what it takes on a quiet one.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// Every animation of a test program (Qt's property animations, and those of its styles) runs on
// a clock that stands still until the test moves it, so that a busy machine can neither end an
// animation before the test looks at it nor move it while the test reads its frames. The test
// entry point installs it before any test runs.
void installAnimationClock();
// Moves the animation clock on by `ms`, frame by frame as the screen would, running what each
// frame changes and the events it posts.
void advanceAnimations(int ms);

// Processes the events that are already queued.
void processEvents();

} // namespace testsupport
