/*
 * Drives ModelDownloader end to end against a local ModelFileServer. Each test registers responses
 * for request paths with server.serve, starts a download, and waits until the model leaves
 * activeDownloads. It then checks the resulting DownloadState, what the models folder holds and
 * the notifications the fixture recorded. zipBytes builds archives on the fly with libzip.
 * Checkpoints go either through TinyModelImporter, which copies a prebuilt tiny model folder, or
 * through the real NemoCheckpointImporter. Each test begins with a downloader whose catalogue
 * holds an archive model served at /primary/model.zip and a checkpoint model served at
 * /nvidia/parakeet.nemo.
 */
#include "ModelFileServer.h"
#include "RecognitionFixture.h"

#include "platform/AppEnvironment.h"
#include "platform/NetworkAccess.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/CheckpointImporter.h"
#include "recognition/ModelDownloader.h"
#include "recognition/ModelFileInstaller.h"
#include "recognition/NemoCheckpointImporter.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QNetworkAccessManager>

#include <zip.h>

#include <sys/stat.h>

using namespace recognitiontest;
using testsupport::awaitTask;
using testsupport::waitUntil;

namespace {

// One archive entry. A name ending in '/' becomes a directory entry and its content is ignored.
// symbolicLink marks a file entry whose content is stored as the link target.
struct ZipEntry {
    QString name;
    QByteArray content;
    bool symbolicLink = false;
};

// Builds a real zip file in folder, reads its bytes back and deletes it, so callers get only the
// bytes. Entries are added in list order with UTF-8 names stored exactly as given, which lets
// tests produce names such as ../escape.txt or absolute paths.
QByteArray zipBytes(const QString& folder, const QList<ZipEntry>& entries)
{
    // The UUID keeps archives built in the same folder from colliding, and ZIP_TRUNCATE empties
    // any file already at the path.
    const QString path = QDir(folder).filePath(QStringLiteral("build-%1.zip").arg(UuidText::makeUpper()));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (name.endsWith('/')) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The +1 keeps the allocation non-zero for empty content; only content.size() bytes are
        // handed to libzip.
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(entry.content.size()) + 1));
        memcpy(copy, entry.content.constData(), static_cast<size_t>(entry.content.size()));
        // The final argument 1 hands ownership of copy to libzip, which frees it along with the
        // source, so the loop never frees it itself.
        zip_source_t* source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(entry.content.size()), 1);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        // Marking the entry as made on Unix and putting S_IFLNK with mode 0777 into the upper 16
        // bits of the external attributes is how zip records a Unix symbolic link; the entry's
        // content then reads as the link target.
        if (entry.symbolicLink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // libzip writes the archive only when it is closed, so the file is read after this call.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // Removing the file leaves no build-*.zip behind in the caller's folder.
    file.remove();
    return bytes;
}

// Stands in for the checkpoint importer: writes the tiny model folder and reports progress.
class TinyModelImporter final : public CheckpointImporter {
public:
    // Records the checkpoint path and whether the file existed when the import began, then copies
    // the tiny-model fixture into destinationFolder. It reports 0.5 before the copy and 1.0 after
    // it, throws std::runtime_error if the copy fails, and ignores the cancel flag.
    void importCheckpoint(const QString& checkpointPath, const QString& destinationFolder, const std::function<void(double)>& progress,
                          const std::atomic<bool>&) override
    {
        importedFrom = checkpointPath;
        checkpointExisted = QFileInfo::exists(checkpointPath);
        progress(0.5);
        if (!copyFolder(speechFixture(QStringLiteral("tiny-model")), destinationFolder))
            throw std::runtime_error("copy failed");
        progress(1.0);
    }
    // Read afterwards by the checkpoint test, which checks that the downloaded file was present
    // during import and gone once it finished.
    QString importedFrom;
    bool checkpointExisted = false;
};

