#pragma once

// The import page's view-model over real parts: a database and history in a temporary folder,
// the system's ffmpeg, the recogniser front over a recogniser the test scripts, notes, the chat
// client talking to a loopback server, a clipboard in memory and a scheduler the test moves.

#include "FakeChatServer.h"
#include "RecognitionFixture.h"

#include "history/TranscribeFileViewModel.h"
#include "history/TranscriptNoteWriter.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "processing/OpenAIService.h"
#include "recognition/FFmpegService.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/UnifiedModelManager.h"
#include "storage/KeychainManager.h"
#include "storage/UnifiedModelRegistry.h"

#include <QProcess>

#include <functional>
#include <memory>
#include <mutex>

namespace historytest {

// Answers every transcription with one text; a hook may run first, on the recogniser's thread.
class HookedRecognizer final : public SpeechRecognizer {
public:
    struct Script {
        std::mutex mutex;
        QString text = QStringLiteral("hello from the file");
        std::function<void(const QString& file)> hook;
        QStringList files;
    };

    explicit HookedRecognizer(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }
    void loadModels(const QString&) override { m_ready = true; }
    bool isReady() const override { return m_ready; }
    SpeechRecognitionResult transcribe(const QString& file, SpeechAudioSource) override
    {
        std::function<void(const QString&)> hook;
        SpeechRecognitionResult result;
        {
            std::lock_guard lock(m_script->mutex);
            m_script->files.append(file);
            hook = m_script->hook;
            result.text = m_script->text;
        }
        if (hook)
            hook(file);
        result.duration = 2.0;
        return result;
    }
    SpeechRecognitionResult transcribe(std::span<const float>, SpeechAudioSource) override { return {}; }
    void release() override { m_ready = false; }

private:
    std::shared_ptr<Script> m_script;
    bool m_ready = false;
};

// Runs ffmpeg to make a test file; true when it succeeded.
inline bool makeMedia(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct ImportFixture {
    // The recogniser answers from `script` unless another one is given (which loads the engine
    // tests' tiny model).
    explicit ImportFixture(recognitiontest::RecognitionFixture::Factory makeRecognizer = {})
        : script(std::make_shared<HookedRecognizer::Script>())
        , recognition(makeRecognizer ? std::move(makeRecognizer)
                                     : recognitiontest::RecognitionFixture::Factory([script = script] { return std::make_unique<HookedRecognizer>(script); }),
                      WhisperModelCatalog::defaultModels())
        , keychain(recognition.env.defaults, std::make_unique<InMemorySecretStore>())
        , coordinator(recognition.store, recognition.history, recognition.storage, *recognition.whisper, recognition.activity,
                      recognition.env.defaults, recognition.env.notifications, [this] { return modelManager.get(); }, {},
                      recognition.env.time.clock())
        , ffmpeg(recognition.env.folder.filePath(QStringLiteral("no-resources")))
        , transcriber(ffmpeg, *recognition.whisper, coordinator)
        , chat(recognition.env.defaults, [this](const QString&) -> std::optional<QString> { return QStringLiteral("sk-test"); }, server.baseUrl())
        , noteWriter(recognition.notes, *recognition.env.database, recognition.env.worker, recognition.env.time.clock())
    {
        modelManager = std::make_unique<UnifiedModelManager>(recognition.store, *recognition.whisper, coordinator, keychain,
                                                             recognition.env.defaults, recognition.env.notifications,
                                                             UnifiedModelRegistry::models());
        testsupport::processEvents();
        recognition.installTinyModel();
        recognition.whisper->selectModel(recognitiontest::parakeetModel());
        testsupport::processEvents();
        viewModel = std::make_unique<TranscribeFileViewModel>(TranscribeFileViewModel::Services{
            transcriber, *modelManager, chat, noteWriter, pasteboard, recognition.env.defaults,
            recognition.env.notifications, scheduler, recordingsFolder(), [this]() -> QCoro::Task<bool> { co_return openAIVerified; }});
    }

    ~ImportFixture()
    {
        // A cancelled run winds up once its killed ffmpeg was reaped.
        testsupport::waitUntil([this] { return !viewModel->hasRunInFlight(); }, 20000);
        viewModel.reset();
        testsupport::processEvents();
    }

    QString recordingsFolder() const { return recognition.env.folder.filePath(QStringLiteral("recordings")); }
    QString mediaPath(const QString& name) const { return recognition.env.folder.filePath(QStringLiteral("media/") + name); }
    // The names directly in a folder of the recordings (hidden ones too).
    QStringList recordingsIn(const QString& sub = {}) const
    {
        return QDir(QDir(recordingsFolder()).filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Runs the event loop, and the scheduler with it, until the import ends.
    bool waitForImport(int timeoutMs = 60000)
    {
        return testsupport::waitUntil([this] { return !viewModel->isTranscribing(); }, timeoutMs);
    }

    std::shared_ptr<HookedRecognizer::Script> script;
    recognitiontest::RecognitionFixture recognition;
    KeychainManager keychain;
    LocalTranscriptionCoordinator coordinator;
    std::unique_ptr<UnifiedModelManager> modelManager;
    FFmpegService ffmpeg;
    RecordingTranscriber transcriber;
    FakeChatServer server;
    OpenAIService chat;
    TranscriptNoteWriter noteWriter;
    InMemoryPasteboard pasteboard;
    ManualScheduler scheduler;
    bool openAIVerified = true;
    std::unique_ptr<TranscribeFileViewModel> viewModel;
};

} // namespace historytest
