#pragma once

#include <QByteArray>
#include <QString>

// The file operations shared by the meeting library and the document import. Each throws
// MeetingFileError with the path and the system's reason when it fails.
namespace meetingfiles {

// The most bytes read from one file of each kind: enough for any file the program writes, and
// little enough that a damaged or hostile file cannot take the memory.
inline constexpr qint64 recordByteLimit = qint64(64) << 20;  // meeting.json
// A document's page index: the JSON of the longest text an import takes, a 50 MB text file of
// control characters that JSON writes as six bytes each ("\u0001").
inline constexpr qint64 indexByteLimit = qint64(301) << 20;
inline constexpr qint64 smallFileByteLimit = qint64(16) << 20; // designs, timelines, track lists

// Creates the folder and any missing parents, each new one readable by the owner only (0700).
// An existing folder is left as it is.
void makePrivateFolder(const QString& path);

// Throws unless `path` is a folder itself, not a symbolic link to one.
void requireOwnFolder(const QString& path);

// Writes the bytes in full to a temporary file beside `path`, then moves it into place, so a crash
// leaves the old file or the new one. The file is the owner's only (0600). Throws, writing
// nothing, when something other than a regular file (a symbolic link, a folder, a FIFO) is at
// `path`: what a link points to is never written.
void writeAtomically(const QString& path, const QByteArray& bytes);

// Reads the whole file, when it is a regular file of at most `maxBytes` bytes. A symbolic link in
// its place is not followed, and a FIFO or device is not waited on: each is refused.
QByteArray readAll(const QString& path, qint64 maxBytes = smallFileByteLimit);

} // namespace meetingfiles
