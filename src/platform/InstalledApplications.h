#pragma once

#include "platform/DesktopApplication.h"

#include <QList>
#include <QString>

#include <optional>

// The applications installed on the desktop and their icons. May be called from any thread.
class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;

    // Every installed application, each desktop file id once.
    virtual QList<DesktopApplication> applications() const = 0;
    // A readable image file for an application's icon (a theme icon name or an absolute path);
    // empty when none is found.
    virtual QString iconFile(const QString& icon) const = 0;

    // The application a window belongs to, from the two parts of its WM_CLASS and the file name of
    // the program that owns it (any of them may be empty): a desktop file naming the window class,
    // else one whose id is the class or instance (also as the last part of a reverse-domain id),
    // else one that starts that program.
    static std::optional<DesktopApplication> forWindow(const QList<DesktopApplication>& applications, const QString& windowClass,
                                                       const QString& instance, const QString& executable);
};
