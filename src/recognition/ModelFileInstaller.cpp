/*
 * Installs a model file or folder by copying it to a hidden sibling name and then renaming that
 * copy onto the real destination, so the destination name appears only once the copy is complete.
 * On any failure the staging copy is removed and the error text is returned; an empty text means
 * success.
 */
#include "recognition/ModelFileInstaller.h"

#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

QString ModelFileInstaller::hiddenSibling(const QString& destination, const QString& purpose)
{
    const QFileInfo info(destination);
    // For destination "/m/model.bin" and purpose "copy" this gives "/m/.model.bin.copy-<UUID>" in
    // the same folder, so the later rename stays inside one directory.
    return info.dir().filePath(QStringLiteral(".%1.%2-%3").arg(info.fileName(), purpose, UuidText::makeUpper()));
}

QString ModelFileInstaller::copyIntoPlace(const QString& source, const QString& destination)
{
    const QString staging = hiddenSibling(destination, QStringLiteral("copy"));
    std::error_code error;
    std::filesystem::copy(source.toStdString(), staging.toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    if (!error) {
        std::filesystem::rename(staging.toStdString(), destination.toStdString(), error);
        if (!error)
            return {};
    }
    removePath(staging);
    return QString::fromStdString(error.message());
}

bool ModelFileInstaller::removePath(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(path.toStdString(), error);
    // The check uses symlink_status, so a leftover link counts as remaining even when it points at
    // nothing.
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), error));
}
