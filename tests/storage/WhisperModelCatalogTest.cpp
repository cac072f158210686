/*
 * Tests WhisperModelCatalog over a real store. Its bundled-model pass, run as a QFuture, marks
 * rows as downloaded when a matching file exists in a resources folder. On an empty table the pass
 * writes the default model first. CatalogFixture adds a resources folder and a catalog with no
 * start wait. It also adds helpers that create files, insert rows, and block one row's insert with
 * a trigger so a save fails. Failures thrown in the pass come out of QFuture::waitForFinished.
 */
#include "StorageFixture.h"

#include "platform/UuidText.h"
#include "storage/DatabaseError.h"
#include "storage/WhisperModelCatalog.h"

#include <gtest/gtest.h>

using namespace storagetest;
using namespace std::chrono_literals;

namespace {

// An unknown id gives a default-constructed model, so comparisons against it fail instead of
// crashing.
WhisperModel find(const QList<WhisperModel>& models, const QUuid& id)
{
    for (const WhisperModel& model : models) {
        if (model.id == id)
            return model;
    }
    return {};
}

struct CatalogFixture : StorageFixture {
    testsupport::TempFolder resources;
    // A zero wait lets the pass begin at once; the resources folder stands for the files shipped
    // with the application.
    WhisperModelCatalog catalog{store, resources.path(), 0ms};

    void run(QFuture<void> pass)
    {
        // waitUntil runs the event loop; waitForFinished afterwards rethrows any exception the
        // pass stored.
        ASSERT_TRUE(testsupport::waitUntil([&] { return pass.isFinished(); }));
        pass.waitForFinished();
    }

    // Only the file name matters; the content is arbitrary.
    void ship(const QString& name) { writeFile(resources.filePath(name), "model"); }

    // A row that refuses to be written once the trigger exists.
    void refuseWriting(const QUuid& id)
    {
        // Any insert of this row aborts, so a later save of it fails with a database error; the id
        // is written in upper case to match the stored text.
        ASSERT_TRUE(database.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON local_whisper_models WHEN NEW.id = '%1' "
                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                         .arg(UuidText::upper(id))));
    }

    WhisperModel row(const QString& name, const QString& fileName, bool downloaded)
    {
        // Starting from the catalogue entry keeps every other field valid; only id, name, file and
        // state change.
        WhisperModel model = WhisperModelCatalog::defaultModels().first();
        model.id = UuidText::make();
        model.name = name;
        model.fileName = fileName;
        model.isDownloaded = downloaded;
        model.localPath = QStringLiteral("/models/") + fileName;
        store.saveModel(model);
        // The row is read back so tests compare against the stored form, not the value built here.
        return find(store.loadModels(), model.id); // as the table gives it back
    }
};

} // namespace

