/*
 * Exercises LocalStorageManager through StorageFixture, which gives each test its own recordings,
 * models and data folders, an outside folder, a fixed clock `now` and a start-delay timer the test
 * advances by hand. The tests cover folder creation and the delayed hourly clean-up timer, saving
 * audio copies under an entry id or a fresh UUID, refusal and file-system errors, deleting only an
 * entry's own recording, retention clean-up, the size report, deleting all recordings, and private
 * file permissions. The deletion test is table-driven: each DeleteCase builds a stored path
 * against a Layout of files and names which of them must disappear.
 */
#include "StorageFixture.h"

#include "platform/UuidText.h"
#include "storage/StorageError.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using namespace storagetest;
namespace fs = std::filesystem;

TEST(LocalStorageManager, CreatesItsFoldersAndAnHourlyCleanupTimer)
{
    StorageFixture fixture;
    EXPECT_TRUE(QFileInfo(fixture.recordings()).isDir());
    EXPECT_TRUE(QFileInfo(fixture.models()).isDir());

    ASSERT_TRUE(fixture.startDelay->isActive());
    EXPECT_EQ(fixture.startDelay->interval(), std::chrono::milliseconds(100));
    // One millisecond short of the 100 ms delay, so the clean-up timer must not exist yet; it is
    // created only when the delay fires, not in the constructor.
    fixture.startDelay->advance(std::chrono::milliseconds(99));
    EXPECT_EQ(fixture.storage->cleanupTimer(), nullptr);
    fixture.startDelay->advance(std::chrono::milliseconds(1));
    ASSERT_NE(fixture.storage->cleanupTimer(), nullptr);
    EXPECT_TRUE(fixture.storage->cleanupTimer()->isActive());
    // 3600 * 1000 ms is one hour, and the timer is not single-shot, so the clean-up repeats every
    // hour.
    EXPECT_EQ(fixture.storage->cleanupTimer()->interval(), 3600 * 1000);
    EXPECT_FALSE(fixture.storage->cleanupTimer()->isSingleShot());
}

TEST(LocalStorageManager, SavesACopyUnderTheEntryIdAndReplacesAnOlderOne)
{
    StorageFixture fixture;
    const QUuid id = UuidText::make();
    const QString source = fixture.outside.filePath(QStringLiteral("recording.wav"));
    writeFile(source, "first");

    // With an id, the copy goes to recordings/<upper-case id>/audio.wav, and its modification time
    // is the fixture's `now`, not the source's.
    const QString saved = fixture.storage->saveAudioFile(source, id);
    EXPECT_EQ(saved, QDir(fixture.recordings()).filePath(UuidText::upper(id) + QStringLiteral("/audio.wav")));
    EXPECT_EQ(readFile(saved), "first");
    EXPECT_EQ(modified(saved), fixture.now);

    // A second save with the same id must overwrite the same path and return it unchanged.
    writeFile(source, "second");
    EXPECT_EQ(fixture.storage->saveAudioFile(source, id), saved);
    EXPECT_EQ(readFile(saved), "second");
    EXPECT_EQ(readFile(source), "second") << "the source stays in place";
    // QDir::Hidden is included so a dot-named temporary file would also be counted; exactly one
    // file shows the replacement left nothing behind.
    EXPECT_EQ(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // Saving the copy itself (audio stored earlier) must not destroy it.
    EXPECT_EQ(fixture.storage->saveAudioFile(saved, id), saved);
    // Here source and destination are the same path, and the content must still be "second".
    EXPECT_EQ(readFile(saved), "second");
}

TEST(LocalStorageManager, SavesWithoutAnIdUnderANewUuidEachTime)
{
    StorageFixture fixture;
    const QString source = fixture.outside.filePath(QStringLiteral("recording.wav"));
    writeFile(source, "audio");
    const QString first = fixture.storage->saveAudioFile(source);
    const QString second = fixture.storage->saveAudioFile(source);
    // Without an id the copy sits directly in the recordings folder, named by an upper-case UUID
    // plus ".wav", with no entry sub-folder.
    const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$"));
    EXPECT_TRUE(shape.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    EXPECT_EQ(QFileInfo(first).absolutePath(), fixture.recordings());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(second), "audio");
}

TEST(LocalStorageManager, ReplacesALinkInTheCopysPlaceInsteadOfWritingThroughIt)
{
    StorageFixture fixture;
    const QUuid id = UuidText::make();
    const QString victim = fixture.outside.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "precious");
    const QString destination = QDir(fixture.recordings()).filePath(UuidText::upper(id) + QStringLiteral("/audio.wav"));
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // The destination already exists as a symbolic link to a file outside; saving must replace the
    // link itself and leave the file it points to untouched.
    fs::create_symlink(victim.toStdString(), destination.toStdString());
    const QString source = fixture.outside.filePath(QStringLiteral("recording.wav"));
    writeFile(source, "audio");

    fixture.storage->saveAudioFile(source, id);
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(QFileInfo(destination).isSymLink());
    EXPECT_EQ(readFile(destination), "audio");
}