// Members are built in declaration order. server comes first so primary can hold its URL, then
// fixture, whose catalogue holds the primary archive model and nemoModel, then importer.
// downloader is made in the constructor body because it needs all of them.
class ModelDownloaderTest : public ::testing::Test {
protected:
    ModelDownloaderTest()
        : primary(server.url(QStringLiteral("/primary/model.zip")).toString())
        , fixture([] { return std::make_unique<ParakeetRecognizer>(1); }, {parakeetModel(primary), nemoModel()})
    {
        // modelHost is the local server root; the retry test expects its second request at
        // /models/<fileName>.zip on this same server.
        ModelDownloader::Configuration configuration;
        configuration.modelsDirectory = fixture.modelsFolder();
        configuration.resourcesFolder = fixture.env.folder.filePath(QStringLiteral("resources"));
        configuration.modelHost = server.url(QStringLiteral("/"));
        downloader = std::make_unique<ModelDownloader>(*fixture.whisper, fixture.env.notifications, importer, configuration,
                                                       &NetworkAccess::createManager);
    }

    // Derives a second catalogue entry from the parakeet model: a .nemo URL on the local server,
    // its own fixed id and the folder name imported-model, so it installs beside the archive
    // model.
    WhisperModel nemoModel() const
    {
        WhisperModel model = parakeetModel(server.url(QStringLiteral("/nvidia/parakeet.nemo")).toString());
        model.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000AA"));
        model.fileName = QStringLiteral("imported-model");
        return model;
    }
    // The address expected after a 404 at the primary URL, built from the catalogue model's
    // fileName, e.g. /models/<fileName>.zip.
    QString retryPath() const { return QStringLiteral("/models/") + parakeetModel().fileName + QStringLiteral(".zip"); }
    // States, progress maps and notifications carry ids as upper-case UUID text, so comparisons
    // use the same form.
    QString modelId() const { return UuidText::upper(parakeetModel().id); }
    QString destination() const { return fixture.installedModelFolder(); }

    // Downloads the model and waits for its final state; `replace` downloads even over an
    // installed model.
    DownloadState download(const WhisperModel& model, bool replace = false)
    {
        // startDownload(model, true) is the path that replaces an installed model. downloadModel
        // instead settles at once for a model whose folder already exists, as
        // InstalledOrRunningModelsStartNothing shows.
        if (replace)
            downloader->startDownload(model, true);
        else
            downloader->downloadModel(model);
        const QString id = UuidText::upper(model.id);
        // Waits, up to the 20000 limit, for the id to leave activeDownloads. processEvents then
        // delivers whatever the finish queued before the state is read. A model with no recorded
        // state yields a default DownloadState.
        waitUntil([&] { return !downloader->activeDownloads().contains(id); }, 20000);
        testsupport::processEvents();
        return downloader->downloadState(id).value_or(DownloadState{});
    }
    DownloadState download(bool replace = false) { return download(parakeetModel(primary), replace); }

