/*
 * Copies the model files shipped with the application into the models directory when they are not
 * there yet, one model after another. Each copy runs on the thread pool, and a
 * "modelBecameAvailable" notification reports each one that succeeds. A weak pointer to m_alive is
 * checked after the copy, so a destroyed manager stops before it logs or posts.
 */
#include "recognition/ModelBundleManager.h"

#include "platform/NotificationCenter.h"
#include "platform/UuidText.h"
#include "recognition/BackgroundWork.h"
#include "recognition/ModelFileInstaller.h"
#include "recognition/RecognitionLog.h"
#include "storage/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>

namespace {

// Sums every regular file below a folder, or gives a single file's size; the error_code overloads
// keep failures from throwing.
qint64 sizeOf(const QString& path)
{
    std::error_code error;
    const std::filesystem::path root(path.toStdString());
    if (!std::filesystem::is_directory(root, error))
        return static_cast<qint64>(std::filesystem::file_size(root, error));
    qint64 total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        if (entry.is_regular_file(error))
            total += static_cast<qint64>(entry.file_size(error));
    }
    return total;
}

} // namespace

ModelBundleManager::ModelBundleManager(QString modelsDirectory, QString resourcesFolder, NotificationCenter& notifications,
                                       QList<WhisperModel> models)
    : m_modelsDirectory(std::move(modelsDirectory))
    , m_resourcesFolder(std::move(resourcesFolder))
    , m_notifications(notifications)
    , m_models(std::move(models))
{
}

QCoro::Task<> ModelBundleManager::copyBundledModelsIfNeeded()
{
    // A missing directory is created with its parents; if that fails, no model is copied.
    if (!QFileInfo::exists(m_modelsDirectory)) {
        if (!QDir().mkpath(m_modelsDirectory)) {
            qCWarning(lcRecognition).noquote() << "[ModelBundleManager] Failed to create models directory: " + m_modelsDirectory;
            co_return;
        }
        qCInfo(lcRecognition).noquote() << "[ModelBundleManager] Created models directory: " + m_modelsDirectory;
    }
    // Each copy is awaited before the next starts, so copies never run in parallel.
    for (const WhisperModel& model : m_models)
        co_await copyBundledModelIfNeeded(model);
}

QCoro::Task<> ModelBundleManager::copyBundledModelIfNeeded(WhisperModel model)
{
    const QString destination = QDir(m_modelsDirectory).filePath(model.fileName);
    // isSymLink catches a link whose target is gone, which exists() reports as missing; in either
    // case nothing is overwritten.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        co_return;
    const std::optional<QString> source = WhisperModelCatalog::bundledModelPath(m_resourcesFolder, model.fileName);
    // Models that have no shipped file are skipped.
    if (!source)
        co_return;
    qCInfo(lcRecognition).noquote() << "[ModelBundleManager] Copying bundled model " + model.name + " to models directory...";
    // (The background task is named: g++ 12 destroys a lambda temporary inside co_await twice.)
    QCoro::Task<QString> copying = recognition::runInBackground([source = *source, destination] {
        return ModelFileInstaller::copyIntoPlace(source, destination);
    });
    const std::weak_ptr<bool> alive = m_alive;
    const QString failure = co_await copying;
    if (alive.expired())
        co_return;
    // copyIntoPlace answers an empty string on success and a message on failure; a failure is
    // logged and posts nothing.
    if (!failure.isEmpty()) {
        qCWarning(lcRecognition).noquote() << "[ModelBundleManager] Failed to copy bundled model " + model.name + ": " + failure;
        co_return;
    }
    qCInfo(lcRecognition).noquote() << "[ModelBundleManager] Successfully copied " + model.name;
    qCInfo(lcRecognition).noquote() << "  Source: " + *source;
    qCInfo(lcRecognition).noquote() << "  Destination: " + destination;
    qCInfo(lcRecognition).noquote() << "  Size: " + QLocale::system().formattedDataSize(sizeOf(destination));
    // Carries the model id as UuidText::upper renders it, with "bundled" as the source.
    m_notifications.post(QStringLiteral("modelBecameAvailable"), {},
                         {{QStringLiteral("modelId"), UuidText::upper(model.id)}, {QStringLiteral("source"), QStringLiteral("bundled")}});
}
