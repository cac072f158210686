/*
 * Decides whether a loadable default speech model is on disk by checking folders for the engine's
 * three files. isInstalled tries each default model, first at its bundled resource path and then
 * under its file name in the models directory, and finally tries the fixed installed-folder name.
 * hasIncompleteInstallation looks at one path only. Every check reads the filesystem at call time,
 * and nothing is cached.
 */
#include "onboarding/DefaultModelCheck.h"

#include "recognition/engine/ParakeetModel.h"
#include "storage/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>

DefaultModelCheck::DefaultModelCheck(QString modelsDirectory, QString resourcesFolder, QList<WhisperModel> defaultModels)
    : m_modelsDirectory(std::move(modelsDirectory))
    , m_resourcesFolder(std::move(resourcesFolder))
    , m_defaultModels(std::move(defaultModels))
{
}

bool DefaultModelCheck::holdsModelFiles(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QDir dir(folder);
    for (const QString& name : {parakeet::ParakeetModel::configFileName, parakeet::ParakeetModel::weightsFileName,
                                parakeet::ParakeetModel::vocabularyFileName}) {
        const QFileInfo file(dir.filePath(name));
        // A zero-byte file counts as missing, so an empty placeholder left by an interrupted copy
        // fails the check.
        if (!file.isFile() || file.size() == 0)
            return false;
    }
    return true;
}

bool DefaultModelCheck::isInstalled() const
{
    for (const WhisperModel& model : m_defaultModels) {
        const std::optional<QString> bundled = WhisperModelCatalog::bundledModelPath(m_resourcesFolder, model.fileName);
        if (bundled && holdsModelFiles(*bundled))
            return true;
        // An empty file name is skipped because filePath would then point at the models directory
        // itself.
        if (!model.fileName.isEmpty() && holdsModelFiles(QDir(m_modelsDirectory).filePath(model.fileName)))
            return true;
    }
    return holdsModelFiles(QDir(m_modelsDirectory).filePath(QLatin1String(installedFolderName)));
}

bool DefaultModelCheck::hasIncompleteInstallation() const
{
    // Only the first default model is examined; with no defaults, the fixed folder name is used
    // instead.
    const QString name = m_defaultModels.isEmpty() ? QString::fromLatin1(installedFolderName) : m_defaultModels.first().fileName;
    if (name.isEmpty())
        return false;
    const QString path = QDir(m_modelsDirectory).filePath(name);
    const QFileInfo info(path);
    // isSymLink also catches a dangling link, for which exists() is false because it follows the
    // link.
    return (info.exists() || info.isSymLink()) && !holdsModelFiles(path);
}
