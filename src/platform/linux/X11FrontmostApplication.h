#pragma once

#include "platform/FrontmostApplication.h"

class InstalledApplications;

// The application in front on X11: the window manager's _NET_ACTIVE_WINDOW, its WM_CLASS, title
// and _NET_WM_PID, and the installed application it belongs to, whose desktop file gives the
// name. Each call is a few round trips to the X server and may run on any thread.
class X11FrontmostApplication : public FrontmostApplication {
public:
    // Without installed applications the name is the window's class.
    explicit X11FrontmostApplication(const InstalledApplications* installed = nullptr);

    std::optional<Identity> frontmost() const override;

private:
    const InstalledApplications* m_installed;
};