TEST(LocalStorageManager, RefusesWhenSavingIsOffAndReportsFileSystemFailures)
{
    // The first constructor argument turns audio saving off for this fixture.
    StorageFixture disabled(/*saveAudioFiles*/ false);
    const QUuid id = UuidText::make();
    const QString source = disabled.outside.filePath(QStringLiteral("recording.wav"));
    writeFile(source, "audio");
    try {
        disabled.storage->saveAudioFile(source, id);
        FAIL() << "saving should be refused";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::audioSavingDisabled);
        EXPECT_EQ(error.description(), QStringLiteral("Audio file saving is disabled in settings"));
    }
    const QDir folder(QDir(disabled.recordings()).filePath(UuidText::upper(id)));
    // The entry's folder exists but holds no file, so the folder is created before the setting is
    // checked.
    EXPECT_TRUE(folder.exists()) << "the entry's folder is made first";
    EXPECT_TRUE(folder.isEmpty());

    StorageFixture fixture;
    // A missing source raises std::filesystem_error, not StorageError, and leaves no audio.wav
    // behind.
    EXPECT_THROW(fixture.storage->saveAudioFile(fixture.outside.filePath(QStringLiteral("missing.wav")), id), fs::filesystem_error);
    EXPECT_FALSE(QFile::exists(QDir(fixture.recordings()).filePath(UuidText::upper(id) + QStringLiteral("/audio.wav"))));
}

namespace {

// The files around one deletion: the entry's own recording, another entry's, a loose recording,
// the database and a model in the data folder, and files and a folder outside it.
struct Layout {
    // x is the entry being deleted, y is a neighbouring entry, and z is used only by the case
    // whose entry folder is a link.
    QUuid x = UuidText::make();
    QUuid y = UuidText::make();
    QUuid z = UuidText::make();
    // Cases may reset this to test deletion without an id, or point it at z.
    std::optional<QUuid> entry = x;
    // Filled from the fixture before any case runs.
    QString recordings, data, outside;

    QString in(const QString& folder, const QString& relative) const { return QDir(folder).filePath(relative); }
    QString ownAudio() const { return in(recordings, UuidText::upper(x) + QStringLiteral("/audio.wav")); }
    QString otherAudio() const { return in(recordings, UuidText::upper(y) + QStringLiteral("/audio.wav")); }
    QString loose() const { return in(recordings, QStringLiteral("loose.wav")); }
    QString importWork() const { return in(recordings, QStringLiteral("temp/import.wav")); }
    // The model and the database live under the data folder, outside the recordings folder.
    QString modelFile() const { return in(data, QStringLiteral("models/m/weights.bin")); }
    QString databaseFile() const { return in(data, QStringLiteral("app.sqlite")); }
    QString outsideFile() const { return in(outside, QStringLiteral("keep.txt")); }
    QString outsideFolderFile() const { return in(outside, QStringLiteral("folder/inner.txt")); }
    QString document() const { return in(outside, QStringLiteral("Documents/thesis.docx")); }
    QStringList all() const
    {
        // Every file the deletion check inspects. Only the files in a case's `gone` list may
        // vanish; all others must survive.
        return {ownAudio(), otherAudio(), loose(), importWork(), modelFile(), databaseFile(), outsideFile(), outsideFolderFile(), document()};
    }

