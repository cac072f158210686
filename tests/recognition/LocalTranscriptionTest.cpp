/*
 * Integration tests that build the recognition stack from a fixture store, the recogniser front,
 * activity counters, a keychain, LocalTranscriptionCoordinator and UnifiedModelManager, and drive
 * recordings through it into history rows. They also cover model selection, key-ring reads,
 * bundled model copying and start-up initialisation. LocalTranscriptionStack hands the coordinator
 * a getter for the manager, so the manager can be replaced in the middle of a test to act as the
 * next launch over the same store. Recordings are copied into the temporary folder, transcribed,
 * then saved, and expectOneHistoryRow checks the row, its stored audio and the counters.
 */
#include "LogCapture.h"
#include "PocketsphinxSpeechRecognizer.h"
#include "RecognitionFixture.h"

#include "platform/InMemorySecretStore.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/FFmpegService.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/ModelBundleManager.h"
#include "recognition/UnifiedModelManager.h"
#include "storage/DatabaseError.h"
#include "storage/KeychainManager.h"
#include "storage/UnifiedModelRegistry.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace recognitiontest;
using testsupport::awaitTask;
using testsupport::waitUntil;

namespace {

UnifiedModel cloudModel()
{
    // Starts from the first catalogue entry, then changes its identity and type, clears its
    // download data and attaches a cloud connection for the openai provider, so selecting it needs
    // a verified key.
    UnifiedModel model = UnifiedModelRegistry::models().first();
    model.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000C1"));
    model.modelId = QStringLiteral("cloud-speech");
    model.name = QStringLiteral("Cloud Speech");
    model.type = UnifiedModelType::cloud;
    model.isDefault = false;
    model.download.reset();
    model.cloudConnection = UnifiedCloudConnection{QStringLiteral("openai"), true, std::nullopt};
    return model;
}

// The recognition stack with the coordinator, the model choice and the vault.
struct LocalTranscriptionStack {
    // Members are built in order: the fixture, then the keychain over its defaults, then the
    // coordinator. The coordinator reads the manager through a lambda capturing this, so it always
    // sees whichever manager is current. The manager comes last because it needs both the
    // coordinator and the keychain.
    explicit LocalTranscriptionStack(RecognitionFixture::Factory factory, QList<UnifiedModel> catalogue = UnifiedModelRegistry::models(),
                                     std::unique_ptr<SecretStore> secrets = std::make_unique<InMemorySecretStore>())
        : fixture(std::move(factory), WhisperModelCatalog::defaultModels())
        , keychain(fixture.env.defaults, std::move(secrets))
        , coordinator(fixture.store, fixture.history, fixture.storage, *fixture.whisper, fixture.activity, fixture.env.defaults,
                      fixture.env.notifications, [this] { return manager.get(); }, {}, fixture.env.time.clock())
    {
        startManager(std::move(catalogue));
    }
    // A new manager over the same store, as at the next start.
    void startManager(QList<UnifiedModel> catalogue = UnifiedModelRegistry::models())
    {
        // The old manager is destroyed before the new one reads the store. The two event passes
        // let its start-up work, queued on the event loop, finish before the test reads its state.
        manager.reset();
        manager = std::make_unique<UnifiedModelManager>(fixture.store, *fixture.whisper, coordinator, keychain, fixture.env.defaults,
                                                        fixture.env.notifications, std::move(catalogue));
        testsupport::processEvents();
        testsupport::processEvents();
    }
    // The catalogue's first entry, which every local test selects.
    UnifiedModel parakeet() const { return UnifiedModelRegistry::models().first(); }
    // As the provider page does: the key, the flag, then the announcement, after which the
    // manager reads the key on its worker.
    void verifyOpenAI()
    {
        fixture.env.defaults.setBool(QStringLiteral("quillvoice_provider_verified_openai"), true);
        keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-test")}});
        announce(QStringLiteral("saved"));
        // Waits until the manager's worker has read the key and reports the provider verified.
        ASSERT_TRUE(testsupport::waitUntil([this] { return manager->isProviderVerified(QStringLiteral("openai")); }));
    }
    void announce(const QString& action)
    {
        // The provider change notification the manager listens for; in these tests the action is
        // saved or deleted.
        fixture.env.notifications.post(QStringLiteral("providerConfigurationChanged"), {},
                                       {{QStringLiteral("providerId"), QStringLiteral("openai")}, {QStringLiteral("action"), action}});
    }

