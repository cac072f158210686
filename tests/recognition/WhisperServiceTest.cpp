/*
 * Tests the WhisperService front over ParakeetTranscriptionService, using a RecognitionFixture
 * whose recognizers are GatedRecognizers. Each GatedRecognizer wraps a ScriptedSpeechRecognizer,
 * and its loadModels blocks on a LoadGate shared with the test, so loads can be held open while
 * preloads and transcriptions pile up behind them. The fixture's manual idle timer lets the idle
 * path be stepped without real waiting. The last test swaps in the real ParakeetRecognizer with
 * the tiny fixture model to check timings, language and the errors of load and transcription.
 */
#include "RecognitionFixture.h"

#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/engine/ScriptedSpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/WhisperServiceError.h"

#include <gtest/gtest.h>

#include <QFile>

#include <condition_variable>
#include <mutex>

using namespace recognitiontest;
using testsupport::awaitTask;
using testsupport::startTask;
using testsupport::waitUntil;

namespace {

// Loads wait until the test opens the gate, so that callers can pile up behind one load.
struct LoadGate {
    std::mutex mutex;
    std::condition_variable opened;
    // Once set, open is never cleared, so every later wait returns at once.
    bool open = false;
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        // notify_all wakes every blocked load, not just one.
        opened.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate also lets a wait return when the release came before it.
        opened.wait(lock, [this] { return open; });
    }
};

class GatedRecognizer final : public SpeechRecognizer {
public:
    explicit GatedRecognizer(std::shared_ptr<LoadGate> gate)
        : m_gate(std::move(gate))
    {
        // These values come back in the tests: confidence 0.75, duration 1.5, and the second token
        // " there" from 0.4 to 0.8 s with confidence 0.7.
        SpeechRecognitionResult result;
        result.text = QStringLiteral(" hello there");
        result.confidence = 0.75f;
        result.duration = 1.5;
        result.tokenTimings = std::vector<TokenTiming>{{QStringLiteral(" hello"), 7, 0.0, 0.4, 0.8f}, {QStringLiteral(" there"), 9, 0.4, 0.8, 0.7f}};
        for (int i = 0; i < 4; ++i)
            m_inner.enqueueResult(result);
    }
    void loadModels(const QString& folder) override
    {
        // Blocks the calling thread, so whatever drives the load stays busy until the test opens
        // the gate.
        m_gate->wait();
        m_inner.loadModels(folder);
    }
    bool isReady() const override { return m_inner.isReady(); }
    SpeechRecognitionResult transcribe(const QString& file, SpeechAudioSource source) override { return m_inner.transcribe(file, source); }
    SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) override
    {
        return m_inner.transcribe(samples, source);
    }
    void release() override { m_inner.release(); }

private:
    std::shared_ptr<LoadGate> m_gate;
    ScriptedSpeechRecognizer m_inner;
};

class WhisperServiceTest : public ::testing::Test {
protected:
    WhisperServiceTest()
        : gate(std::make_shared<LoadGate>())
        , fixture([gate = gate] { return std::make_unique<GatedRecognizer>(gate); })
    {
    }

    // Selects the Parakeet model and lets its preload finish.
    void selectAndLoad()
    {
        // The gate is opened first; otherwise the preload started by selectModel would not finish
        // and the wait below would fail.
        gate->release();
        fixture.whisper->selectModel(parakeetModel());
        ASSERT_TRUE(waitUntil([&] { return fixture.parakeet.isLoaded(); }));
        // Delivers the notifications queued by the load before the test inspects them.
        testsupport::processEvents();
    }

    std::shared_ptr<LoadGate> gate;
    RecognitionFixture fixture;
    WhisperService& whisper() { return *fixture.whisper; }
};

TEST_F(WhisperServiceTest, PreloadAndTranscriptionDuringALoadShareIt)
{
    fixture.installTinyModel();
    // The gate is still closed, so the preload started by this selection stays in progress.
    whisper().selectModel(parakeetModel());
    ASSERT_TRUE(waitUntil([&] { return whisper().isPreloading(); }));

    // Two more preloads and a transcription start while the first load is blocked, and none may
    // finish before the gate opens.
    auto second = startTask(whisper().preloadModel());
    auto third = startTask(whisper().preloadModel());
    auto transcription = startTask(whisper().transcribe(QStringLiteral("/recording.wav"), QStringLiteral("auto"), false));
    testsupport::processEvents();
    EXPECT_FALSE(second->finished);
    EXPECT_FALSE(transcription->finished);

    gate->release();
    ASSERT_TRUE(waitUntil([&] { return second->finished && third->finished && transcription->finished; }));
    // A single recognizer made for four callers shows that they all waited on the same load.
    EXPECT_EQ(fixture.recognizersMade, 1);
    ASSERT_TRUE(transcription->value) << "transcription failed";
    EXPECT_EQ(transcription->value->text, QStringLiteral(" hello there"));

    // A preload after the load finds the folder loaded and loads nothing.
    awaitTask(whisper().preloadModel());
    EXPECT_EQ(fixture.recognizersMade, 1);
    EXPECT_EQ(fixture.parakeet.currentModelPath(), fixture.installedModelFolder());
}

