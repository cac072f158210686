#pragma once

#include <QString>

// The folder that holds dictation recordings ("recording-<process id>.wav"). It belongs to the
// user alone and its place cannot be taken over by someone else: the user's runtime folder
// ($XDG_RUNTIME_DIR/Quillvoice-Recordings), or else "Quillvoice-Recordings-<uid>" in the
// temporary folder, used only when it is a real folder (not a link) owned by this user with mode
// 0700; when that name is taken by anything else, a fresh private folder is made instead.
class RecordingsFolder {
public:
    // Creates the folder when needed; empty when no private folder could be had.
    static QString locate(const QString& runtimeFolder, const QString& temporaryFolder);
    // locate() with $XDG_RUNTIME_DIR and the system's temporary folder.
    static QString dictationFolder();

    // Whether `path` is a folder (not a link) owned by this user and closed to everyone else.
    static bool isPrivateFolder(const QString& path);

    // Deletes the recordings left by processes that no longer run, and the one named after
    // `ownProcessId`: regular files owned by this user named "recording-<number>" with any
    // extension. Links, folders and other names stay.
    static void cleanupOldRecordings(const QString& folder, qint64 ownProcessId);
};
