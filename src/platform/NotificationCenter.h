#pragma once

#include "platform/Notification.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>

// The application's notification bus. Observers are called on the main thread: a post from the
// main thread reaches them before post() returns, a post from another thread is queued to the
// main thread. An observer bound to a context object is dropped when that object is destroyed.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverToken = quint64;

    NotificationCenter() = default;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static NotificationCenter& defaultCenter();

    // Observes `name` (an empty name observes every notification). When `context` is given, the
    // handler runs only while it lives and is removed with it.
    ObserverToken addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(ObserverToken token);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

private:
    struct Observer {
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        Handler handler;
    };

    void deliver(const Notification& notification);

    QMutex m_mutex;
    QHash<ObserverToken, Observer> m_observers;
    ObserverToken m_nextToken = 1;
};
