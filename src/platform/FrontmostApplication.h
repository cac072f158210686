#pragma once

#include <QString>

#include <optional>

// The application whose window is in front.
class FrontmostApplication {
public:
    struct Identity {
        // The class part of the window's WM_CLASS ("Gnome-terminal", "kitty").
        QString localizedName;
        // The instance part of WM_CLASS ("gnome-terminal-server", "kitty").
        QString bundleIdentifier;
    };

    virtual ~FrontmostApplication() = default;

    // Nothing when no window is in front or it cannot be read.
    virtual std::optional<Identity> frontmost() const = 0;
};
