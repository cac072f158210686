#pragma once

#include <QByteArray>
#include <QString>

// The file operations shared by the meeting library and the document import. Each throws
// MeetingFileError with the path and the system's reason when it fails.
namespace meetingfiles {

// Creates the folder and any missing parents, each new one readable by the owner only (0700).
// An existing folder is left as it is.
void makePrivateFolder(const QString& path);

// Writes the bytes in full to a temporary file beside `path`, then moves it into place, so a crash
// leaves the old file or the new one. The file is the owner's only (0600).
void writeAtomically(const QString& path, const QByteArray& bytes);

// Reads the whole file.
QByteArray readAll(const QString& path);

} // namespace meetingfiles
