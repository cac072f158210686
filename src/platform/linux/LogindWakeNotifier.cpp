/*
 * Turns logind's PrepareForSleep signal into didWake, emitted only when the argument is false, the
 * resume case.
 */
#include "platform/linux/LogindWakeNotifier.h"

LogindWakeNotifier::LogindWakeNotifier(QObject* parent)
    : LogindWakeNotifier(QDBusConnection::systemBus(), parent)
{
}

LogindWakeNotifier::LogindWakeNotifier(QDBusConnection bus, QObject* parent)
    : SystemWakeNotifier(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // An empty service name takes the signal from any sender; m_listening records whether the
    // subscription was made.
    m_listening = m_bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                this, SLOT(prepareForSleep(bool)));
}

void LogindWakeNotifier::prepareForSleep(bool starting)
{
    if (!starting)
        emit didWake();
}

#include "moc_LogindWakeNotifier.cpp"
