// The recordings of interrupted dictations reach the history once a model is loaded, over the
// real stores and recogniser front with a scripted recogniser: each is saved with its audio (with
// an empty text when it cannot be transcribed) and leaves its place; without a model they stay.
#include "DictationFixture.h"

#include "app/InterruptedDictationRecovery.h"
#include "capture/WavFileWriter.h"
#include "storage/WhisperModelCatalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

using testsupport::waitUntil;

namespace {

QStringList leftRecordings(const QString& folder, int count)
{
    QDir().mkpath(folder);
    const std::vector<std::int16_t> samples(16000, 800);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("recording-4242-%1.wav").arg(i));
        WavFileWriter writer;
        if (writer.open(path, 16000, 1) && writer.write(samples.data(), std::int64_t(samples.size())))
            files.append(path);
    }
    return files;
}

// Runs one recovery (one start) until it says it is over.
bool runToTheEnd(InterruptedDictationRecovery& recovery)
{
    bool over = false;
    QObject::connect(&recovery, &InterruptedDictationRecovery::finished, [&over] { over = true; });
    recovery.start();
    return waitUntil([&] { return over; }, 30000);
}

} // namespace

TEST(InterruptedDictationRecovery, WaitsForAModelThenSavesEachRecordingWithItsAudio)
{
    auto control = std::make_shared<dictationtest::GatedRecognizer::Control>();
    dictationtest::DictationStores stores([control] { return std::make_unique<dictationtest::GatedRecognizer>(control); });
    const QStringList files = leftRecordings(stores.env.folder.filePath(QStringLiteral("dictations")), 3);
    ASSERT_EQ(files.size(), 3);

    // No model chosen: nothing happens yet.
    {
        InterruptedDictationRecovery recovery(stores.whisper, stores.transcriber, stores.localTranscription, files);
        bool over = false;
        QObject::connect(&recovery, &InterruptedDictationRecovery::finished, [&over] { over = true; });
        recovery.start();
        testsupport::processEvents();
        EXPECT_FALSE(over);
        EXPECT_EQ(recovery.pending(), files);

        // A model chosen but not installed: the recordings stay for a later start.
        stores.whisper.selectModel(WhisperModelCatalog::defaultModels().first());
        ASSERT_TRUE(waitUntil([&] { return over; }, 30000));
        EXPECT_EQ(recovery.pending(), files);
    }
    EXPECT_EQ(stores.historyRows(), 0);
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    // A later start with the model installed: each goes to the history with a copy of its audio,
    // the one the recogniser fails on with an empty text, and leaves its place.
    QDir().mkpath(stores.installedModelFolder());
    ASSERT_TRUE(stores.selectParakeet());
    control->enqueue(QStringLiteral("the first dictation"));
    control->enqueue(SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio, QStringLiteral("unreadable")));
    control->enqueue(QStringLiteral("the third dictation"));
    InterruptedDictationRecovery recovery(stores.whisper, stores.transcriber, stores.localTranscription, files);
    QStringList recovered;
    QObject::connect(&recovery, &InterruptedDictationRecovery::recovered, [&recovered](const QString& file) { recovered.append(file); });
    ASSERT_TRUE(runToTheEnd(recovery));
    EXPECT_EQ(recovered, files);
    EXPECT_TRUE(recovery.pending().isEmpty());

    QList<LocalTranscription> rows = stores.store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 3);
    QStringList texts;
    for (const LocalTranscription& row : rows) {
        texts.append(row.text);
        ASSERT_TRUE(row.audioFileURL.has_value());
        EXPECT_TRUE(row.audioFileURL->startsWith(stores.env.folder.filePath(QStringLiteral("recordings/"))));
        EXPECT_TRUE(QFile::exists(*row.audioFileURL)) << row.audioFileURL->toStdString();
    }
    texts.sort();
    EXPECT_EQ(texts, QStringList({QString(), QStringLiteral("the first dictation"), QStringLiteral("the third dictation")}));
    for (const QString& file : files)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(stores.postedNamed(QStringLiteral("TranscriptionReceived")).isEmpty()) << "nothing is delivered";
}