TEST_F(WhisperServiceTest, TranscriptionResultNotificationsAndIdleTimer)
{
    fixture.installTinyModel();
    selectAndLoad();
    // The stored language is set after loading, and it is what the result reports, while the
    // caller passes fr.
    fixture.env.defaults.setString(QStringLiteral("localTranscription.language"), QStringLiteral("de"));

    // The result comes back before the busy state ends.
    bool busyWhenReturned = false;
    // The coroutine reads isTranscribing right after its co_await resumes, which captures the busy
    // state at the moment the result is handed back.
    const auto outcome = awaitTask([](WhisperService& service, bool& busy) -> QCoro::Task<TranscriptionResult> {
        TranscriptionResult returned = co_await service.transcribe(QStringLiteral("/recording.wav"), QStringLiteral("fr"), true);
        busy = service.isTranscribing();
        co_return returned;
    }(whisper(), busyWhenReturned));
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(busyWhenReturned);
    const TranscriptionResult& result = *outcome.value;
    EXPECT_EQ(result.modelUsed, parakeetModel().name);
    EXPECT_EQ(result.language, QStringLiteral("de")); // the stored setting, not the caller's language
    EXPECT_EQ(result.confidence, 0.75f);
    EXPECT_DOUBLE_EQ(result.duration, 1.5);
    ASSERT_EQ(result.segments.size(), 2);
    EXPECT_EQ(result.segments.at(1), (TranscriptionSegment{QStringLiteral(" there"), 0.4, 0.8, 0.7f}));
    EXPECT_GE(result.processingTime, 0.0);

    testsupport::processEvents();
    EXPECT_FALSE(whisper().isTranscribing());
    EXPECT_EQ(whisper().transcriptionProgress(), 1.0);
    const QStringList names = fixture.postedNames().filter(QStringLiteral("whisperTranscription"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("whisperTranscriptionStarted"), QStringLiteral("whisperTranscriptionCompleted")}));

    // Armed for 300 s; while a download runs it waits another period; then it releases nothing.
    ASSERT_TRUE(fixture.idleTimer->isActive());
    EXPECT_EQ(fixture.idleTimer->interval(), std::chrono::milliseconds(300'000));
    bool downloading = true;
    // The probe makes the timer see a running download whenever it fires.
    whisper().setActiveDownloadsProbe([&] { return downloading; });
    const int starts = fixture.idleTimer->starts();
    // 299 s is short of the 300 s period, so the timer has neither fired nor restarted.
    fixture.idleTimer->advance(std::chrono::seconds(299));
    EXPECT_EQ(fixture.idleTimer->starts(), starts);
    // At 300 s the timer fires, finds a download running and rearms itself, which counts as one
    // more start.
    fixture.idleTimer->advance(std::chrono::seconds(1));
    EXPECT_EQ(fixture.idleTimer->starts(), starts + 1);
    EXPECT_TRUE(fixture.idleTimer->isActive());
    downloading = false;
    // With no download running, the next firing does not rearm the timer, yet no unload notice is
    // posted and the engine stays loaded.
    fixture.idleTimer->advance(std::chrono::seconds(300));
    EXPECT_FALSE(fixture.idleTimer->isActive());
    EXPECT_TRUE(fixture.postedNamed(QStringLiteral("WhisperModelUnloaded")).isEmpty());
    EXPECT_TRUE(fixture.parakeet.isLoaded());
}

TEST_F(WhisperServiceTest, TranscriptionWithoutModelFailsAndLeavesTheTimerOff)
{
    // Opened so that nothing in this test can block on a load.
    gate->release();
    const auto outcome = awaitTask(whisper().transcribe(QStringLiteral("/recording.wav"), QStringLiteral("auto"), false));
    const auto error = outcome.errorAs<WhisperServiceError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), WhisperServiceError::Kind::modelNotFound);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("The specified model could not be found."));
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("whisperTranscriptionFailed")).size(), 1);
    EXPECT_EQ(whisper().transcriptionProgress(), 0.0);
    EXPECT_FALSE(fixture.idleTimer->isActive());
}

TEST_F(WhisperServiceTest, PreloadOfADeletedFolderForgetsTheSelection)
{
    gate->release();
    // A stored selection is set up front, but the model folder is never installed.
    fixture.env.defaults.setString(QStringLiteral("selectedWhisperModel"), UuidText::upper(parakeetModel().id));
    whisper().selectModel(parakeetModel());
    // The preload of the absent folder records lastError, and the selection is then cleared both
    // in the service and in the stored defaults.
    ASSERT_TRUE(waitUntil([&] { return whisper().lastError() != nullptr; }));
    EXPECT_FALSE(whisper().selectedModel());
    EXPECT_FALSE(fixture.env.defaults.stringValue(QStringLiteral("selectedWhisperModel")));
    // No recognizer is made, so the factory is never reached for a missing folder.
    EXPECT_EQ(fixture.recognizersMade, 0);
}