    RecognitionFixture fixture;
    KeychainManager keychain;
    LocalTranscriptionCoordinator coordinator;
    std::unique_ptr<UnifiedModelManager> manager;
};

// A recording as the recorder leaves it: in the temporary folder.
QString recordingFrom(const QString& source, bool rawPcm)
{
    // Each recording gets a fresh upper-case uuid name in a shared temporary subfolder, so each
    // test removes its own file at the end.
    const QString folder = QDir::temp().filePath(QStringLiteral("Quillvoice-Recordings"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("recording-%1.wav").arg(UuidText::makeUpper()));
    QFile input(source);
    input.open(QIODevice::ReadOnly);
    const QByteArray data = input.readAll();
    QFile output(path);
    output.open(QIODevice::WriteOnly);
    // Raw PCM gets a canonical 44-byte WAV header for 16 kHz mono 16-bit audio. The byte rate is
    // 16000 × 2 = 32000, the block align is 2, and the RIFF size is 36 plus the data size, which
    // is the file length minus 8.
    if (rawPcm) {
        QByteArray header;
        QDataStream out(&header, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        out << quint32(36 + data.size());
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << quint32(data.size());
        output.write(header);
    }
    output.write(data);
    return path;
}

// Dictation as the coordinator of the application runs it: transcribe the recording, then save it.
QCoro::Task<TranscriptionResult> dictate(WhisperService& whisper, LocalTranscriptionCoordinator& coordinator, QString recording)
{
    // Transcription and saving run in that order. The save gets the recording path and the
    // result's duration, and its false origin flag marks a local entry, as the origin test below
    // shows.
    TranscriptionResult result = co_await whisper.transcribe(recording, QStringLiteral("auto"), false);
    co_await coordinator.saveTranscription(result.text, recording, false, result.duration);
    co_return result;
}

// The saved row names the catalogue's first model and is local. Its audio is at a different path
// that exists. The counters show one transcription and the text's space-separated word count.
void expectOneHistoryRow(LocalTranscriptionStack& stack, const QString& text, const QString& recording)
{
    const QList<LocalTranscription> rows = stack.fixture.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text, text);
    EXPECT_EQ(rows.first().modelUsed, stack.parakeet().name);
    EXPECT_EQ(rows.first().source, TranscriptionSource::local);
    ASSERT_TRUE(rows.first().audioFileURL);
    EXPECT_NE(*rows.first().audioFileURL, recording);
    EXPECT_TRUE(QFileInfo::exists(*rows.first().audioFileURL));
    EXPECT_EQ(stack.fixture.env.scalar("SELECT transcriptions_count FROM activity_stats WHERE id = 1"), 1);
    EXPECT_EQ(stack.fixture.env.scalar("SELECT word_count FROM activity_stats WHERE id = 1"), text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

TEST(LocalTranscriptionTest, ARecordingBecomesAHistoryRowThroughTheParakeetEngine)
{
    // The fixture calls this factory whenever it loads a recogniser, and recognizersMade counts
    // those calls.
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    stack.fixture.installTinyModel();
    stack.manager->selectModel(stack.parakeet());
    // Selection loads the model in the background. Both the loaded recogniser and the
    // coordinator's current model must be set before dictating, within 20 s.
    ASSERT_TRUE(waitUntil([&] { return stack.fixture.parakeet.isLoaded() && stack.coordinator.currentLocalModel(); }, 20000));
    EXPECT_TRUE(stack.coordinator.isLocalTranscriptionReady());

    const QString recording = recordingFrom(speechFixture(QStringLiteral("speech.wav")), false);
    const auto outcome = awaitTask(dictate(*stack.fixture.whisper, stack.coordinator, recording), 30000);
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(outcome.value->text.isEmpty());
    expectOneHistoryRow(stack, outcome.value->text, recording);
    EXPECT_EQ(stack.fixture.recognizersMade, 1);
    QFile::remove(recording);
}

TEST(LocalTranscriptionTest, TheRoadReportsRisingProgressThenSavesOneRow)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    stack.fixture.installTinyModel();
    // Windows of four encoder frames: the 1.6 s recording is read in five of them.
    const QString config = QDir(stack.fixture.installedModelFolder()).filePath(QStringLiteral("config.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    manifest.insert(QStringLiteral("long_audio"), QJsonObject{{QStringLiteral("window_frames"), 4}, {QStringLiteral("context_frames"), 3}});
    // The config is written back before the model is selected, so it is in place when the model
    // loads.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(manifest).toJson());
    file.close();
    stack.manager->selectModel(stack.parakeet());
    ASSERT_TRUE(waitUntil([&] { return stack.fixture.parakeet.isLoaded() && stack.coordinator.currentLocalModel(); }, 20000));

    // No resources folder exists, so the system ffmpeg normalises the recording before
    // transcription.
    FFmpegService ffmpeg(stack.fixture.env.folder.filePath(QStringLiteral("no-resources")));
    RecordingTranscriber transcriber(ffmpeg, *stack.fixture.whisper, stack.coordinator);
    const QString recording = recordingFrom(speechFixture(QStringLiteral("speech.wav")), false);
    QList<double> fractions;
    QList<double> published;
    QObject::connect(stack.fixture.whisper.get(), &WhisperService::transcriptionProgressChanged,
                     [&] { published.append(stack.fixture.whisper->transcriptionProgress()); });
    RecordingTranscriber::Request request;
    request.audioFile = recording;
    request.progress = [&fractions](double fraction) { fractions.append(fraction); };
    const auto outcome = awaitTask(transcriber.transcribe(request), 30000);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->status, RecordingTranscriber::Outcome::Status::saved);
    // Five windows give five fractions. adjacent_find with greater_equal finds no pair where a
    // value is at least the next, so they rise strictly, and the last is exactly 1.0.
    ASSERT_EQ(fractions.size(), 5);
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<>()), fractions.end());
    EXPECT_EQ(fractions.last(), 1.0);
    // The front's published figure goes the same way: from 0 up, never back.
    testsupport::processEvents();
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(std::adjacent_find(published.begin(), published.end(), std::greater_equal<>()), published.end());
    expectOneHistoryRow(stack, outcome.value->result.text, recording);
    QFile::remove(recording);
}

TEST(LocalTranscriptionTest, RealSpeechBecomesItsWordsInTheHistory)
{
    const QString recorded = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
    // The test fails rather than skips when the pocketsphinx test data is not installed.
    ASSERT_TRUE(QFileInfo::exists(recorded)) << "pocketsphinx-testdata is missing";
    LocalTranscriptionStack stack([] { return std::make_unique<PocketsphinxSpeechRecognizer>(); });
    QDir().mkpath(stack.fixture.modelsFolder());
    // The installed model folder is a symlink to pocketsphinx's own model folder, so selecting the
    // catalogue's first entry loads the real recogniser.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(PocketsphinxSpeechRecognizer::defaultModelFolder), stack.fixture.installedModelFolder()));
    stack.manager->selectModel(stack.parakeet());
    ASSERT_TRUE(waitUntil([&] { return stack.fixture.parakeet.isLoaded(); }, 30000));

    const QString recording = recordingFrom(recorded, true);
    const auto outcome = awaitTask(dictate(*stack.fixture.whisper, stack.coordinator, recording), 60000);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->text, QStringLiteral("go forward ten meters"));
    // Four words give four segments, and the first ends before the last begins.
    ASSERT_EQ(outcome.value->segments.size(), 4);
    EXPECT_LT(outcome.value->segments.first().endTime, outcome.value->segments.last().startTime);
    expectOneHistoryRow(stack, QStringLiteral("go forward ten meters"), recording);
    QFile::remove(recording);
}

TEST(LocalTranscriptionTest, SavedEntriesRecordTheirOriginAndAFailedSaveCountsNothing)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    // Origin true records Remote API with a remote source. Origin false, with no current model,
    // records Unknown and local. Both rows get the language en.
    ASSERT_FALSE(awaitTask(stack.coordinator.saveTranscription(QStringLiteral("typed elsewhere"), std::nullopt, true, 2.0)).error);
    ASSERT_FALSE(awaitTask(stack.coordinator.saveTranscription(QStringLiteral("spoken here"), std::nullopt, false, 0)).error);
    QList<LocalTranscription> rows = stack.fixture.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 2);
    // Sorting by text makes the checks independent of load order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.text < b.text; });
    EXPECT_EQ(rows.at(0).modelUsed, QStringLiteral("Unknown"));
    EXPECT_EQ(rows.at(0).source, TranscriptionSource::local);
    EXPECT_EQ(rows.at(1).modelUsed, QStringLiteral("Remote API"));
    EXPECT_EQ(rows.at(1).source, TranscriptionSource::remote);
    for (const LocalTranscription& row : rows)
        EXPECT_EQ(row.language, QStringLiteral("en"));
    EXPECT_EQ(stack.fixture.env.scalar("SELECT transcriptions_count FROM activity_stats WHERE id = 1"), 2);

    // With the table gone the next save fails with DatabaseError, and the counter stays at two.
    ASSERT_TRUE(stack.fixture.env.execute(QStringLiteral("DROP TABLE local_transcriptions")));
    const auto failed = awaitTask(stack.coordinator.saveTranscription(QStringLiteral("lost"), std::nullopt, false, 1.0));
    EXPECT_TRUE(failed.errorAs<DatabaseError>());
    EXPECT_EQ(stack.fixture.env.scalar("SELECT transcriptions_count FROM activity_stats WHERE id = 1"), 2);
}

