#pragma once

#include "storage/WhisperModel.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class LocalTranscriptionDatabase;

// The built-in list of local speech models in the model table's record form, and the start-up
// pass that brings the model table in line with it and with model files shipped with the
// application (a "<name>.bin" file in the resources folder counts as installed).
class WhisperModelCatalog {
public:
    static constexpr std::chrono::milliseconds defaultStartDelay{200};

    // `resourcesFolder` holds the files shipped with the application; `startDelay` is the pause
    // before the pass touches the table.
    WhisperModelCatalog(LocalTranscriptionDatabase& database, QString resourcesFolder, std::chrono::milliseconds startDelay = defaultStartDelay);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static WhisperModelCatalog& shared();

    // One entry, the Parakeet model; built on first read, readable from any thread.
    static const QList<WhisperModel>& defaultModels();

    // A diagnostic hook at start-up: reads the list, changes nothing.
    static void logModelSources();

    // Waits `startDelay`, then on a background thread: on a first start (empty table) writes the
    // default models and marks the first one as the default; otherwise marks rows whose model
    // file ships with the application as downloaded. The future fails with the database's error
    // (DatabaseError); cancelling it during the wait ends the pass without touching the table.
    QFuture<void> updateBundledModelAvailability();

    // The shipped file for a model's file name ("x", "x.bin" and "a.bin.b" → "<resources>/x.bin",
    // "<resources>/x.bin", "<resources>/ab.bin"), when it exists.
    std::optional<QString> bundledModelPath(const QString& fileName) const;
    // The same lookup in any resources folder.
    static std::optional<QString> bundledModelPath(const QString& resourcesFolder, const QString& fileName);

private:
    void reconcile();

    LocalTranscriptionDatabase& m_database;
    QString m_resourcesFolder;
    std::chrono::milliseconds m_startDelay;
};
