#include "platform/InMemoryHotKeyGrabber.h"

bool InMemoryHotKeyGrabber::grab(const GlobalShortcut& shortcut)
{
    if (!m_grabbed.contains(shortcut))
        m_grabbed.append(shortcut);
    return true;
}

void InMemoryHotKeyGrabber::ungrab(const GlobalShortcut& shortcut)
{
    m_grabbed.removeAll(shortcut);
}

void InMemoryHotKeyGrabber::press(const GlobalShortcut& shortcut)
{
    if (isGrabbed(shortcut))
        emit pressed(shortcut);
}

void InMemoryHotKeyGrabber::release(const GlobalShortcut& shortcut)
{
    if (isGrabbed(shortcut))
        emit released(shortcut);
}