TEST(LocalTranscriptionTest, TheCurrentModelIsTheOnlyDefaultRow)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    // A second row already marked default. Setting the current model leaves only the chosen row
    // marked, even though the record passed in says not default.
    WhisperModel other = parakeetModel();
    other.id = UuidText::make();
    other.isDefault = true;
    stack.fixture.store.saveModel(other);
    WhisperModel chosen = parakeetModel();
    chosen.isDefault = false;
    ASSERT_FALSE(awaitTask(stack.coordinator.setCurrentLocalModel(chosen)).error);
    int defaults = 0;
    for (const WhisperModel& row : stack.fixture.store.loadModels()) {
        if (row.isDefault) {
            ++defaults;
            EXPECT_EQ(row.id, chosen.id);
        }
    }
    EXPECT_EQ(defaults, 1);
    ASSERT_TRUE(stack.coordinator.currentLocalModel());
    EXPECT_TRUE(stack.coordinator.currentLocalModel()->isDefault);
}

TEST(LocalTranscriptionTest, AModelRowTheStoreRefusesIsLoggedWithSQLitesWordsAndTheChoiceStands)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    WhisperModel other = parakeetModel();
    other.id = UuidText::make();
    other.name = QStringLiteral("Other model");
    other.isDefault = true;
    stack.fixture.store.saveModel(other);
    // The trigger aborts any insert of the other row, so clearing its default mark fails. The
    // choice still takes effect, and the log names the row, the store's message and, separately,
    // the failing statement, which shows rows are written with INSERT OR REPLACE.
    ASSERT_TRUE(stack.fixture.env.execute(QStringLiteral("CREATE TRIGGER keep BEFORE INSERT ON local_whisper_models WHEN NEW.name = "
                                                         "'Other model' BEGIN SELECT RAISE(ABORT, 'kept by the test'); END")));

    testsupport::LogCapture log;
    WhisperModel chosen = parakeetModel();
    ASSERT_FALSE(awaitTask(stack.coordinator.setCurrentLocalModel(chosen)).error);
    ASSERT_TRUE(stack.coordinator.currentLocalModel());
    EXPECT_EQ(stack.coordinator.currentLocalModel()->id, chosen.id);
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed to clear the default mark of Other model: Failed to insert data: kept by the test")))
        << lines.toStdString();
    // The statement that failed is named next to SQLite's message.
    EXPECT_TRUE(lines.contains(QStringLiteral("Statement failed: kept by the test in INSERT OR REPLACE INTO local_whisper_models")))
        << lines.toStdString();
}

