/*
 * Maps application names or desktop ids to icon files, answering from a cache and otherwise
 * looking the icon up. icon() returns nothing on a miss and starts a lookup. A found icon file is
 * cached on a later event-loop pass and announced through cacheChanged, so callers ask again after
 * that signal. A lookup that finds nothing caches nothing, so each later miss searches again.
 */
#include "modes/AppIconService.h"

#include "platform/InstalledApplications.h"

#include <QPointer>

AppIconService::AppIconService(const InstalledApplications& installed, QObject* parent)
    : QObject(parent)
    , m_installed(installed)
{
}

std::optional<QString> AppIconService::icon(const QString& app)
{
    const auto found = m_cache.constFind(app);
    if (found != m_cache.cend())
        return *found;
    resolveIcon(app);
    return std::nullopt;
}

void AppIconService::resolveIcon(const QString& app)
{
    resolveIcons({app});
}

void AppIconService::resolveIcons(const QStringList& apps)
{
    QList<DesktopApplication> applications;
    bool listed = false;
    for (const QString& app : apps) {
        // Empty names are skipped without reading the application list.
        if (app.isEmpty())
            continue;
        // Reading the list checks the applications folders for changes: once for all the names.
        if (!listed) {
            applications = m_installed.applications();
            listed = true;
        }
        QString id = app;
        // A trailing ".desktop" is removed, so "firefox.desktop" is looked up as id "firefox".
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(int(qstrlen(".desktop")));
        const DesktopApplication* chosen = nullptr;
        for (const DesktopApplication& application : std::as_const(applications)) {
            // A match on the desktop id wins over any name match.
            if (application.id == id) {
                chosen = &application;
                break;
            }
        }
        if (!chosen) {
            for (const DesktopApplication& application : std::as_const(applications)) {
                // A later name match replaces the choice only while the current choice is
                // noDisplay: the first visible match sticks, and if every match is hidden, the
                // last one is used.
                if (application.name == app && (!chosen || chosen->noDisplay))
                    chosen = &application;
            }
        }
        if (!chosen)
            continue;
        const QString file = m_installed.iconFile(chosen->icon);
        // With no icon file found, nothing is cached for this name.
        if (file.isEmpty())
            continue;
        // The queued call runs cacheIcon on a later event-loop pass, so icon() never emits
        // cacheChanged before it returns. The key is the name exactly as asked, including any
        // ".desktop".
        QMetaObject::invokeMethod(this, [this, file, app] { cacheIcon(file, app); }, Qt::QueuedConnection);
    }
}

void AppIconService::cacheIcon(const QString& iconFile, const QString& app)
{
    m_cache.insert(app, iconFile);
    emit cacheChanged(app);
}

#include "moc_AppIconService.cpp"