TEST_F(WhisperServiceTest, SelectingTheSelectedModelAgainOnlyStoresIt)
{
    fixture.installTinyModel();
    selectAndLoad();
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("whisperModelSelected")).size(), 1);
    // The stored key is removed to show that selecting again writes it back.
    fixture.env.defaults.remove(QStringLiteral("selectedWhisperModel"));

    // Selecting the same model again posts no second whisperModelSelected and builds no new
    // recognizer.
    whisper().selectModel(parakeetModel());
    testsupport::processEvents();
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("whisperModelSelected")).size(), 1);
    EXPECT_EQ(fixture.env.defaults.stringValue(QStringLiteral("selectedWhisperModel")), UuidText::upper(parakeetModel().id));
    EXPECT_EQ(fixture.recognizersMade, 1);
}

TEST_F(WhisperServiceTest, DownloadedMeansKnownAndPresentInTheModelsFolderOrShipped)
{
    gate->release();
    WhisperModel stranger = parakeetModel();
    stranger.id = UuidText::make();
    // stranger shares the Parakeet fileName, so this folder is also the Parakeet model's folder.
    // Only the unknown id makes the first check false.
    QDir().mkpath(QDir(fixture.modelsFolder()).filePath(stranger.fileName));
    EXPECT_FALSE(whisper().isModelDownloaded(UuidText::upper(stranger.id)));
    EXPECT_TRUE(whisper().isModelDownloaded(UuidText::upper(parakeetModel().id)));

    // With the models folder gone, only the resources folder can make the model count as
    // downloaded.
    QDir(fixture.modelsFolder()).removeRecursively();
    EXPECT_FALSE(whisper().isModelDownloaded(UuidText::upper(parakeetModel().id)));
    const QString resources = fixture.env.folder.filePath(QStringLiteral("resources"));
    QDir().mkpath(resources);
    // An empty file named after the model's fileName plus ".bin" in resources is enough to count
    // as a shipped model.
    QFile shipped(QDir(resources).filePath(parakeetModel().fileName + QStringLiteral(".bin")));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.close();
    EXPECT_TRUE(whisper().isModelDownloaded(UuidText::upper(parakeetModel().id)));
}

// The real engine with the tiny model behind the same front.
TEST(ParakeetTranscriptionServiceTest, RealEngineTimingsLanguageAndErrors)
{
    // Here the factory builds the real ParakeetRecognizer, so the tiny fixture model and
    // speech.wav are decoded for real.
    RecognitionFixture fixture([] { return std::make_unique<ParakeetRecognizer>(1); });
    ParakeetTranscriptionService& service = fixture.parakeet;

    // Transcribing before any model is loaded fails as the service's initializationFailed, not as
    // a recognizer error.
    const auto early = awaitTask(service.transcribe(speechFixture(QStringLiteral("speech.wav")), QStringLiteral("Tiny")));
    ASSERT_TRUE(early.errorAs<WhisperServiceError>());
    EXPECT_EQ(early.errorAs<WhisperServiceError>()->kind(), WhisperServiceError::Kind::initializationFailed);

    fixture.installTinyModel();
    ASSERT_FALSE(awaitTask(service.loadModel(fixture.installedModelFolder())).error);
    // A damaged folder fails with the loader's error and keeps the loaded one.
    const QString damaged = fixture.env.folder.filePath(QStringLiteral("damaged"));
    // An empty folder serves as the damaged model.
    QDir().mkpath(damaged);
    const auto failedLoad = awaitTask(service.loadModel(damaged));
    EXPECT_TRUE(failedLoad.errorAs<SpeechRecognizerError>());
    EXPECT_EQ(service.currentModelPath(), fixture.installedModelFolder());
    // The count is two because each load makes its own recognizer, including the load that failed.
    EXPECT_EQ(fixture.recognizersMade, 2);

    const auto outcome = awaitTask(service.transcribe(speechFixture(QStringLiteral("speech.wav")), QStringLiteral("Tiny")));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->language, QStringLiteral("en"));
    EXPECT_EQ(outcome.value->modelUsed, QStringLiteral("Tiny"));
    // 1.6 s is the length of the speech.wav fixture as the service reports it.
    EXPECT_DOUBLE_EQ(outcome.value->duration, 1.6);
    QString joined;
    for (const TranscriptionSegment& segment : outcome.value->segments) {
        joined += segment.text;
        EXPECT_LE(segment.startTime, segment.endTime);
    }
    // The segments joined in order reproduce the full text, ignoring whitespace at the ends.
    EXPECT_EQ(joined.trimmed(), outcome.value->text.trimmed());

    // Under a second of audio: the recogniser's own error, unchanged.
    const QString shortFile = fixture.env.folder.filePath(QStringLiteral("short.wav"));
    // The 0.5 s tone is real audio, but too short for the recognizer.
    writeToneWav(shortFile, 0.5);
    const auto tooShort = awaitTask(service.transcribe(shortFile, QStringLiteral("Tiny")));
    ASSERT_TRUE(tooShort.errorAs<SpeechRecognizerError>());
    EXPECT_EQ(tooShort.errorAs<SpeechRecognizerError>()->kind(), SpeechRecognizerError::Kind::audioTooShort);
}

} // namespace