TEST(LocalTranscriptionTest, ReadinessFollowsLocalModeAndTheChoice)
{
    // Readiness needs local mode on and a local model chosen, in the manager or on the recogniser
    // front. Choosing a cloud model turns local mode off, and turning it back on does not make a
    // cloud choice ready.
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); }, {UnifiedModelRegistry::models().first(), cloudModel()});
    stack.fixture.installTinyModel();
    EXPECT_FALSE(stack.coordinator.isLocalTranscriptionReady()); // local mode off

    stack.coordinator.setLocalModeEnabled(true);
    EXPECT_FALSE(stack.coordinator.isLocalTranscriptionReady()); // nothing selected anywhere
    stack.fixture.whisper->selectModel(parakeetModel());
    testsupport::processEvents();
    EXPECT_TRUE(stack.coordinator.isLocalTranscriptionReady()); // the recogniser front's choice

    stack.verifyOpenAI();
    stack.manager->selectModel(cloudModel());
    EXPECT_FALSE(stack.coordinator.isLocalModeEnabled());
    stack.coordinator.setLocalModeEnabled(true);
    EXPECT_FALSE(stack.coordinator.isLocalTranscriptionReady()); // a cloud model is chosen

    // showView posts one navigation notification carrying the view's display text.
    // viewFromRawValue returns nothing for the lower-case word settings.
    stack.coordinator.showView(LocalTranscriptionCoordinator::LocalTranscriptionView::settings);
    const QList<Posted> navigate = stack.fixture.postedNamed(QStringLiteral("navigateToLocalTranscription"));
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate.first().userInfo.value(QStringLiteral("view")).toString(), QStringLiteral("Local Settings"));
    EXPECT_FALSE(LocalTranscriptionCoordinator::viewFromRawValue(QStringLiteral("settings")));
}