    // Makes `folder` the working folder (restored by the test) and answers it.
    QString workIn(const QString& folder) const
    {
        QDir().mkpath(folder);
        // Changes the process's current folder so relative stored paths resolve from here; the
        // deletion test restores it after each case.
        QDir::setCurrent(folder);
        return folder;
    }
    // "../" up to the root from `folder`, then `target` (absolute) without its leading slash.
    static QString upToRootThen(const QString& folder, const QString& target)
    {
        // One "../" per slash in the cleaned folder. For example, "/t/o/a/b" has four slashes,
        // giving "../../../../", and then the target without its leading slash, so the path climbs
        // to the root and back down to the target.
        return QStringLiteral("../").repeated(QDir::cleanPath(folder).count(QLatin1Char('/'))) + target.mid(1);
    }
};

// Creates the link's parent folder first, because create_symlink does not make missing folders.
void link(const QString& target, const QString& linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    fs::create_symlink(target.toStdString(), linkPath.toStdString());
}

// storedPath returns the path handed to deleteAudioFile and may change the layout first, such as
// the current folder, links or the entry id. gone lists which paths from all() must no longer
// exist.
struct DeleteCase {
    const char* name;
    std::function<QString(Layout&)> storedPath;
    std::function<QStringList(const Layout&)> gone;
};

// Used by every case in which deletion must leave all files in place.
QStringList nothing(const Layout&)
{
    return {};
}

} // namespace

TEST(LocalStorageManager, DeletesOnlyTheEntrysOwnRecording)
{
    // Only four kinds of path may be deleted: the entry's own recording (with or without an id, or
    // as a link), a loose recording and an import's working file. Paths with a trailing slash,
    // relative paths, "..", folders, other entries, models, the database and links elsewhere must
    // all remove nothing.
    const DeleteCase cases[] = {
        {"the entry's folder", [](Layout& l) { return l.ownAudio(); }, [](const Layout& l) { return QStringList{l.ownAudio()}; }},
        {"the entry's folder, no id given", [](Layout& l) { l.entry.reset(); return l.ownAudio(); },
         [](const Layout& l) { return QStringList{l.ownAudio()}; }},
        {"a loose recording", [](Layout& l) { return l.loose(); }, [](const Layout& l) { return QStringList{l.loose()}; }},
        {"a working file of an import", [](Layout& l) { return l.importWork(); }, [](const Layout& l) { return QStringList{l.importWork()}; }},
        {"a file outside the data folder", [](Layout& l) { return l.outsideFile(); }, nothing},
        {"a document elsewhere", [](Layout& l) { return l.document(); }, nothing},
        {"a file elsewhere with a trailing slash", [](Layout& l) { return l.outsideFile() + QStringLiteral("/"); }, nothing},
        {"the entry's recording with a trailing slash", [](Layout& l) { return l.ownAudio() + QStringLiteral("/"); }, nothing},
        {"relative ../../ from the working folder",
         [](Layout& l) {
             // From outside/a/b, "../../keep.txt" resolves to outsideFile, which must survive.
             l.workIn(l.in(l.outside, QStringLiteral("a/b")));
             return QStringLiteral("../../keep.txt");
         },
         nothing},
        {"relative ../ up to the root and down into a document",
         [](Layout& l) { return Layout::upToRootThen(l.workIn(l.in(l.outside, QStringLiteral("a/b"))), l.document()); }, nothing},
        {"relative, naming the entry's own recording",
         [](Layout& l) {
             // Even when it resolves to the entry's own recording, a relative path deletes
             // nothing.
             l.workIn(l.recordings);
             return UuidText::upper(l.x) + QStringLiteral("/audio.wav");
         },
         nothing},
        {"a missing file", [](Layout& l) { return l.in(l.recordings, UuidText::upper(l.x) + QStringLiteral("/absent.wav")); }, nothing},
        {"../ into another entry's folder",
         [](Layout& l) { return l.in(l.recordings, UuidText::upper(l.x) + QStringLiteral("/../") + UuidText::upper(l.y) + QStringLiteral("/audio.wav")); },
         nothing},
        {"../ out to the database", [](Layout& l) { return l.in(l.recordings, UuidText::upper(l.x) + QStringLiteral("/../../app.sqlite")); }, nothing},
        {"a model file", [](Layout& l) { return l.modelFile(); }, nothing},
        {"a folder elsewhere", [](Layout& l) { return l.in(l.outside, QStringLiteral("folder")); }, nothing},
        {"the recordings folder itself", [](Layout& l) { return l.recordings; }, nothing},
        {"the recordings folder with a slash", [](Layout& l) { return l.recordings + QStringLiteral("/"); }, nothing},
        {"the recordings folder by ..", [](Layout& l) { return l.in(l.recordings, UuidText::upper(l.x) + QStringLiteral("/..")); }, nothing},
        {"another entry's folder", [](Layout& l) { return l.in(l.recordings, UuidText::upper(l.y)); }, nothing},
        {"another entry's recording", [](Layout& l) { return l.otherAudio(); }, nothing},
        {"the entry's recording is a link out",
         [](Layout& l) {
             // Replaces the own recording with a link to outsideFile. The expected result removes
             // the link (ownAudio) while outsideFile, which is absent from gone, stays.
             QFile::remove(l.ownAudio());
             link(l.outsideFile(), l.ownAudio());
             return l.ownAudio();
         },
         [](const Layout& l) { return QStringList{l.ownAudio()}; }},
        {"the entry's folder is a link out",
         [](Layout& l) {
             // Entry z's folder is a link to outside/folder, so inner.txt reached through it is
             // outside the data folder and must survive.
             l.entry = l.z;
             link(l.in(l.outside, QStringLiteral("folder")), l.in(l.recordings, UuidText::upper(l.z)));
             return l.in(l.recordings, UuidText::upper(l.z) + QStringLiteral("/inner.txt"));
         },
         nothing},
        {"a link from outside into another entry's folder",
         [](Layout& l) {
             // link.wav is not part of all(), so the check covers only the other entry's audio
             // that it points to, which must stay.
             link(l.otherAudio(), l.in(l.outside, QStringLiteral("link.wav")));
             return l.in(l.outside, QStringLiteral("link.wav"));
         },
         nothing},
        {"a link in the recordings folder to the database",
         [](Layout& l) {
             // A link named like a recording inside the recordings folder must not lead to the
             // database being deleted.
             link(l.databaseFile(), l.in(l.recordings, QStringLiteral("db.wav")));
             return l.in(l.recordings, QStringLiteral("db.wav"));
         },
         nothing},
    };

    // Saved because some cases change the current folder.
    const QString workingFolder = QDir::currentPath();
    for (const DeleteCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh fixture and layout per case, so one case's deletion or links cannot affect the
        // next.
        StorageFixture fixture;
        Layout layout;
        layout.recordings = fixture.recordings();
        layout.data = fixture.data.path();
        layout.outside = fixture.outside.path();
        for (const QString& file : layout.all()) {
            // The database file is not written here; the fixture has already created it, as the
            // following assertion checks.
            if (file != layout.databaseFile())
                writeFile(file, "content");
        }
        ASSERT_TRUE(QFile::exists(layout.databaseFile()));

        // Runs after the files exist, so links and removals inside the case act on real files.
        const QString stored = testCase.storedPath(layout);
        fixture.storage->deleteAudioFile(stored, layout.entry);
        // Restored before the checks and before the next case builds its relative paths.
        QDir::setCurrent(workingFolder);

        const QStringList gone = testCase.gone(layout);
        for (const QString& file : layout.all())
            EXPECT_EQ(existsNoFollow(file), !gone.contains(file)) << file.toStdString();
        // The recordings folder survives every case, including those that name it directly.
        EXPECT_TRUE(QFileInfo(layout.recordings).isDir());
        if (gone.contains(layout.ownAudio())) {
            // Deleting the entry's recording also removes its whole id folder.
            EXPECT_FALSE(existsNoFollow(QFileInfo(layout.ownAudio()).absolutePath())) << "the entry's whole folder goes";
        }
    }
}

