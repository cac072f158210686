#pragma once

#include "storage/WhisperModel.h"

#include <QList>
#include <QString>

// Whether the default speech model is installed: a copy shipped with the application
// ("<file name>.bin" in the resources folder) or one in the models folder, which counts only when
// it is a folder holding every file the speech engine loads. A folder that merely exists (left
// empty by a crash or a hand-made copy) does not count, so onboarding offers the download again
// instead of declaring a model ready that cannot be loaded.
class DefaultModelCheck {
public:
    // The folder name the default model is installed under.
    static constexpr const char* installedFolderName = "parakeet-tdt-0.6b-v3-coreml";

    DefaultModelCheck(QString modelsDirectory, QString resourcesFolder, QList<WhisperModel> defaultModels);

    // True when `folder` is a folder holding the engine's manifest, weights and vocabulary, each
    // a non-empty regular file.
    static bool holdsModelFiles(const QString& folder);

    // The first default model with a complete copy, in list order; then the installed-folder name.
    bool isInstalled() const;
    // Something sits where the first default model is installed, but not a complete model.
    bool hasIncompleteInstallation() const;

    const QString& modelsDirectory() const { return m_modelsDirectory; }
    const QList<WhisperModel>& defaultModels() const { return m_defaultModels; }

private:
    QString m_modelsDirectory;
    QString m_resourcesFolder;
    QList<WhisperModel> m_defaultModels;
};
