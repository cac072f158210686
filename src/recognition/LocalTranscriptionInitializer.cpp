/*
 * Runs the startup model steps in order: ensure the dependent services exist, log the model
 * sources, copy the bundled models, reconcile the catalog with them, then ensure a default model
 * row. A weak pointer to the initializer's lifetime token is checked after each await, so a
 * destroyed initializer ends the task there.
 */
#include "recognition/LocalTranscriptionInitializer.h"

#include "recognition/ModelBundleManager.h"
#include "recognition/RecognitionLog.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/WhisperModelCatalog.h"

#include <qcoro/qcorofuture.h>

LocalTranscriptionInitializer::LocalTranscriptionInitializer(LocalTranscriptionDatabase& database, WhisperModelCatalog& catalog,
                                                             ModelBundleManager& bundles, std::function<void()> ensureServices)
    : m_database(database)
    , m_catalog(catalog)
    , m_bundles(bundles)
    , m_ensureServices(std::move(ensureServices))
{
}

QCoro::Task<> LocalTranscriptionInitializer::initialize()
{
    if (m_ensureServices)
        m_ensureServices();
    WhisperModelCatalog::logModelSources();
    // Copied before the first await, because m_lifetime itself must not be read once the
    // initializer is gone.
    const std::weak_ptr<char> alive = m_lifetime;
    co_await m_bundles.copyBundledModelsIfNeeded();
    if (alive.expired())
        co_return;
    bool reconciled = true;
    try {
        co_await m_catalog.updateBundledModelAvailability();
    } catch (const std::exception& error) {
        qCWarning(lcRecognition).noquote() << "✗ Failed to initialize model catalog: " + QString::fromUtf8(error.what());
        // A failed reconciliation skips the default-model step.
        reconciled = false;
    }
    if (reconciled && !alive.expired())
        co_await ensureDefaultModel();
}

QCoro::Task<> LocalTranscriptionInitializer::ensureDefaultModel()
{
    try {
        const QList<WhisperModel> rows = m_database.loadModels();
        const bool anyDownloaded = std::any_of(rows.cbegin(), rows.cend(), [](const WhisperModel& row) { return row.isDownloaded; });
        // With nothing downloaded, the first catalog default is stored marked as default; an empty
        // catalog stores nothing, and every error is logged rather than thrown.
        if (!anyDownloaded && !WhisperModelCatalog::defaultModels().isEmpty()) {
            WhisperModel first = WhisperModelCatalog::defaultModels().first();
            first.isDefault = true;
            m_database.saveModel(first);
        }
    } catch (const std::exception& error) {
        qCWarning(lcRecognition).noquote() << "✗ Failed to check/download default model: " + QString::fromUtf8(error.what());
    }
    co_return;
}
