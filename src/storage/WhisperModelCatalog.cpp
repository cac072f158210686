/*
 * Holds the built-in Parakeet row and the start-up pass that reconciles the model table with it.
 * updateBundledModelAvailability runs the pass on a QtConcurrent thread after a delay that can be
 * cancelled. reconcile then either seeds an empty table or marks rows whose model files ship with
 * the app as downloaded. The task captures this, so the catalog and its database must outlive the
 * returned future.
 */
#include "storage/WhisperModelCatalog.h"

#include "storage/LocalTranscriptionDatabase.h"
#include "storage/UnifiedModelRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

WhisperModel parakeetModel()
{
    WhisperModel model;
    // Shares its UUID, file name and URL with the registry's speech entry, so both lists name the
    // same model.
    model.id = QUuid::fromString(QLatin1String(UnifiedModelRegistry::parakeetModelUuid));
    model.name = QStringLiteral("Parakeet TDT 0.6b (Nvidia)");
    model.fileName = QString::fromLatin1(UnifiedModelRegistry::parakeetModelId);
    model.size = 2'493'747'421;
    model.downloadURL = QString::fromLatin1(UnifiedModelRegistry::parakeetDownloadURL);
    model.coreMLURL = std::nullopt;
    model.isDownloaded = false;
    model.downloadProgress = 0;
    model.localPath = std::nullopt;
    model.language = QStringLiteral("en");
    model.modelType = WhisperModelType::small;
    model.performance = ModelPerformance{98.0, 0.94, 800'000'000, true};
    model.isDefault = false;
    model.lastUsed = std::nullopt;
    model.isMultilingual = true;
    model.supportedLanguages = {QStringLiteral("all")};
    model.architecture = UnifiedModelArchitecture::parakeet;
    return model;
}

} // namespace

WhisperModelCatalog::WhisperModelCatalog(LocalTranscriptionDatabase& database, QString resourcesFolder, std::chrono::milliseconds startDelay)
    : m_database(database)
    , m_resourcesFolder(std::move(resourcesFolder))
    , m_startDelay(startDelay)
{
}

const QList<WhisperModel>& WhisperModelCatalog::defaultModels()
{
    static const QList<WhisperModel> models{parakeetModel()};
    return models;
}

void WhisperModelCatalog::logModelSources()
{
    [[maybe_unused]] const QList<WhisperModel>& models = defaultModels();
}

std::optional<QString> WhisperModelCatalog::bundledModelPath(const QString& fileName) const
{
    return bundledModelPath(m_resourcesFolder, fileName);
}

std::optional<QString> WhisperModelCatalog::bundledModelPath(const QString& resourcesFolder, const QString& fileName)
{
    QString name = fileName;
    // remove drops every ".bin", not only a trailing one. A name of just ".bin" becomes empty and
    // finds nothing.
    name.remove(QStringLiteral(".bin"));
    if (name.isEmpty() || resourcesFolder.isEmpty())
        return std::nullopt;
    const QString path = QDir(resourcesFolder).filePath(name + QStringLiteral(".bin"));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QFuture<void> WhisperModelCatalog::updateBundledModelAvailability()
{
    return QtConcurrent::run([this](QPromise<void>& promise) {
        const QDeadlineTimer wait(m_startDelay);
        // Sleeps in slices of at most 10 ms, so a cancel is noticed within about 10 ms. The
        // default 200 ms delay takes about 20 slices.
        while (!wait.hasExpired()) {
            if (promise.isCanceled())
                return;
            QThread::msleep(std::min<qint64>(10, wait.remainingTime()));
        }
        if (promise.isCanceled())
            return;
        try {
            reconcile();
        } catch (...) {
            // The exception is stored in the future instead of escaping the worker thread, and
            // anyone waiting on the future sees it rethrown.
            promise.setException(std::current_exception());
        }
    });
}

void WhisperModelCatalog::reconcile()
{
    const QList<WhisperModel> rows = m_database.loadModels();
    if (!rows.isEmpty()) {
        // Each row is a copy. Rows are only ever switched to downloaded, never back, and only
        // changed rows are written.
        for (WhisperModel row : rows) {
            if (row.isDownloaded || !bundledModelPath(row.fileName))
                continue;
            row.isDownloaded = true;
            m_database.saveModel(row);
        }
        return;
    }

    // Seeds every default, then writes the first one again with isDefault set and, when its file
    // ships, isDownloaded.
    for (const WhisperModel& model : defaultModels())
        m_database.saveModel(model);
    WhisperModel first = defaultModels().first();
    first.isDefault = true;
    if (bundledModelPath(first.fileName))
        first.isDownloaded = true;
    m_database.saveModel(first);
}
