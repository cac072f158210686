#pragma once

#include <QString>

#include <optional>

// The application whose window is in front.
class FrontmostApplication {
public:
    struct Identity {
        // The name of the application: its desktop file's name ("Terminal", "Firefox ESR") when
        // one is found, else the class part of the window's WM_CLASS ("Gnome-terminal", "kitty").
        QString localizedName;
        // The instance part of WM_CLASS ("gnome-terminal-server", "kitty").
        QString bundleIdentifier;
        // The class part of WM_CLASS.
        QString windowClass{};
        // The id of the application's desktop file without ".desktop"; empty when none is found.
        QString desktopFileId{};
        // The title of the window in front.
        QString windowTitle{};
        // The process that owns the window (_NET_WM_PID); 0 when the window does not say.
        qint64 processId = 0;
    };

    virtual ~FrontmostApplication() = default;

    // Nothing when no window is in front or it cannot be read.
    virtual std::optional<Identity> frontmost() const = 0;
};
