#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Follows a compositing manager's arrival and departure on the screen of the application's X
// display: the owner of the selection _NET_WM_CM_S<screen number>, watched through the XFixes
// extension on Qt's own connection. Off X11, or without the extension, it reports nothing.
class X11CompositingWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11CompositingWatcher(QObject* parent = nullptr);
    ~X11CompositingWatcher() override;

    // Whether the selection changes are being followed.
    bool isWatching() const { return m_eventBase >= 0; }
    bool compositingManagerRunning() const { return m_running; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A compositing manager came (true) or went (false).
    void compositingChanged(bool running);

private:
    int m_eventBase = -1;
    unsigned long m_selection = 0;
    unsigned long m_root = 0;
    bool m_running = false;
};
