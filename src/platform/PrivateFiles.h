#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that hold the user's voice and texts (the data folder, the database, recordings) are for
// the user alone: folders 0700, files 0600. These helpers create them so and tighten what an
// older version or another program left open. Links are never followed or changed, and items of
// another owner are left alone. Failures are logged; none is fatal.
namespace PrivateFiles {

// Creates `folder` and each missing folder above it with mode 0700, then tightens `folder`.
// Answers whether it is a folder afterwards.
bool makeFolder(const QString& folder);

// Takes the group's and others' permission bits off `path` (a folder or a regular file owned by
// this user), so a new-made 0755 folder becomes 0700 and a 0644 file 0600. Answers false only
// when a change was needed and failed; a missing path is fine.
bool tighten(const QString& path);

// tighten() for `folder` and every folder and regular file beneath it, without following links.
void tightenTree(const QString& folder);

// What is at `path` itself, a link not followed.
enum class Entry { absent, file, folder, link, other };
Entry entryAt(const QString& path);

// Whether readWhole() reads through a symbolic link in the file's place.
enum class Links { refused, followed };

// The whole of the regular file at `path`, when it holds at most `maxBytes` bytes. A link in its
// place is not followed unless `links` says so (then what it leads to must be such a file), and a
// FIFO or device is never opened for long or waited on: each of them, a folder, a larger file and
// a failed read give nothing, with the reason in `why`.
std::optional<QByteArray> readWhole(const QString& path, qint64 maxBytes, QString* why, Links links = Links::refused);

} // namespace PrivateFiles