TEST(LocalTranscriptionTest, SetupCompletesOnceAModelRowIsDownloaded)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    EXPECT_FALSE(stack.coordinator.hasCompletedLocalSetup());
    WhisperModel row = parakeetModel();
    row.isDownloaded = true;
    stack.fixture.store.saveModel(row);
    // A second coordinator, built after a downloaded row is saved, reports setup complete and
    // stores the flag in the defaults.
    LocalTranscriptionCoordinator next(stack.fixture.store, stack.fixture.history, stack.fixture.storage, *stack.fixture.whisper,
                                       stack.fixture.activity, stack.fixture.env.defaults, stack.fixture.env.notifications, {});
    testsupport::processEvents();
    EXPECT_TRUE(next.hasCompletedLocalSetup());
    EXPECT_TRUE(stack.fixture.env.defaults.boolValue(QStringLiteral("LocalTranscriptionSetupCompleted")));
}

TEST(UnifiedModelManagerTest, RefusalsLeaveTheChoiceAndTheirMessage)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); }, {UnifiedModelRegistry::models().first(), cloudModel()});
    UnifiedModelManager& manager = *stack.manager;
    // With nothing downloaded the manager selects nothing. Each refused selection keeps the
    // previous choice and sets a message, and the verified flag counts for nothing without a
    // stored key. After verification the cloud choice succeeds, turns local transcription off and
    // posts one change notification, while the earlier message stays.
    EXPECT_FALSE(manager.selectedModel()); // nothing downloaded: no fall-back

    manager.selectModel(stack.parakeet());
    EXPECT_EQ(manager.modelSelectionError(), QStringLiteral("Please download this model before selecting it"));
    manager.selectModel(cloudModel());
    EXPECT_EQ(manager.modelSelectionError(), QStringLiteral("API Key required for Cloud Speech. Please configure in Settings > Providers."));
    stack.fixture.env.defaults.setBool(QStringLiteral("quillvoice_provider_verified_openai"), true);
    EXPECT_FALSE(manager.isProviderVerified(QStringLiteral("openai"))); // flag without a key
    EXPECT_FALSE(manager.selectedModel());
    EXPECT_FALSE(manager.previousLocalModel());

    stack.verifyOpenAI();
    manager.selectModel(cloudModel());
    EXPECT_EQ(manager.selectedModel(), cloudModel());
    EXPECT_FALSE(stack.fixture.env.defaults.boolValue(QStringLiteral("LocalTranscriptionEnabled")));
    EXPECT_TRUE(manager.modelSelectionError()); // a later success keeps the refusal text
    EXPECT_EQ(stack.fixture.postedNamed(QStringLiteral("transcriptionModelChanged")).size(), 1);
}

