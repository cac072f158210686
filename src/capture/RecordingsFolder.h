#pragma once

#include <QString>
#include <QStringList>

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

    // Takes over the recordings that dictations interrupted by the end of their process left
    // behind: regular files owned by this user named "recording-<number>" or
    // "recording-<number>-<n>" (any extension) whose process no longer runs, or is
    // `ownProcessId` (a process that had this number before). Each one that holds audio frames
    // is renamed "recording-<ownProcessId>-<n>.wav", so no other instance takes it and this
    // process's own recordings never overwrite it, and is answered in name order; each one
    // that holds none (an empty or damaged file) is removed, and the removal logged. Links,
    // folders, other names and the files of running processes stay.
    static QStringList claimInterruptedRecordings(const QString& folder, qint64 ownProcessId);

    // The number of audio frames that the WAVE file `path` holds (bounded by the file's real
    // size), or 0 when it is not a WAVE file or holds none.
    static qint64 audioFrameCount(const QString& path);
};