TEST(LocalStorageManager, CleanupRemovesRecordingsOlderThanTheRetentionPeriod)
{
    StorageFixture fixture;
    const QDir recordings(fixture.recordings());
    // 30 days is 2,592,000 seconds.
    const qint64 retention = 30 * 24 * 3600;
    struct Item {
        const char* name;
        bool folder;
        qint64 ageSeconds;
        bool removed;
    };
    // The boundary pair shows that only items strictly older than the period go: retention + 1 is
    // removed, exactly retention is kept. Folders are judged as entries, and the hidden file is
    // kept despite its age.
    const Item items[] = {
        {"31-days-old-entry", true, 31 * 24 * 3600, true},
        {"todays-entry", true, 3600, false},
        {"old-loose.wav", false, 31 * 24 * 3600, true},
        {"just-past-the-period.wav", false, retention + 1, true},
        {"exactly-the-period.wav", false, retention, false},
        {".hidden-old", false, 31 * 24 * 3600, false},
    };
    for (const Item& item : items) {
        const QString path = recordings.filePath(QString::fromLatin1(item.name));
        if (item.folder)
            writeFile(QDir(path).filePath(QStringLiteral("audio.wav")), "audio");
        else
            writeFile(path, "audio");
        // Set after writing, because creating audio.wav inside a folder updates that folder's own
        // modification time.
        setModified(path, fixture.now.addSecs(-item.ageSeconds));
    }

    // The hourly timer runs the clean-up.
    fixture.startDelay->advance(std::chrono::milliseconds(100));
    ASSERT_NE(fixture.storage->cleanupTimer(), nullptr);
    // Emits the timer's timeout signal directly instead of waiting an hour.
    QMetaObject::invokeMethod(fixture.storage->cleanupTimer(), "timeout");

    for (const Item& item : items)
        EXPECT_EQ(QFileInfo::exists(recordings.filePath(QString::fromLatin1(item.name))), !item.removed) << item.name;

    // The second argument turns off automatic clean-up, so even a direct call leaves a 40-day-old
    // recording.
    StorageFixture off(/*saveAudioFiles*/ true, /*autoCleanup*/ false);
    const QString old = QDir(off.recordings()).filePath(QStringLiteral("old.wav"));
    writeFile(old, "audio");
    setModified(old, off.now.addSecs(-40 * 24 * 3600));
    off.storage->cleanupOldRecordings();
    EXPECT_TRUE(QFile::exists(old));
}