namespace {

// A key-ring that can be made to fail each read as locked, or to hold each read as an unlock
// prompt nobody answers would (for at most 30 s, or until told to stop waiting). It counts the
// reads made on the main thread.
class LockableKeyring : public InMemorySecretStore {
public:
    std::optional<QString> read(const QString& account, bool synchronizable, QString* error) override
    {
        {
            std::unique_lock lock(m_mutex);
            // The main-thread count is taken before any waiting, so a read that then blocks still
            // counts. Holding is checked before locked, and both paths report the keyring locked
            // and return nothing.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++mainThreadReads;
            if (holding) {
                ++waiting;
                // Waits until stopWaiting sets the flag or 30 s pass. The flag is never reset, so
                // held reads after a stop return at once.
                m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_stopped; });
                --waiting;
                if (m_stopped)
                    ++stoppedWhileWaiting;
                *error = QStringLiteral("the keyring is locked");
                return std::nullopt;
            }
            if (locked) {
                *error = QStringLiteral("the keyring is locked");
                return std::nullopt;
            }
        }
        // The base read runs outside this class's mutex.
        return InMemorySecretStore::read(account, synchronizable, error);
    }
    void stopWaiting() override
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    // Atomic because reads run on the manager's worker while the test thread sets and reads these.
    std::atomic<bool> locked = false;
    std::atomic<bool> holding = false;
    std::atomic<int> mainThreadReads = 0;
    std::atomic<int> waiting = 0;
    std::atomic<int> stoppedWhileWaiting = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex and the condition variable, unlike the public atomics.
    bool m_stopped = false;
};

} // namespace

TEST(UnifiedModelManagerTest, TheVerifiedCheckNeverWaitsForTheKeyring)
{
    auto* keyring = new LockableKeyring;
    // The stack takes ownership through the unique_ptr; the raw pointer stays usable while the
    // stack lives.
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); }, {UnifiedModelRegistry::models().first(), cloudModel()},
                                  std::unique_ptr<SecretStore>(keyring));
    UnifiedModelManager& manager = *stack.manager;
    stack.verifyOpenAI();
    keyring->mainThreadReads = 0; // the test's own save of the key

    // A locked key-ring: the checks answer from the last read, and the choice works.
    keyring->locked = true;
    stack.announce(QStringLiteral("saved"));
    QSignalSpy reads(&manager, &UnifiedModelManager::providerKeyRead);
    // The announcement starts a worker read that fails as locked, and providerKeyRead marks its
    // end. The provider stays verified from the last successful read.
    ASSERT_TRUE(reads.wait(5000));
    EXPECT_TRUE(manager.isProviderVerified(QStringLiteral("openai")));
    manager.selectModel(cloudModel());
    EXPECT_EQ(manager.selectedModel(), cloudModel());

    // An unlock prompt left open: the read waits on the worker, the checks still answer.
    keyring->locked = false;
    keyring->holding = true;
    manager.isProviderVerified(QStringLiteral("openai"));
    // After this check a worker read sits parked in the held keyring; waiting reaching one shows
    // that it is blocked.
    ASSERT_TRUE(waitUntil([&] { return keyring->waiting == 1; }));
    EXPECT_TRUE(manager.isProviderVerified(QStringLiteral("openai")));
    manager.selectModel(stack.parakeet());
    manager.selectModel(cloudModel());
    EXPECT_EQ(manager.selectedModel(), cloudModel());
    // No read happened on the main thread, so none of these checks waited on the prompt.
    EXPECT_EQ(keyring->mainThreadReads, 0);

    // Closing: the key-ring stops waiting, and the manager goes without waiting for the prompt.
    stack.keychain.stopWaiting();
    stack.manager.reset();
    // stopWaiting releases the parked read before the manager is destroyed, so reset returns
    // without the 30 s wait, and the read records that it was stopped.
    EXPECT_EQ(keyring->stoppedWhileWaiting, 1);
    EXPECT_EQ(keyring->mainThreadReads, 0);
}

