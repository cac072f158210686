#pragma once

#include "platform/HotKeyGrabber.h"

#include <QList>

#include <optional>

// A grabber without a keyboard: tests press and release the grabbed combinations by hand.
class InMemoryHotKeyGrabber : public HotKeyGrabber {
    Q_OBJECT
public:
    using HotKeyGrabber::HotKeyGrabber;

    QString unavailableReason() const override { return {}; }
    bool grab(const GlobalShortcut& shortcut, Modifiers modifiers = Modifiers::exact) override;
    void ungrab(const GlobalShortcut& shortcut) override;

    QList<GlobalShortcut> grabbed() const { return m_grabbed; }
    bool isGrabbed(const GlobalShortcut& shortcut) const { return m_grabbed.contains(shortcut); }

    // Signal a press or release, as the keyboard would, only while the combination is grabbed
    // (its key grabbed with any modifiers counts).
    void press(const GlobalShortcut& shortcut);
    void release(const GlobalShortcut& shortcut);

private:
    // The grabbed combination a key press reports; nothing when none is grabbed.
    std::optional<GlobalShortcut> grabbedFor(const GlobalShortcut& pressed) const;

    QList<GlobalShortcut> m_grabbed;
    QList<GlobalShortcut> m_anyModifiers;
};
