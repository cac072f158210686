/*
 * Builds the application's file paths from the home folder and Qt's standard locations. Paths are
 * only composed here; no folder or file is created. Each path is computed again on every call, so
 * a test that changes HOME sees the new locations.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString AppPaths::homeFolder()
{
    return QDir::homePath();
}

QString AppPaths::dataFolder()
{
    return QDir(homeFolder()).filePath(QStringLiteral(".quillvoice"));
}

QString AppPaths::databaseFile()
{
    return QDir(dataFolder()).filePath(QStringLiteral("app.sqlite"));
}

QString AppPaths::documentsFolder()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation gives an empty string when Qt cannot find the location; then the path falls
    // back to Documents under the home folder.
    if (!location.isEmpty())
        return location;
    return QDir(homeFolder()).filePath(QStringLiteral("Documents"));
}

QString AppPaths::logFile()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("Logs/quillvoice.log"));
}

QString AppPaths::userDefaultsFile()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no config location, ~/.config stands in, which gives
    // ~/.config/quillvoice/quillvoice.ini.
    if (config.isEmpty())
        config = QDir(homeFolder()).filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("quillvoice/quillvoice.ini"));
}

QString AppPaths::cacheFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir(homeFolder()).filePath(QStringLiteral(".cache"));
    return QDir(cache).filePath(QStringLiteral("quillvoice"));
}

QString AppPaths::temporaryFolder()
{
    return QDir::tempPath();
}

QString AppPaths::resourcesFolder()
{
    // cleanPath resolves the "..": a program in /usr/bin gets /usr/share/quillvoice.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillvoice"));
}
