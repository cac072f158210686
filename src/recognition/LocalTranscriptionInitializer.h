#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class LocalTranscriptionDatabase;
class ModelBundleManager;
class WhisperModelCatalog;

// Prepares local transcription when the main window shows: installs the models shipped with the
// application, brings the model table in line with them, and makes sure the table names a
// default model while none is downloaded.
class LocalTranscriptionInitializer {
public:
    // `ensureServices` makes sure the history stores and the local transcription coordinator exist.
    LocalTranscriptionInitializer(LocalTranscriptionDatabase& database, WhisperModelCatalog& catalog, ModelBundleManager& bundles,
                                  std::function<void()> ensureServices = {});

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LocalTranscriptionInitializer& shared();

    // Returns at once; the model work runs as a task on the main thread. The returned task may be
    // awaited or dropped; when the initializer goes first, the task ends at its next step.
    QCoro::Task<> initialize();
    QCoro::Task<> ensureDefaultModel();

private:
    LocalTranscriptionDatabase& m_database;
    WhisperModelCatalog& m_catalog;
    ModelBundleManager& m_bundles;
    std::function<void()> m_ensureServices;
    // Expires with the initializer: a task resuming after it is gone stops there.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
};
