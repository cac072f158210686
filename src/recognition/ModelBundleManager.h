#pragma once

#include "storage/WhisperModel.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class NotificationCenter;

// Copies speech models shipped with the application ("<file name>.bin" among its files) into the
// models folder at every start, so they count as installed without a download. A model already
// in the models folder is never overwritten; each copy is written under a hidden name and renamed
// into place. The copies run on the thread pool.
class ModelBundleManager {
public:
    ModelBundleManager(QString modelsDirectory, QString resourcesFolder, NotificationCenter& notifications,
                       QList<WhisperModel> models);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ModelBundleManager& shared();

    // Every model of the list, one after another. Never fails.
    QCoro::Task<> copyBundledModelsIfNeeded();
    QCoro::Task<> copyBundledModelIfNeeded(WhisperModel model);

private:
    QString m_modelsDirectory;
    QString m_resourcesFolder;
    NotificationCenter& m_notifications;
    QList<WhisperModel> m_models;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
