#pragma once

#include <QString>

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

} // namespace PrivateFiles
