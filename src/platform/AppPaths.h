#pragma once

#include <QString>

// Where the application keeps its files. Everything hangs off $HOME (and the XDG folders), so a
// test that points HOME at a temporary folder never touches the user's real data.
class AppPaths {
public:
    static QString homeFolder();
    // ~/.quillvoice
    static QString dataFolder();
    // ~/.quillvoice/app.sqlite
    static QString databaseFile();
    // The user's documents folder (XDG documents, ~/Documents by default).
    static QString documentsFolder();
    // ~/Documents/Logs/quillvoice.log
    static QString logFile();
    // The INI file behind the standard user defaults.
    static QString userDefaultsFile();
    // The application's cache: $XDG_CACHE_HOME/quillvoice (~/.cache/quillvoice by default).
    static QString cacheFolder();
    // The system's temporary folder.
    static QString temporaryFolder();
    // Files shipped with the application: <install prefix>/share/quillvoice beside bin/.
    static QString resourcesFolder();
};
