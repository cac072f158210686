#pragma once

#include <QString>

// An application installed on the desktop, as its desktop file describes it.
struct DesktopApplication {
    // The desktop file id without ".desktop" ("firefox-esr", "org.gnome.TextEditor").
    QString id;
    // The name shown to the user, in the user's language where the file has it.
    QString name;
    // Its theme icon: a name to look up in the icon themes, or an absolute file path.
    QString icon;
    // The window class its windows carry, when the file names one.
    QString startupWmClass;
    // The file name of the program it starts ("firefox-esr", "gnome-terminal").
    QString executable;
    // Installed, but not meant to be shown in application lists.
    bool noDisplay = false;

    bool operator==(const DesktopApplication& other) const = default;
};
