#pragma once

#include "platform/HotKeyGrabber.h"

#include <QList>

// A grabber without a keyboard: tests press and release the grabbed combinations by hand.
class InMemoryHotKeyGrabber : public HotKeyGrabber {
    Q_OBJECT
public:
    using HotKeyGrabber::HotKeyGrabber;

    QString unavailableReason() const override { return {}; }
    bool grab(const GlobalShortcut& shortcut) override;
    void ungrab(const GlobalShortcut& shortcut) override;

    QList<GlobalShortcut> grabbed() const { return m_grabbed; }
    bool isGrabbed(const GlobalShortcut& shortcut) const { return m_grabbed.contains(shortcut); }

    // Signal a press or release, as the keyboard would, only while the combination is grabbed.
    void press(const GlobalShortcut& shortcut);
    void release(const GlobalShortcut& shortcut);

private:
    QList<GlobalShortcut> m_grabbed;
};
