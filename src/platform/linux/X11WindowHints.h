#pragma once

class QWindow;

// Window-manager hints that Qt has no words for.
namespace X11WindowHints {

// Asks the window manager to show the window on every virtual desktop (_NET_WM_DESKTOP set to
// 0xFFFFFFFF, "all desktops"). Does nothing off X11.
void showOnAllDesktops(QWindow* window);

} // namespace X11WindowHints
