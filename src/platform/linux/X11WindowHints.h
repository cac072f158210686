#pragma once

class QWindow;

// Window-manager hints that Qt has no words for.
namespace X11WindowHints {

// Asks the window manager to show the window on every virtual desktop (_NET_WM_DESKTOP set to
// 0xFFFFFFFF, "all desktops"). Does nothing off X11.
void showOnAllDesktops(QWindow* window);

// Asks the window manager to leave the window out of the taskbar and the pager, or to show it
// there again (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER). Does nothing off X11
// or for a window that is not shown.
void setSkipTaskbar(QWindow* window, bool skip);

} // namespace X11WindowHints
