/*
 * Builds the application name lists for mode pickers by merging the names the
 * installed-applications source reports with a fixed list of common names. Each result is
 * de-duplicated by exact name and sorted with a case-sensitive comparison. The service keeps only
 * a reference to that source, which must outlive it.
 */
#include "modes/AppDetectionService.h"

#include "platform/InstalledApplications.h"

#include <QSet>

#include <algorithm>

namespace {

void sortPlain(QStringList& names)
{
    // QString::compare defaults to case-sensitive comparison of UTF-16 code units, so "Zoom" sorts
    // before "apple".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
}

} // namespace

AppDetectionService::AppDetectionService(const InstalledApplications& installed)
    : m_installed(installed)
{
}

QStringList AppDetectionService::getInstalledApps() const
{
    QStringList names;
    QSet<QString> seen;
    for (const DesktopApplication& application : m_installed.applications()) {
        // Entries marked noDisplay are skipped. When several entries share a name, only the first
        // is kept.
        if (!application.noDisplay && !seen.contains(application.name)) {
            seen.insert(application.name);
            names.append(application.name);
        }
    }
    sortPlain(names);
    return names;
}

QStringList AppDetectionService::commonApps()
{
    // Applications people commonly dictate into on a Linux desktop: browsers, mail, chat and
    // meetings, notes and text editors, office, code editors, terminals, files and settings,
    // calendar and contacts, media and viewers.
    QStringList names{
        "Firefox", "Chromium", "Google Chrome", "Microsoft Edge", "Brave",
        "Thunderbird", "Evolution", "Geary",
        "Slack", "Discord", "Microsoft Teams", "Zoom", "Signal", "Telegram Desktop", "Element",
        "Notes", "Text Editor", "Kate", "Obsidian",
        "LibreOffice Writer", "LibreOffice Impress", "LibreOffice Calc",
        "Visual Studio Code", "Sublime Text", "Builder",
        "Terminal", "Konsole",
        "Files", "Settings",
        "Calendar", "Contacts", "To Do",
        "Rhythmbox", "Videos", "Image Viewer", "Document Viewer",
    };
    sortPlain(names);
    return names;
}

QStringList AppDetectionService::installedApplications(const QString& query) const
{
    QStringList names = getInstalledApps();
    // The check is exact and case-sensitive, so a common name already installed is not added
    // twice.
    for (const QString& name : commonApps()) {
        if (!names.contains(name))
            names.append(name);
    }
    // Filtering after the merge lets common names match as well; an empty query keeps every name.
    if (!query.isEmpty())
        names.removeIf([&query](const QString& name) { return !name.contains(query, Qt::CaseInsensitive); });
    // Sorting again is needed because the appended common names break the order.
    sortPlain(names);
    return names;
}
