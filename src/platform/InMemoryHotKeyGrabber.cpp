/*
 * Keeps every grabbed shortcut in m_grabbed, and those grabbed with any modifiers also in
 * m_anyModifiers. press and release find the match through grabbedFor and emit the grabbed
 * shortcut rather than the pressed one.
 */
#include "platform/InMemoryHotKeyGrabber.h"

bool InMemoryHotKeyGrabber::grab(const GlobalShortcut& shortcut, Modifiers modifiers)
{
    if (!m_grabbed.contains(shortcut))
        m_grabbed.append(shortcut);
    if (modifiers == Modifiers::any && !m_anyModifiers.contains(shortcut))
        m_anyModifiers.append(shortcut);
    return true;
}

void InMemoryHotKeyGrabber::ungrab(const GlobalShortcut& shortcut)
{
    m_grabbed.removeAll(shortcut);
    m_anyModifiers.removeAll(shortcut);
}

std::optional<GlobalShortcut> InMemoryHotKeyGrabber::grabbedFor(const GlobalShortcut& pressed) const
{
    if (isGrabbed(pressed))
        return pressed;
    // An exact grab wins; otherwise the first any-modifiers grab with the same key code is
    // reported, so a press with extra modifiers still counts.
    for (const GlobalShortcut& shortcut : m_anyModifiers) {
        if (shortcut.carbonKeyCode == pressed.carbonKeyCode)
            return shortcut;
    }
    return std::nullopt;
}

void InMemoryHotKeyGrabber::press(const GlobalShortcut& shortcut)
{
    if (const std::optional<GlobalShortcut> grabbed = grabbedFor(shortcut))
        emit pressed(*grabbed);
}

void InMemoryHotKeyGrabber::release(const GlobalShortcut& shortcut)
{
    if (const std::optional<GlobalShortcut> grabbed = grabbedFor(shortcut))
        emit released(*grabbed);
}

#include "moc_InMemoryHotKeyGrabber.cpp"
