#pragma once

#include "platform/GlobalShortcut.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class HotKeyGrabber;
class UserDefaults;

// The application's global shortcuts by name. Each name's shortcut is kept in the user defaults
// under storageKeyPrefix + name as the JSON text of GlobalShortcut (or the Boolean false once a
// user has cleared it); enabled names have their combination grabbed from the system, and the
// handlers added for a name run on its key-down and key-up events, in the order they were added.
// Main thread only.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    static constexpr char storageKeyPrefix[] = "globalShortcut_";

    HotKeyCenter(UserDefaults& defaults, HotKeyGrabber& grabber, QObject* parent = nullptr);

    // Empty when global shortcuts work in this session; otherwise why they do not.
    QString unavailableReason() const;

    // The shortcut stored under the name; nothing when none is stored or it was cleared.
    std::optional<GlobalShortcut> shortcut(const QString& name) const;
    // Stores the shortcut (nothing: stores false, the cleared mark). An enabled name follows at once.
    void setShortcut(const QString& name, const std::optional<GlobalShortcut>& shortcut);

    // Grabs the stored shortcut of every name that has one and is not enabled yet; names without
    // a stored shortcut are skipped.
    void enable(const QStringList& names);
    // Gives back the grab of every enabled name of the list.
    void disable(const QStringList& names);
    bool isEnabled(const QString& name) const { return m_enabled.contains(name); }
    // The name's key counts with any modifier keys held, not only with its own; takes effect at
    // the next enable.
    void setMatchesAnyModifiers(const QString& name, bool any);

    void addKeyDownHandler(const QString& name, Handler handler);
    void addKeyUpHandler(const QString& name, Handler handler);
    void removeAllHandlers(const QString& name);

private:
    void handle(const GlobalShortcut& shortcut, const QHash<QString, QList<Handler>>& handlers);
    bool isUsedByAnotherName(const QString& name, const GlobalShortcut& shortcut) const;

    UserDefaults& m_defaults;
    HotKeyGrabber& m_grabber;
    QHash<QString, GlobalShortcut> m_enabled;
    QStringList m_anyModifiers;
    QHash<QString, QList<Handler>> m_keyDown;
    QHash<QString, QList<Handler>> m_keyUp;
};
