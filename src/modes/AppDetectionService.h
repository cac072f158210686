#pragma once

#include <QStringList>

class InstalledApplications;

// The names of the applications a user may pick for a mode: those installed on this desktop and
// a built-in list of common ones.
class AppDetectionService {
public:
    explicit AppDetectionService(const InstalledApplications& installed);

    // Names of the installed applications that are shown in application lists, each once, sorted
    // by plain text comparison (upper case before lower case).
    QStringList getInstalledApps() const;
    // The built-in list, sorted the same way.
    static QStringList commonApps();
    // Installed and common names, each once, that contain `query` ignoring case (all of them for
    // an empty query), sorted.
    QStringList installedApplications(const QString& query) const;

private:
    const InstalledApplications& m_installed;
};