TEST(UnifiedModelManagerTest, ChoicesAreRestoredAndFallBackToADownloadedLocalModel)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); }, {UnifiedModelRegistry::models().first(), cloudModel()});
    stack.fixture.installTinyModel();
    stack.verifyOpenAI();
    stack.manager->selectModel(stack.parakeet());
    // Choosing the cloud model after the local one makes the local one the previous local model.
    // The event pass lets both choices be stored.
    stack.manager->selectModel(cloudModel());
    testsupport::processEvents();

    // The next start restores the cloud choice and the previous local one.
    stack.startManager({UnifiedModelRegistry::models().first(), cloudModel()});
    EXPECT_EQ(stack.manager->selectedModel(), cloudModel());
    EXPECT_EQ(stack.manager->previousLocalModel(), stack.parakeet());

    // The key goes away: the manager switches to the previous local model.
    stack.keychain.saveVault({});
    stack.announce(QStringLiteral("deleted"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return stack.manager->selectedModel() == stack.parakeet(); }));
    EXPECT_TRUE(stack.coordinator.isLocalModeEnabled());

    // A stored id the catalogue no longer has is found by the stored record's model id.
    UnifiedModel renamed = stack.parakeet();
    renamed.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000E1"));
    // The stored selection has an id the catalogue lacks, so the manager matches the modelId
    // inside the stored JSON record.
    stack.fixture.store.saveSelectedModel(UuidText::upper(renamed.id), QStringLiteral("local"), renamed.toJsonBytes());
    stack.startManager();
    EXPECT_EQ(stack.manager->selectedModel(), stack.parakeet());

    // A cleared selection falls back to the downloaded default at the next start.
    stack.manager->selectModel(std::nullopt);
    testsupport::processEvents();
    stack.startManager();
    EXPECT_EQ(stack.manager->selectedModel(), stack.parakeet());

    // A finished download refills the list without choosing.
    stack.manager->selectModel(std::nullopt);
    // The notification carries the model's upper-case id. The manager reloads its list and
    // finishes loading without choosing a model.
    stack.fixture.env.notifications.post(QStringLiteral("modelDownloadCompleted"), UuidText::upper(stack.parakeet().id));
    testsupport::processEvents();
    testsupport::processEvents();
    EXPECT_FALSE(stack.manager->isLoadingModels());
    EXPECT_FALSE(stack.manager->selectedModel());
}

