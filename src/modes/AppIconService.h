#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class InstalledApplications;

// Icons of applications for the modes editor, as image files: the theme icon that an
// application's desktop file names. Found icons are kept for the life of the process.
class AppIconService : public QObject {
    Q_OBJECT
public:
    explicit AppIconService(const InstalledApplications& installed, QObject* parent = nullptr);

    static AppIconService& shared();

    // Application name or desktop file id -> image file, as the callers asked.
    const QHash<QString, QString>& cache() const { return m_cache; }

    // The icon file kept for `app`; nothing after starting to look for it.
    std::optional<QString> icon(const QString& app);
    // Finds the application (by desktop file id, else by name) and its icon file, and keeps it
    // once this object's thread gets to it. Nothing is kept when either is not found.
    void resolveIcon(const QString& app);
    // resolveIcon() of each name, reading the installed applications once.
    void resolveIcons(const QStringList& apps);
    void cacheIcon(const QString& iconFile, const QString& app);

signals:
    void cacheChanged(const QString& app);

private:
    const InstalledApplications& m_installed;
    QHash<QString, QString> m_cache;
};
