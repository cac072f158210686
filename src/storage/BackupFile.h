#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The JSON backup files of notes and tasks that the user saves and restores. A file is written
// whole and atomically (a temporary file next to it, renamed into place only when every byte is
// on disk), so a failed or interrupted export never leaves half a backup or destroys an older
// one. Every failure is reported with its reason.
class BackupFile {
public:
    // Files larger than this are refused on reading: no backup of ours comes near it.
    static constexpr qint64 maximumSize = 100 * 1024 * 1024;

    // Answers true, or false with the reason in `error`.
    static bool write(const QString& path, const QByteArray& data, QString* error = nullptr);
    // The whole file, or nothing with the reason in `error`. Only a regular file is read (a
    // device or a FIFO is refused at once), and never more than `limit` bytes, whatever size the
    // file system reports.
    static std::optional<QByteArray> read(const QString& path, QString* error = nullptr, qint64 limit = maximumSize);
};
