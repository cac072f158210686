#pragma once

#include "platform/SystemWakeNotifier.h"

#include <QDBusConnection>

// logind's PrepareForSleep(false) on the system bus, sent when the computer has resumed. Without
// a system bus (or without logind) it never reports a wake.
class LogindWakeNotifier final : public SystemWakeNotifier {
    Q_OBJECT

public:
    explicit LogindWakeNotifier(QObject* parent = nullptr);
    // Listens on `bus` instead (tests send the signal on a private session bus).
    explicit LogindWakeNotifier(QDBusConnection bus, QObject* parent = nullptr);

    bool isListening() const { return m_listening; }

private slots:
    void prepareForSleep(bool starting);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};