TEST(LocalStorageManager, MeasuresRecordingsAndModels)
{
    StorageFixture fixture;
    // With no files at all, every count and size is zero.
    LocalStorageManager::StorageReport empty = fixture.storage->calculateStorageSize();
    EXPECT_EQ(empty.modelCount, 0);
    EXPECT_EQ(empty.modelsSize, 0);
    EXPECT_EQ(empty.recordingCount, 0);
    EXPECT_EQ(empty.totalSize, 0);

    const QDir recordings(fixture.recordings());
    writeFile(recordings.filePath(QStringLiteral("A/audio.wav")), QByteArray(100, 'a'));
    writeFile(recordings.filePath(QStringLiteral("loose.wav")), QByteArray(20, 'b'));
    writeFile(recordings.filePath(QStringLiteral(".hidden")), QByteArray(3, 'c'));
    // The link is made before its 5000-byte target exists; the size must stay unaffected because
    // links are not followed.
    link(fixture.outside.filePath(QStringLiteral("big")), recordings.filePath(QStringLiteral("link.wav")));
    writeFile(fixture.outside.filePath(QStringLiteral("big")), QByteArray(5000, 'd'));
    const QDir models(fixture.models());
    writeFile(models.filePath(QStringLiteral("parakeet/a.bin")), QByteArray(10, 'm'));
    writeFile(models.filePath(QStringLiteral("parakeet/b.bin")), QByteArray(11, 'm'));
    writeFile(models.filePath(QStringLiteral("parakeet/sub/c.json")), QByteArray(12, 'm'));
    writeFile(models.filePath(QStringLiteral(".DS_Store")), QByteArray(1, 'x'));

    const LocalStorageManager::StorageReport report = fixture.storage->calculateStorageSize();
    // 100 + 20 + 3 = 123: the hidden file counts and the link adds nothing.
    EXPECT_EQ(report.recordingsSize, 123) << "hidden files count, links are not followed";
    EXPECT_EQ(report.recordingCount, 3);
    // 10 + 11 + 12 + 1 = 34, so the hidden .DS_Store adds to the size even though it is not
    // counted as a model.
    EXPECT_EQ(report.modelsSize, 34);
    // Only "parakeet" counts; its sub-folder belongs to it and is not a model of its own.
    EXPECT_EQ(report.modelCount, 1) << "one visible folder per model";
    // 123 + 34 = 157.
    EXPECT_EQ(report.totalSize, 157);
}

TEST(LocalStorageManager, DeletesAllVisibleRecordings)
{
    StorageFixture fixture;
    const QDir recordings(fixture.recordings());
    writeFile(recordings.filePath(QStringLiteral("A/audio.wav")), "a");
    writeFile(recordings.filePath(QStringLiteral("loose.wav")), "b");
    writeFile(recordings.filePath(QStringLiteral(".keep")), "c");
    fixture.storage->deleteAllRecordings();
    // The hidden .keep survives; only visible entries are deleted.
    EXPECT_EQ(recordings.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral(".keep")});

    // Repeated calls, on an empty folder and then on a missing one, must not fail.
    fixture.storage->deleteAllRecordings(); // nothing left to delete
    QDir(fixture.recordings()).removeRecursively();
    fixture.storage->deleteAllRecordings(); // no folder at all
    // Deleting all recordings does not recreate a missing recordings folder.
    EXPECT_FALSE(QFileInfo::exists(fixture.recordings()));
}