TEST(UnifiedModelManagerTest, TheCatalogueEntryAsALocalModelRecord)
{
    LocalTranscriptionStack stack([] { return std::make_unique<ParakeetRecognizer>(1); });
    // Maps a local catalogue entry to the model record the store keeps, with size and performance
    // figures taken from the catalogue. A cloud model has no such record.
    const std::optional<WhisperModel> record = stack.manager->whisperModel(stack.parakeet());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileName, QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    EXPECT_EQ(record->size, 2'493'747'421);
    EXPECT_EQ(record->language, QStringLiteral("multilingual"));
    EXPECT_EQ(record->modelType, WhisperModelType::base);
    EXPECT_DOUBLE_EQ(record->performance.speed, 2.375);
    EXPECT_DOUBLE_EQ(record->performance.accuracy, 0.85);
    EXPECT_EQ(record->performance.memoryUsage, 2'700'000'000);
    EXPECT_TRUE(record->performance.supportsCoreML);
    EXPECT_TRUE(record->isDefault);
    EXPECT_TRUE(record->isMultilingual);
    EXPECT_EQ(record->supportedLanguages, QStringList{QStringLiteral("all")});
    EXPECT_FALSE(record->isDownloaded);
    EXPECT_FALSE(stack.manager->whisperModel(cloudModel()));
}

TEST(ModelBundleManagerTest, ShippedModelsAreCopiedOnceAndNeverOverwritten)
{
    testsupport::TempFolder folder;
    NotificationCenter notifications;
    int announced = 0;
    notifications.addObserver(QStringLiteral("modelBecameAvailable"), nullptr, [&](const Notification& n) {
        ++announced;
        EXPECT_EQ(n.userInfo.value(QStringLiteral("source")).toString(), QStringLiteral("bundled"));
    });
    const QString resources = folder.filePath(QStringLiteral("resources"));
    const QString models = folder.filePath(QStringLiteral("data/models"));
    QDir().mkpath(resources);
    // The first model is shipped as its file name plus .bin and lands under its bare file name.
    // The second is shipped under its own name, which already ends in .bin. The third has nothing
    // shipped and is skipped.
    WhisperModel withBin = parakeetModel();
    withBin.fileName = QStringLiteral("small.bin");
    WhisperModel missing = parakeetModel();
    missing.fileName = QStringLiteral("absent");
    for (const QString& name : {QStringLiteral("parakeet-tdt-0.6b-v3-coreml.bin"), QStringLiteral("small.bin")}) {
        QFile file(QDir(resources).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    ModelBundleManager bundles(models, resources, notifications, {parakeetModel(), withBin, missing});
    ASSERT_FALSE(awaitTask(bundles.copyBundledModelsIfNeeded()).error);
    // One announcement per copied model, each tagged with the bundled source.
    EXPECT_EQ(announced, 2);
    QFile copied(QDir(models).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("parakeet-tdt-0.6b-v3-coreml.bin"));
    EXPECT_TRUE(QFileInfo::exists(QDir(models).filePath(QStringLiteral("small.bin"))));
    // Exactly two entries, hidden ones included, so nothing else was written into the models
    // folder.
    EXPECT_EQ(QDir(models).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    QFile changed(QDir(models).filePath(QStringLiteral("small.bin")));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("user's own");
    changed.close();
    // A second run finds both copies present. It announces nothing and leaves the user's edited
    // file as it is.
    ASSERT_FALSE(awaitTask(bundles.copyBundledModelsIfNeeded()).error);
    EXPECT_EQ(announced, 2);
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), QByteArray("user's own"));
}

TEST(LocalTranscriptionInitializerTest, NamesADefaultModelWhileNoneIsDownloaded)
{
    RecognitionFixture fixture([] { return std::make_unique<ParakeetRecognizer>(1); });
    // Given a zero interval, unlike the catalog in the next test.
    WhisperModelCatalog catalog(fixture.store, fixture.env.folder.filePath(QStringLiteral("resources")), std::chrono::milliseconds(0));
    ModelBundleManager bundles(fixture.modelsFolder(), fixture.env.folder.filePath(QStringLiteral("resources")), fixture.env.notifications,
                               WhisperModelCatalog::defaultModels());
    LocalTranscriptionInitializer initializer(fixture.store, catalog, bundles);
    // With nothing downloaded, start-up writes one row that is default and not downloaded.
    ASSERT_FALSE(awaitTask(initializer.initialize()).error);
    QList<WhisperModel> rows = fixture.store.loadModels();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().isDefault);
    EXPECT_FALSE(rows.first().isDownloaded);

    // With a downloaded row nothing is written.
    WhisperModel downloaded = rows.first();
    downloaded.isDownloaded = true;
    downloaded.isDefault = false;
    fixture.store.saveModel(downloaded);
    // A downloaded row exists, even though it is not default, so ensureDefaultModel marks nothing.
    ASSERT_FALSE(awaitTask(initializer.ensureDefaultModel()).error);
    EXPECT_FALSE(fixture.store.loadModels().first().isDefault);

    // A failed reconciliation ends the start-up before the default row.
    ASSERT_TRUE(fixture.env.execute(QStringLiteral("DELETE FROM local_whisper_models")));
    ASSERT_TRUE(fixture.env.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON local_whisper_models BEGIN SELECT RAISE(ABORT, 'no'); END")));
    // The refused insert does not surface: initialize still returns without error.
    ASSERT_FALSE(awaitTask(initializer.initialize()).error);
    // The trigger is dropped before reading, so only the earlier run's effect shows.
    ASSERT_TRUE(fixture.env.execute(QStringLiteral("DROP TRIGGER refuse")));
    EXPECT_TRUE(fixture.store.loadModels().isEmpty());
}

// The application may be closed, as tests close it, while the catalog is still being brought in
// line on a worker: the start-up stops there instead of going on through the initializer left
// behind.
TEST(LocalTranscriptionInitializerTest, StopsWhenTheInitializerIsGoneBeforeTheCatalogAnswers)
{
    RecognitionFixture fixture([] { return std::make_unique<ParakeetRecognizer>(1); });
    WhisperModelCatalog catalog(fixture.store, fixture.env.folder.filePath(QStringLiteral("resources")));
    ModelBundleManager bundles(fixture.modelsFolder(), fixture.env.folder.filePath(QStringLiteral("resources")), fixture.env.notifications,
                               WhisperModelCatalog::defaultModels());
    auto initializer = std::make_unique<LocalTranscriptionInitializer>(fixture.store, catalog, bundles);
    // startTask starts the coroutine without waiting for it, so the initializer can be destroyed
    // while the catalog is still working.
    const auto outcome = testsupport::startTask(initializer->initialize());
    initializer.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_FALSE(outcome->error);
}

} // namespace
