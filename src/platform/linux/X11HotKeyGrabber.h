#pragma once

#include "platform/HotKeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

// Global shortcuts on X11: each combination is grabbed on the root window (XGrabKey, once for
// every state of Caps Lock and Num Lock; a grab with any modifiers once for every combination of
// Shift, Control, Alt and Super as well), and the key events of the grab are picked out of Qt's
// own X connection by a native event filter. Detectable auto-repeat (XKB) turns a held key into
// repeated presses without releases; presses of a key that is already down are dropped, so a held
// shortcut is one press and one release.
class X11HotKeyGrabber : public HotKeyGrabber, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotKeyGrabber(QObject* parent = nullptr);
    ~X11HotKeyGrabber() override;

    QString unavailableReason() const override;
    bool grab(const GlobalShortcut& shortcut, Modifiers modifiers = Modifiers::exact) override;
    void ungrab(const GlobalShortcut& shortcut) override;

    // Presses dropped because their key was already down (auto-repeat), since creation.
    int repeatedPressesDropped() const { return m_repeatsDropped; }

private:
    struct Grab {
        GlobalShortcut shortcut;
        unsigned int keycode = 0;
        unsigned int modifiers = 0;
        bool anyModifiers = false;
        // The modifier states grabbed, lock variants aside.
        QList<unsigned int> states;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void ungrabKey(const Grab& grab);

    QList<Grab> m_grabs;
    QHash<unsigned int, GlobalShortcut> m_held; // by key code
    int m_repeatsDropped = 0;
};
