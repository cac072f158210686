#pragma once

#include <QString>

// Puts model files into the models folder so that a half-written model never sits under the
// model's own name: everything is written under a hidden name next to the destination and then
// renamed into place.
class ModelFileInstaller {
public:
    // A hidden path next to `destination` that is not in use: "<folder>/.<name>.<purpose>-<uuid>".
    static QString hiddenSibling(const QString& destination, const QString& purpose);

    // Copies the file or folder `source` to `destination`, which must not exist. Answers an empty
    // text on success, else what failed; nothing is left behind on failure.
    static QString copyIntoPlace(const QString& source, const QString& destination);

    // Removes a file, a link or a whole folder (links are never followed). True when nothing is left.
    static bool removePath(const QString& path);
};
