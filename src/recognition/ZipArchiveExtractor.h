#pragma once

#include <QString>

#include <functional>

// Unpacks a zip archive into a folder, in process. Entries whose names would leave the folder
// (absolute paths, ".." parts) and symbolic links are refused before anything is written.
class ZipArchiveExtractor {
public:
    // Unpacks `archivePath` into `targetFolder` (created when missing); `progress` receives the
    // fraction of bytes written. Throws ModelDownloadError: "Unzip failed with status <n>" with
    // libzip's error number as code when the archive cannot be read, and the code -2 for a refused
    // entry or a file that cannot be written.
    static void extract(const QString& archivePath, const QString& targetFolder,
                        const std::function<void(double)>& progress = {});

    // Whether the file starts like a zip archive.
    static bool looksLikeZip(const QString& path);
};
