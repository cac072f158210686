/*
 * Matches a window to a desktop application in passes of falling confidence and returns the first
 * hit, so list order decides between candidates within a pass.
 */
#include "platform/InstalledApplications.h"

namespace {

bool sameText(const QString& a, const QString& b)
{
    // An empty id never matches, even against an empty name.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString lastIdPart(const QString& id)
{
    // The last dot-separated part: "org.example.Editor" gives "Editor", while an id without a dot
    // comes back whole, hence the dot check in the third pass.
    return id.section(QLatin1Char('.'), -1);
}

} // namespace

std::optional<DesktopApplication> InstalledApplications::forWindow(const QList<DesktopApplication>& applications,
                                                                   const QString& windowClass, const QString& instance,
                                                                   const QString& executable)
{
    for (const DesktopApplication& application : applications) {
        if (!application.startupWmClass.isEmpty()
            && (application.startupWmClass == windowClass || application.startupWmClass == instance))
            return application;
    }
    // The class is tried against every application before the instance is.
    for (const QString& name : {windowClass, instance}) {
        for (const DesktopApplication& application : applications) {
            if (sameText(application.id, name))
                return application;
        }
    }
    for (const QString& name : {windowClass, instance}) {
        for (const DesktopApplication& application : applications) {
            if (application.id.contains(QLatin1Char('.')) && sameText(lastIdPart(application.id), name))
                return application;
        }
    }
    for (const DesktopApplication& application : applications) {
        // Entries marked noDisplay are skipped only in this executable pass.
        if (!application.noDisplay && !executable.isEmpty() && application.executable == executable)
            return application;
    }
    return std::nullopt;
}
