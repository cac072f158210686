/*
 * Keeps observers in a mutex-guarded hash keyed by increasing tokens. post() delivers at once on
 * the main thread, or when no application object exists, and otherwise queues delivery to the
 * application's thread. Delivery copies the matching observers, runs them in token order (the
 * order they were added), and skips any that were removed or whose context died in the meantime.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <vector>

NotificationCenter::ObserverToken NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    QMutexLocker locker(&m_mutex);
    const ObserverToken token = m_nextToken++;
    m_observers.insert(token, Observer{name, QPointer<QObject>(context), context != nullptr, std::move(handler)});
    if (context) {
        // A direct connection removes the observer as soon as the context is destroyed, on
        // whatever thread destroys it.
        connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); }, Qt::DirectConnection);
    }
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    QMutexLocker locker(&m_mutex);
    m_observers.remove(token);
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    Notification notification{name, object, userInfo};
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        deliver(notification);
        return;
    }
    // The notification is captured by value, so it lives on until the main thread runs the
    // delivery.
    QMetaObject::invokeMethod(app, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Take a snapshot so that handlers may add or remove observers while running.
    std::vector<std::pair<ObserverToken, Observer>> matching;
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it) {
            if (it->name.isEmpty() || it->name == notification.name)
                matching.emplace_back(it.key(), it.value());
        }
    }
    std::sort(matching.begin(), matching.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [token, observer] : matching) {
        {
            QMutexLocker locker(&m_mutex);
            // Checked again under the lock, because an earlier handler in this delivery may have
            // removed this observer.
            if (!m_observers.contains(token))
                continue;
        }
        if (observer.hasContext && observer.context.isNull())
            continue;
        observer.handler(notification);
    }
}

#include "moc_NotificationCenter.cpp"
