#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps the application to one running instance per user and home folder: a lock file in the
// runtime folder says who runs, and a local socket beside it lets a later start hand over to the
// running one (which then shows its window). The check touches nothing else, so a second start
// can run it before it opens its log, its database or any window.
//
// A lock left behind by a process that died is taken over; one held by a running process (even a
// hung one) is not.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `name` identifies the application; the runtime folder and the home folder complete it.
    explicit SingleInstanceGuard(const QString& name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this process is now the one instance: it holds the lock and listens for later
    // starts. False when another instance runs: that one has been asked to come forward.
    bool claim();

    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    void notifyRunningInstance();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
