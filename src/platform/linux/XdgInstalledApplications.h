#pragma once

#include "platform/InstalledApplications.h"

#include <QHash>
#include <QStringList>

#include <mutex>

// The installed applications of a freedesktop desktop: the desktop files in the "applications"
// folders of the XDG data folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS; an earlier folder's file
// hides a later one with the same id), and their icons from the icon themes. The list is read
// again only when one of those folders changed; icon files found are remembered, and so are theme
// icons not found, until the folders change.
class XdgInstalledApplications : public InstalledApplications {
public:
    // `themes`: the icon themes to search, the user's own first; "hicolor", the theme every
    // application installs into, is always searched after them.
    explicit XdgInstalledApplications(QStringList themes = {});

    QList<DesktopApplication> applications() const override;
    QString iconFile(const QString& icon) const override;

    // The data folders in order of precedence, read from the environment at each call.
    static QStringList dataFolders();
    // One desktop file; nothing when it is not a shown or hidden application entry.
    static std::optional<DesktopApplication> readDesktopFile(const QString& path, const QString& id, bool* hidden = nullptr);

private:
    QString findIconFile(const QString& icon) const;

    QStringList m_themes;
    mutable std::mutex m_mutex;
    mutable QString m_signature;
    mutable QList<DesktopApplication> m_applications;
    mutable QHash<QString, QString> m_iconFiles;
};
