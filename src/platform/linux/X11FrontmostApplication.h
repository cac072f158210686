#pragma once

#include "platform/FrontmostApplication.h"

// The application in front on X11: the window manager's _NET_ACTIVE_WINDOW and its WM_CLASS.
class X11FrontmostApplication : public FrontmostApplication {
public:
    std::optional<Identity> frontmost() const override;
};