TEST(WhisperModelCatalog, HoldsTheParakeetModel)
{
    ASSERT_EQ(WhisperModelCatalog::defaultModels().size(), 1);
    const WhisperModel& model = WhisperModelCatalog::defaultModels().first();
    EXPECT_EQ(UuidText::upper(model.id), QStringLiteral("00000000-0000-0000-0000-000000000020"));
    EXPECT_EQ(model.name, QStringLiteral("Parakeet TDT 0.6b (Nvidia)"));
    EXPECT_EQ(model.fileName, QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    EXPECT_EQ(model.size, 2'493'747'421);
    EXPECT_TRUE(model.downloadURL.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(model.downloadURL.endsWith(QStringLiteral("/nvidia/parakeet-tdt-0.6b-v3/resolve/main/parakeet-tdt-0.6b-v3.nemo")));
    EXPECT_EQ(model.language, QStringLiteral("en"));
    EXPECT_EQ(model.modelType, WhisperModelType::small);
    // The performance values are compared as a whole.
    EXPECT_EQ(model.performance, (ModelPerformance{98.0, 0.94, 800'000'000, true}));
    EXPECT_FALSE(model.isDefault);
    EXPECT_FALSE(model.isDownloaded);
    EXPECT_EQ(model.supportedLanguages, QStringList{QStringLiteral("all")});
}

TEST(WhisperModelCatalog, FirstStartWritesTheDefaultModel)
{
    // Runs once without and once with the model's file among the shipped resources.
    for (const bool shipped : {false, true}) {
        SCOPED_TRACE(shipped ? "shipped with the application" : "not shipped");
        CatalogFixture fixture;
        if (shipped)
            fixture.ship(QStringLiteral("parakeet-tdt-0.6b-v3-coreml.bin"));
        fixture.run(fixture.catalog.updateBundledModelAvailability());
        const QList<WhisperModel> rows = fixture.store.loadModels();
        // On an empty table the pass writes just the default model, marked as default, downloaded
        // only if its file was shipped.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().id, WhisperModelCatalog::defaultModels().first().id);
        EXPECT_TRUE(rows.first().isDefault);
        EXPECT_EQ(rows.first().isDownloaded, shipped);
    }
}

TEST(WhisperModelCatalog, LaterStartsMarkShippedModelsAsDownloaded)
{
    CatalogFixture fixture;
    fixture.ship(QStringLiteral("plain.bin"));
    fixture.ship(QStringLiteral("ab.bin"));
    const WhisperModel plain = fixture.row(QStringLiteral("1 plain"), QStringLiteral("plain"), false);
    const WhisperModel withEnding = fixture.row(QStringLiteral("2 ending"), QStringLiteral("plain.bin"), false);
    // Every ".bin" is removed from fileName and ".bin" is appended: "plain" and "plain.bin" both
    // look for plain.bin, and "a.binb" becomes "ab", which looks for ab.bin.
    const WhisperModel inTheMiddle = fixture.row(QStringLiteral("3 middle"), QStringLiteral("a.binb"), false);
    // absent.bin was not shipped, so this row stays as it was.
    const WhisperModel missing = fixture.row(QStringLiteral("4 missing"), QStringLiteral("absent"), false);
    const WhisperModel installed = fixture.row(QStringLiteral("5 installed"), QStringLiteral("plain"), true);
    fixture.refuseWriting(installed.id); // a row already downloaded is not written again

    fixture.run(fixture.catalog.updateBundledModelAvailability());
    const QList<WhisperModel> rows = fixture.store.loadModels();
    ASSERT_EQ(rows.size(), 5);
    // The three matching rows differ from before only in isDownloaded.
    for (const WhisperModel& before : {plain, withEnding, inTheMiddle}) {
        WhisperModel expected = before;
        expected.isDownloaded = true;
        EXPECT_EQ(find(rows, before.id), expected) << before.name.toStdString();
    }
    EXPECT_EQ(find(rows, missing.id), missing);
    EXPECT_EQ(find(rows, installed.id), installed);
}

TEST(WhisperModelCatalog, AFailedWriteEndsThePassKeepingEarlierUpdates)
{
    CatalogFixture fixture;
    fixture.ship(QStringLiteral("plain.bin"));
    const WhisperModel first = fixture.row(QStringLiteral("1 first"), QStringLiteral("plain"), false);
    const WhisperModel second = fixture.row(QStringLiteral("2 second"), QStringLiteral("plain"), false);
    const WhisperModel third = fixture.row(QStringLiteral("3 third"), QStringLiteral("plain"), false);
    // The second row's write fails, so the first is updated before the error and the third is
    // never written.
    fixture.refuseWriting(second.id);

    QFuture<void> pass = fixture.catalog.updateBundledModelAvailability();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pass.isFinished(); }));
    // The DatabaseError from the pass comes out of waitForFinished and ends the pass.
    EXPECT_THROW(pass.waitForFinished(), DatabaseError);
    const QList<WhisperModel> rows = fixture.store.loadModels();
    // The update made before the failure stays in the table.
    EXPECT_TRUE(find(rows, first.id).isDownloaded);
    EXPECT_FALSE(find(rows, second.id).isDownloaded);
    EXPECT_FALSE(find(rows, third.id).isDownloaded);
}

TEST(WhisperModelCatalog, CancellingDuringTheWaitLeavesTheTableAlone)
{
    CatalogFixture fixture;
    // A 60 second wait gives time to cancel before the pass touches the table.
    WhisperModelCatalog slow(fixture.store, fixture.resources.path(), 60s);
    QFuture<void> pass = slow.updateBundledModelAvailability();
    pass.cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pass.isFinished(); }));
    EXPECT_TRUE(pass.isCanceled());
    // Cancelled during its wait, the pass writes nothing, not even the default model.
    EXPECT_TRUE(fixture.store.loadModels().isEmpty());
}
