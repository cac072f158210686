#pragma once

// The stores and services of local transcription over a temporary data folder, for the tests of
// the recognition area: a real database, history list, statistics and storage folders, the
// Parakeet service over a recogniser the test chooses, and the recogniser front with a timer the
// test moves by hand.

#include "AwaitTask.h"
#include "ManualOneShotTimer.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/UuidText.h"
#include "recognition/ModelDownloader.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/ParakeetTranscriptionService.h"
#include "recognition/WhisperService.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "storage/WhisperModelCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <memory>

namespace recognitiontest {

// tests/.../fixtures of the speech engine: the tiny model folder and a short recording.
inline QString speechFixture(const QString& name)
{
    return QDir(QStringLiteral(QV_SPEECH_FIXTURES)).filePath(name);
}

// Copies a folder tree; true when everything was copied.
bool copyFolder(const QString& from, const QString& to);
// A 16 kHz mono 16-bit WAV file of a quiet tone lasting `seconds`.
void writeToneWav(const QString& path, double seconds);

// A notification with its user info, as recorded by a test.
struct Posted {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// The catalogue's Parakeet record with a download address of the test's choice.
inline WhisperModel parakeetModel(const QString& downloadURL = QStringLiteral("http://127.0.0.1:9/none.nemo"))
{
    WhisperModel model = WhisperModelCatalog::defaultModels().first();
    model.downloadURL = downloadURL;
    return model;
}

// Downloads see a disk with room for any model while it lives, whatever the machine's disk holds:
// the default model asks for 5 GB free.
struct PlentyOfFreeSpace {
    PlentyOfFreeSpace() { ModelDownloader::setFreeSpaceOverride(qint64(1) << 50); }
    ~PlentyOfFreeSpace() { ModelDownloader::setFreeSpaceOverride(std::nullopt); }
    PlentyOfFreeSpace(const PlentyOfFreeSpace&) = delete;
    PlentyOfFreeSpace& operator=(const PlentyOfFreeSpace&) = delete;
};

struct RecognitionFixture {
    using Factory = ParakeetTranscriptionService::RecognizerFactory;

    explicit RecognitionFixture(Factory makeRecognizer, QList<WhisperModel> models = {parakeetModel()})
        : store(*env.database)
        , storage(store, LocalStorageConfiguration(env.folder.filePath(QStringLiteral("recordings")), env.folder.filePath(QStringLiteral("models"))),
                  env.time.clock())
        , history(store, storage, env.worker, env.time.clock())
        , notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
        , parakeet(env.defaults, [this, makeRecognizer] {
            ++recognizersMade;
            return makeRecognizer();
        })
    {
        auto timer = std::make_unique<ManualOneShotTimer>();
        idleTimer = timer.get();
        whisper = std::make_unique<WhisperService>(parakeet, modelsFolder(), env.folder.filePath(QStringLiteral("resources")), env.defaults,
                                                   env.notifications, std::move(timer), models);
        env.notifications.addObserver(QString(), nullptr, [this](const Notification& n) { posted.append({n.name, n.object, n.userInfo}); });
        testsupport::processEvents();
    }

    QString modelsFolder() const { return env.folder.filePath(QStringLiteral("models")); }
    QString installedModelFolder() const { return QDir(modelsFolder()).filePath(parakeetModel().fileName); }
    // Puts the tiny model where the Parakeet record is looked for.
    void installTinyModel() const { copyFolder(speechFixture(QStringLiteral("tiny-model")), installedModelFolder()); }

    QList<Posted> postedNamed(const QString& name)
    {
        testsupport::processEvents();
        QList<Posted> found;
        for (const Posted& p : posted) {
            if (p.name == name)
                found.append(p);
        }
        return found;
    }
    QStringList postedNames()
    {
        testsupport::processEvents();
        QStringList names;
        for (const Posted& p : posted)
            names.append(p.name);
        return names;
    }

    PlentyOfFreeSpace freeSpace;
    testsupport::StoreEnvironment env;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
    LocalTranscriptionManager history;
    NotesManager notes;
    ActivityManager activity;
    std::atomic<int> recognizersMade{0};
    ParakeetTranscriptionService parakeet;
    ManualOneShotTimer* idleTimer = nullptr;
    std::unique_ptr<WhisperService> whisper;
    QList<Posted> posted;
};

} // namespace recognitiontest