namespace {

// The permission bits of `path` itself (a link's own), or -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat info{};
    // lstat reports a link's own mode, not its target's. The mask 07777 keeps the permission bits
    // plus the setuid, setgid and sticky bits.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The process's umask for the life of a test.
struct Umask {
    // umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

} // namespace

// The data folder, its sub-folders, the database with its log files and every saved recording
// hold the user's voice and texts: made for the user alone, and tightened at start when an older
// version left them open. A link in the recordings folder is not followed.
TEST(LocalStorageManager, TheDataFolderTheDatabaseAndRecordingsAreTheUsersAlone)
{
    // With umask 022, ordinary creation would give group and others read access, so the 0700 and
    // 0600 modes expected below must come from the storage code itself.
    Umask open(022);
    testsupport::TempFolder home;
    testsupport::TempFolder outside;
    const QDir data(home.filePath(QStringLiteral(".quillvoice")));
    const QUuid id = UuidText::make();
    const QString entryFolder = data.filePath(QStringLiteral("recordings/") + UuidText::upper(id));
    const QString source = outside.filePath(QStringLiteral("recording.wav"));
    writeFile(source, "audio");
    // The source is readable by group and others; the saved copy must still end up 0600, so the
    // source's mode is not carried over.
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);

    struct Expected {
        QString path;
        int mode;
    };
    const QList<Expected> expected = {
        {data.path(), 0700},
        {data.filePath(QStringLiteral("recordings")), 0700},
        {data.filePath(QStringLiteral("models")), 0700},
        {data.filePath(QStringLiteral("app.sqlite")), 0600},
        {data.filePath(QStringLiteral("app.sqlite-wal")), 0600},
        {data.filePath(QStringLiteral("app.sqlite-shm")), 0600},
        {entryFolder, 0700},
        {entryFolder + QStringLiteral("/audio.wav"), 0600},
    };
    const LocalStorageConfiguration configuration(data.filePath(QStringLiteral("recordings")), data.filePath(QStringLiteral("models")));

    // A first start creates everything private.
    DatabaseManager first(data.path());
    {
        // The scope ends the storage manager and database before the modes are checked.
        LocalTranscriptionDatabase store(first);
        LocalStorageManager storage(store, configuration);
        storage.saveAudioFile(source, id);
    }
    // Covers the data folder, both sub-folders, the database with its -wal and -shm files, and the
    // saved recording with its entry folder.
    for (const Expected& item : expected)
        EXPECT_EQ(modeOf(item.path), item.mode) << "created: " << item.path.toStdString();

    // What an older version left open, with a loose recording, a nested file of an entry and a
    // link to a file elsewhere, is tightened at the next start; the linked file stays as it is.
    const QString loose = data.filePath(QStringLiteral("recordings/loose.wav"));
    const QString nested = entryFolder + QStringLiteral("/sub/part.wav");
    writeFile(loose, "audio");
    writeFile(nested, "audio");
    ASSERT_TRUE(QFile::link(source, data.filePath(QStringLiteral("recordings/link.wav"))));
    for (const Expected& item : expected)
        ASSERT_EQ(::chmod(QFile::encodeName(item.path).constData(), item.mode == 0700 ? 0755 : 0644), 0) << item.path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(nested).path()).constData(), 0777), 0);
    // link.wav points to the source, so its mode is recorded to show that tightening does not pass
    // through the link.
    const int sourceMode = modeOf(source);

    DatabaseManager second(data.path());
    LocalTranscriptionDatabase store(second);
    LocalStorageManager storage(store, configuration);
    // Tightening the recordings runs in the background; waiting for it is needed before reading
    // the modes.
    storage.recordingsTightening().waitForFinished();
    for (const Expected& item : expected)
        EXPECT_EQ(modeOf(item.path), item.mode) << "tightened: " << item.path.toStdString();
    EXPECT_EQ(modeOf(loose), 0600);
    EXPECT_EQ(modeOf(nested), 0600);
    // The nested sub-folder, set to 0777, is tightened to 0700 like the entry folders.
    EXPECT_EQ(modeOf(QFileInfo(nested).path()), 0700);
    EXPECT_EQ(modeOf(source), sourceMode) << "a link is not followed";
}
