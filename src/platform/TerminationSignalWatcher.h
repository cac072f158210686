#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns the operating system's requests to end the process (SIGTERM from the session or a process
// manager, SIGINT from a terminal, SIGHUP when the terminal goes away) into a call on the main
// thread, so the application can quit through its event loop and end its services in order
// instead of dying where it stands. One at a time; the signals' earlier handling comes back when
// it is destroyed.
class TerminationSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignalWatcher(std::function<void()> onTermination, QObject* parent = nullptr);
    ~TerminationSignalWatcher() override;

private:
    std::function<void()> m_onTermination;
    QSocketNotifier* m_notifier = nullptr;
};
