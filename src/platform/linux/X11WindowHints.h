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

// Whether a compositing manager runs on the screen of the application's X display (someone owns
// the selection _NET_WM_CM_S<screen number>): only then do translucent windows show what lies
// behind them. True off X11, where the windowing system composites itself.
bool compositingManagerRunning();

} // namespace X11WindowHints
