#pragma once

#include <QCoreApplication>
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

// Runs the event loop until `condition` holds or `timeoutMs` passes; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Processes the events that are already queued.
void processEvents();

} // namespace testsupport