    // Whatever the models folder holds besides the model itself (partial files, staging folders).
    QStringList leftovers() const
    {
        // Hidden entries are included so that dot-named partial files and staging folders are
        // counted. After both model folder names are removed, an empty list means nothing else was
        // left behind.
        QStringList names = QDir(fixture.modelsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(parakeetModel().fileName);
        names.removeAll(nemoModel().fileName);
        return names;
    }

    ModelFileServer server;
    QString primary;
    RecognitionFixture fixture;
    TinyModelImporter importer;
    std::unique_ptr<ModelDownloader> downloader;
};

// An archive whose only top-level entry is the folder top/ is unwrapped: its files land directly
// in the model folder with subfolders kept. Progress ends at exactly 1.0, both in the last
// notification and in the whisper's progress map.
TEST_F(ModelDownloaderTest, ArchiveWithOneFolderBecomesTheModelFolder)
{
    server.serve(QStringLiteral("/primary/model.zip"),
                 {{200, zipBytes(fixture.env.folder.path(), {{QStringLiteral("top/"), {}},
                                                             {QStringLiteral("top/config.json"), "{}"},
                                                             {QStringLiteral("top/sub/weights.bin"), QByteArray(100'000, 'w')}})}});
    const DownloadState state = download();
    EXPECT_EQ(state.kind, DownloadState::Kind::completed);
    EXPECT_TRUE(QFileInfo(QDir(destination()).filePath(QStringLiteral("config.json"))).isFile());
    EXPECT_EQ(QFileInfo(QDir(destination()).filePath(QStringLiteral("sub/weights.bin"))).size(), 100'000);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    const QList<Posted> completed = fixture.postedNamed(QStringLiteral("modelDownloadCompleted"));
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().object.toString(), modelId());
    const QList<Posted> progress = fixture.postedNamed(QStringLiteral("modelDownloadProgress"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last().userInfo.value(QStringLiteral("progress")).toDouble(), 1.0);
    EXPECT_EQ(fixture.whisper->downloadProgress().value(modelId()), 1.0);
    EXPECT_TRUE(fixture.whisper->isModelDownloaded(modelId()));
}

// Several top-level entries are installed as they are, and the dot-named one is dropped. The
// response is served with its third field false, and every progress fraction must still stay
// within 0 to 1.
TEST_F(ModelDownloaderTest, SeveralEntriesGoSideBySideWithoutHiddenOnesAndLengthMayBeUnknown)
{
    server.serve(QStringLiteral("/primary/model.zip"),
                 {{200,
                   zipBytes(fixture.env.folder.path(), {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b/c.txt"), "c"}, {QStringLiteral(".hidden"), "h"}}),
                   false}});
    EXPECT_EQ(download().kind, DownloadState::Kind::completed);
    QStringList files;
    for (QDirIterator it(destination(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files.append(QDir(destination()).relativeFilePath(it.next()));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b/c.txt")}));
    for (const Posted& p : fixture.postedNamed(QStringLiteral("modelDownloadProgress"))) {
        const double fraction = p.userInfo.value(QStringLiteral("progress")).toDouble();
        EXPECT_TRUE(fraction >= 0.0 && fraction <= 1.0) << fraction;
    }
}

TEST_F(ModelDownloaderTest, BrokenOrHostileArchivesFailAndLeaveNoModel)
{
    const QString folder = fixture.env.folder.path();
    // Each case pairs a body with a fragment the failure description must contain. Bodies that are
    // not archives fail in unzip; valid archives with an entry outside the folder or with a
    // symbolic link are refused by name.
    const struct {
        const char* name;
        QByteArray body;
        const char* description;
    } cases[] = {
        {"corrupt", QByteArrayLiteral("PK\x03\x04 this is not really a zip archive"), "Unzip failed with status"},
        {"html page", QByteArray("<html>gateway</html>"), "Unzip failed with status"},
        {"escaping entry", zipBytes(folder, {{QStringLiteral("../escape.txt"), "x"}}), "outside its folder"},
        {"absolute entry", zipBytes(folder, {{QStringLiteral("/tmp/absolute.txt"), "x"}}), "outside its folder"},
        {"symbolic link", zipBytes(folder, {{QStringLiteral("link"), "/etc/passwd", true}}), "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing posted notifications keeps the counts below per case. download(true) goes
        // through the replace path each time.
        QDir().mkpath(destination()); // an earlier installation
        fixture.posted.clear();
        server.serve(QStringLiteral("/primary/model.zip"), {{200, c.body}});
        const DownloadState state = download(true);
        EXPECT_EQ(state.kind, DownloadState::Kind::failed);
        ASSERT_TRUE(state.error);
        EXPECT_TRUE(state.error->description().contains(QLatin1String(c.description))) << state.error->description().toStdString();
        // After a failed replace, the earlier installation must be gone, not restored.
        EXPECT_FALSE(QFileInfo::exists(destination()));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        // The escaping entry must not have been written into the environment folder either.
        EXPECT_FALSE(QFileInfo::exists(fixture.env.folder.filePath(QStringLiteral("escape.txt"))));
        const QList<Posted> failed = fixture.postedNamed(QStringLiteral("modelDownloadFailed"));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.first().userInfo.value(QStringLiteral("modelId")).toString(), modelId());
        EXPECT_TRUE(fixture.postedNamed(QStringLiteral("modelDownloadCompleted")).isEmpty());
    }
    // Checked once after the loop, since the absolute entry names a fixed path outside every test
    // folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute.txt")));
}

// A 404 at the primary URL leads to exactly one more request, at retryPath. The two
// modelDownloadStarted notifications label their sources primary and then fallback, and no failure
// is posted because the retry succeeds.
TEST_F(ModelDownloaderTest, NotFoundIsRetriedOnceAtTheRetryAddress)
{
    const QByteArray archive = zipBytes(fixture.env.folder.path(), {{QStringLiteral("model/config.json"), "{}"}});
    server.serve(QStringLiteral("/primary/model.zip"), {{404, "missing"}});
    server.serve(retryPath(), {{200, archive}});
    EXPECT_EQ(download().kind, DownloadState::Kind::completed);
    EXPECT_EQ(server.requestedPaths(), (QStringList{QStringLiteral("/primary/model.zip"), retryPath()}));
    const QList<Posted> started = fixture.postedNamed(QStringLiteral("modelDownloadStarted"));
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(0).userInfo.value(QStringLiteral("source")).toString(), QStringLiteral("primary"));
    EXPECT_EQ(started.at(1).userInfo.value(QStringLiteral("source")).toString(), QStringLiteral("fallback"));
    EXPECT_EQ(started.at(1).userInfo.value(QStringLiteral("sourceName")).toString(), QStringLiteral("Quillvoice CDN Retry"));
    EXPECT_TRUE(fixture.postedNamed(QStringLiteral("modelDownloadFailed")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(destination()).filePath(QStringLiteral("config.json"))));
}

// When both addresses answer 404, the error keeps the HTTP status 404 as its code. One failure is
// posted for the two attempts, and nothing stays active or on disk, so a later request for the
// same model starts afresh at the primary URL.
TEST_F(ModelDownloaderTest, NotFoundTwiceFailsOnceAndCleansUp)
{
    server.serve(QStringLiteral("/primary/model.zip"), {{404, "missing"}});
    server.serve(retryPath(), {{404, "missing"}});
    const DownloadState state = download();
    EXPECT_EQ(state.kind, DownloadState::Kind::failed);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->code(), 404);
    const QList<Posted> failed = fixture.postedNamed(QStringLiteral("modelDownloadFailed"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().userInfo.value(QStringLiteral("modelId")).toString(), modelId());
    EXPECT_TRUE(downloader->activeDownloads().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(destination()));

    // A later request starts again.
    server.serve(QStringLiteral("/primary/model.zip"), {{200, zipBytes(fixture.env.folder.path(), {{QStringLiteral("m/x"), "x"}})}});
    EXPECT_EQ(download().kind, DownloadState::Kind::completed);
}

TEST_F(ModelDownloaderTest, RequestsThatCannotStartFailWithANotification)
{
    // Each of the three requests here is refused before any network access: a URL that does not
    // parse fails with code -1, an impossible size fails the disk check, and demo mode fails as
    // well.
    WhisperModel invalid = parakeetModel(QStringLiteral("not a url"));
    DownloadState state = download(invalid);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->description(), QStringLiteral("Invalid download URL: not a url"));
    EXPECT_EQ(state.error->code(), -1);

    WhisperModel huge = parakeetModel(primary);
    // 1 << 60 is 1,152,921,504,606,846,976 bytes, about one exbibyte, far beyond any free space.
    huge.size = qint64(1) << 60;
    state = download(huge);
    ASSERT_TRUE(state.error);
    EXPECT_TRUE(state.error->description().startsWith(QLatin1String("Not enough free disk space"))) << state.error->description().toStdString();

    AppEnvironment::setDemoModeOverride(true);
    state = download();
    // The override is reset right away so the rest of the test runs in the normal mode.
    AppEnvironment::setDemoModeOverride(std::nullopt);
    EXPECT_EQ(state.kind, DownloadState::Kind::failed);

    // One failure per refused request, and the server log stays empty.
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("modelDownloadFailed")).size(), 3);
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelDownloaderTest, WhatAnInterruptedRunLeftIsRemovedAtTheNextStart)
{
    const QDir models(fixture.modelsFolder());
    // The siblings named with download and staging are what the downloader removes;
    // .notes.download only looks similar and must survive.
    const QString partial = ModelFileInstaller::hiddenSibling(destination(), QStringLiteral("download"));
    const QString staging = ModelFileInstaller::hiddenSibling(destination(), QStringLiteral("staging"));
    const QString usersOwn = models.filePath(QStringLiteral(".notes.download"));
    for (const QString& file : {partial, usersOwn}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(QDir(staging).filePath(QStringLiteral("model"))));
    // The old downloader is destroyed first, then a new one is built with only modelsDirectory
    // set. The checks run right after construction, so the cleanup happens there and needs no
    // server.
    downloader.reset();
    ModelDownloader::Configuration configuration;
    configuration.modelsDirectory = fixture.modelsFolder();
    downloader = std::make_unique<ModelDownloader>(*fixture.whisper, fixture.env.notifications, importer, configuration,
                                                   &NetworkAccess::createManager);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo::exists(usersOwn));
}

TEST_F(ModelDownloaderTest, ADownloadInFlightEndsWithTheDownloaderAndLeavesNothing)
{
    // 64 << 20 is 67,108,864 bytes, so the transfer is still running when the first progress
    // notification arrives.
    server.serve(QStringLiteral("/primary/model.zip"), {{200, QByteArray(64 << 20, 'z')}});
    downloader->downloadModel(parakeetModel(primary));
    ASSERT_TRUE(waitUntil([&] { return !fixture.postedNamed(QStringLiteral("modelDownloadProgress")).isEmpty(); }));
    // Destroying the downloader mid-transfer must end it and remove its partial file.
    // processEvents runs queued work before the folder is inspected.
    downloader.reset();
    testsupport::processEvents();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // A single request shows that the destroyed downloader made no retry.
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(ModelDownloaderTest, InstalledOrRunningModelsStartNothing)
{
    // With the model folder present, downloadModel records completed at once and contacts nothing.
    // The folder is then removed so the next calls really download.
    QDir().mkpath(destination());
    downloader->downloadModel(parakeetModel(primary));
    EXPECT_EQ(downloader->downloadState(modelId())->kind, DownloadState::Kind::completed);
    QDir(destination()).removeRecursively();

    server.serve(QStringLiteral("/primary/model.zip"), {{200, zipBytes(fixture.env.folder.path(), {{QStringLiteral("m/x"), "x"}})}});
    downloader->downloadModel(parakeetModel(primary));
    // The second identical call arrives while the first is still active, so it must add no request
    // and no notification: one of each is expected.
    downloader->downloadModel(parakeetModel(primary));
    waitUntil([&] { return downloader->activeDownloads().isEmpty(); });
    testsupport::processEvents();
    EXPECT_EQ(server.requestedPaths().size(), 1);
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("modelDownloadStarted")).size(), 1);
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("modelDownloadCompleted")).size(), 1);
}

// A checkpoint goes through the importer, is deleted afterwards, and the model it made loads and
// transcribes.
TEST_F(ModelDownloaderTest, CheckpointIsImportedDeletedPreloadedAndTranscribes)
{
    // A 4096-byte zero buffer with the text ustar written at offset 257. TinyModelImporter never
    // reads its contents, only checks that the file exists.
    QByteArray checkpoint(4096, '\0');
    checkpoint.replace(257, 5, "ustar");
    server.serve(QStringLiteral("/nvidia/parakeet.nemo"), {{200, checkpoint}});
    EXPECT_EQ(download(nemoModel()).kind, DownloadState::Kind::completed);
    EXPECT_TRUE(importer.checkpointExisted);
    // The path handed to the importer no longer exists once the download completed.
    EXPECT_FALSE(QFileInfo::exists(importer.importedFrom));
    const QString installed = QDir(fixture.modelsFolder()).filePath(nemoModel().fileName);
    EXPECT_TRUE(QFileInfo::exists(QDir(installed).filePath(QStringLiteral("model.safetensors"))));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    // The installed folder must load into the parakeet engine and produce segments for speech.wav,
    // and the engine's model path must be that folder.
    fixture.whisper->selectModel(nemoModel());
    ASSERT_TRUE(waitUntil([&] { return fixture.parakeet.isLoaded(); }, 20000));
    const auto outcome = awaitTask(fixture.whisper->transcribe(speechFixture(QStringLiteral("speech.wav")), QStringLiteral("auto"), false), 30000);
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(outcome.value->segments.isEmpty());
    EXPECT_EQ(fixture.parakeet.currentModelPath(), installed);
}

// NVIDIA's checkpoint format through the engine's importer: the tiny checkpoint transcribes like
// the tiny model folder it was made from; a damaged one fails with the importer's message.
TEST_F(ModelDownloaderTest, RealCheckpointsAreImportedOrRefused)
{
    // A fresh downloader uses the real NemoCheckpointImporter, with resourcesFolder left unset.
    NemoCheckpointImporter nemo;
    ModelDownloader::Configuration configuration;
    configuration.modelsDirectory = fixture.modelsFolder();
    configuration.modelHost = server.url(QStringLiteral("/"));
    downloader = std::make_unique<ModelDownloader>(*fixture.whisper, fixture.env.notifications, nemo, configuration,
                                                   &NetworkAccess::createManager);
    QFile tiny(speechFixture(QStringLiteral("tiny.nemo")));
    ASSERT_TRUE(tiny.open(QIODevice::ReadOnly));
    const QByteArray checkpoint = tiny.readAll();

    // Half of the checkpoint makes the import fail. The domain NemoImporter shows the error came
    // from the importer, and neither partial nor installed files may remain.
    server.serve(QStringLiteral("/nvidia/parakeet.nemo"), {{200, checkpoint.left(checkpoint.size() / 2)}});
    DownloadState state = download(nemoModel());
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->domain(), QStringLiteral("NemoImporter"));
    EXPECT_EQ(fixture.postedNamed(QStringLiteral("modelDownloadFailed")).size(), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(fixture.modelsFolder()).filePath(nemoModel().fileName)));

    // The whole file then imports, and the same model id downloads again after its failure.
    server.serve(QStringLiteral("/nvidia/parakeet.nemo"), {{200, checkpoint}});
    state = download(nemoModel());
    ASSERT_EQ(state.kind, DownloadState::Kind::completed) << (state.error ? state.error->description().toStdString() : std::string());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    fixture.whisper->selectModel(nemoModel());
    ASSERT_TRUE(waitUntil([&] { return fixture.parakeet.isLoaded(); }, 20000));
    const auto imported = awaitTask(fixture.whisper->transcribe(speechFixture(QStringLiteral("speech.wav")), QStringLiteral("auto"), false), 30000);
    ASSERT_TRUE(imported.value);

    // The import keeps the weight matrices in bfloat16: the reference is the tiny model run so.
    testsupport::TempFolder temp;
    const QString referenceFolder = temp.filePath(QStringLiteral("tiny-bfloat16"));
    ASSERT_TRUE(copyFolder(speechFixture(QStringLiteral("tiny-model")), referenceFolder));
    QFile config(QDir(referenceFolder).filePath(QStringLiteral("config.json")));
    ASSERT_TRUE(config.open(QIODevice::ReadWrite));
    QByteArray manifest = config.readAll();
    // Asserting the exact text first ensures the replace below really switches float32 to bfloat16
    // rather than silently matching nothing.
    ASSERT_TRUE(manifest.contains("\"weight_dtype\": \"float32\""));
    manifest.replace("\"weight_dtype\": \"float32\"", "\"weight_dtype\": \"bfloat16\"");
    // Truncating after readAll keeps the rewritten manifest from being written after the old
    // contents.
    config.resize(0);
    config.write(manifest);
    config.close();
    ParakeetRecognizer reference(1);
    reference.loadModels(referenceFolder);
    const SpeechRecognitionResult expected = reference.transcribe(speechFixture(QStringLiteral("speech.wav")), SpeechAudioSource::system);
    // Text must match exactly. The imported run's segment count is compared with the reference's
    // number of token timings.
    EXPECT_EQ(imported.value->text, expected.text);
    EXPECT_EQ(imported.value->segments.size(), static_cast<qsizetype>(expected.tokenTimings->size()));
}

} // namespace
