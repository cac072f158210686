#pragma once

#include "platform/GlobalShortcut.h"

#include <QObject>
#include <QString>

// The operating system's side of global shortcuts: takes a key combination away from every
// application and reports its presses and releases, on the main thread. A key held down is one
// press and one release, however long it is held (key auto-repeat never reaches the signals).
class HotKeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Empty when shortcuts can be grabbed here; otherwise a sentence for the user saying why not.
    virtual QString unavailableReason() const = 0;

    // Which modifier keys a grab takes with its key: exactly the shortcut's, or any at all (the
    // shortcut's key pressed with whatever modifiers are held is reported as the shortcut).
    enum class Modifiers { exact, any };

    // Takes the combination; false when the system refused it (another program holds it, the key
    // does not exist on this keyboard, no X server). Grabbing a grabbed combination again is true.
    // With any modifiers, combinations another program holds are left to it.
    virtual bool grab(const GlobalShortcut& shortcut, Modifiers modifiers = Modifiers::exact) = 0;
    virtual void ungrab(const GlobalShortcut& shortcut) = 0;

signals:
    void pressed(const GlobalShortcut& shortcut);
    void released(const GlobalShortcut& shortcut);
};
