/*
 * Tests MeetingLibrary against a temporary folder holding one folder per meeting, named by the
 * meeting's upper-case UUID, with meeting.json and one page index file per document. Tests save
 * through one library and then open a fresh MeetingLibrary on the same root to see what reached
 * disk. They cover owner-only permissions, list order, background saves and reading, deletion, and
 * how broken, misnamed, linked or special entries are counted in errorMessage while the other
 * meetings still load.
 */
#include "MeetingFixtures.h"
#include "TestSupport.h"

#include "meeting/model/MeetingDocumentImport.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingLibrary.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>

#include <sys/stat.h>

using meetingfixtures::at;
using meetingfixtures::fullSession;

namespace {

// Qt reports the running user's rights as User flags beside the Owner flags, so a folder only its
// owner may use reads back as both sets.
constexpr QFileDevice::Permissions ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions ownerFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// The form meeting folder names and index file names use.
QString upper(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// An open failure is ignored, so a missing file reads as empty bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Parent folders are made first, so a file can be planted in a folder that does not exist yet,
// such as .hidden/meeting.json.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bytes that are not a JSON object give an empty object.
QJsonObject jsonOf(const QString& path)
{
    return QJsonDocument::fromJson(bytesOf(path)).object();
}

class MeetingLibraryTest : public ::testing::Test {
protected:
    QString root() const { return folder.filePath(QStringLiteral("meetings")); }
    QString meetingFolder(const QUuid& id) const { return root() + QLatin1Char('/') + upper(id); }

    testsupport::TempFolder folder;
};

} // namespace

TEST_F(MeetingLibraryTest, AMissingRootBecomesAPrivateEmptyLibrary)
{
    // Two missing levels are both created, and each ends owner-only.
    MeetingLibrary library(root() + QStringLiteral("/nested"));
    EXPECT_TRUE(library.meetings().isEmpty());
    EXPECT_FALSE(library.errorMessage());
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("/nested")).permissions(), ownerFolder);
    EXPECT_EQ(QFileInfo(root()).permissions(), ownerFolder);
}

// Folders an older version or another program left open to others are the user's alone after
// the library has read them; the files in them stay as they are.
TEST_F(MeetingLibraryTest, OpenFoldersAreMadePrivateAtStart)
{
    const MeetingSession session = fullSession();
    MeetingLibrary(root()).save(session);
    const QString record = meetingFolder(session.id) + QStringLiteral("/meeting.json");
    const QFileDevice::Permissions open = ownerFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOther;
    // Group and others get read and search rights on the root and the meeting folder.
    ASSERT_TRUE(QFile::setPermissions(root(), open));
    ASSERT_TRUE(QFile::setPermissions(meetingFolder(session.id), open));

    MeetingLibrary library(root());
    EXPECT_EQ(library.meetings().size(), 1);
    EXPECT_EQ(QFileInfo(root()).permissions(), ownerFolder);
    EXPECT_EQ(QFileInfo(meetingFolder(session.id)).permissions(), ownerFolder);
    // save wrote the record owner-only, and opening leaves it so.
    EXPECT_EQ(QFileInfo(record).permissions(), ownerFile);
}

TEST_F(MeetingLibraryTest, ARootThatCannotBeMadeIsReported)
{
    write(folder.filePath(QStringLiteral("file")), "not a folder");
    // The root would lie beneath a regular file, so it cannot be created.
    MeetingLibrary library(folder.filePath(QStringLiteral("file/meetings")));
    EXPECT_TRUE(library.meetings().isEmpty());
    ASSERT_TRUE(library.errorMessage());
    EXPECT_TRUE(library.errorMessage()->startsWith(QStringLiteral("The meeting library could not be opened: The folder")));
    // With no usable root, save throws and the list stays empty instead of showing an unsaved
    // meeting.
    EXPECT_THROW(library.save(fullSession()), MeetingFileError);
    EXPECT_TRUE(library.meetings().isEmpty());
}

TEST_F(MeetingLibraryTest, SaveWritesPagesOnlyToIndexFilesAndLoadsThemBack)
{
    MeetingSession session = fullSession();
    {
        MeetingLibrary library(root());
        library.save(session);
        ASSERT_EQ(library.meetings().size(), 1);
        EXPECT_EQ(library.meetings()[0], session); // the published copy keeps its pages
    }
    const QString meeting = meetingFolder(session.id);
    EXPECT_EQ(QFileInfo(meeting).permissions(), ownerFolder);
    const QJsonObject record = jsonOf(meeting + QStringLiteral("/meeting.json"));
    // The record keeps each document with an empty pages array; page text lives only in the index
    // files.
    for (const QJsonValue& document : record.value(QLatin1String("documents")).toArray())
        EXPECT_EQ(document.toObject().value(QLatin1String("pages")).toArray().size(), 0);
    // The record is written indented, unlike the compact page index.
    EXPECT_TRUE(bytesOf(meeting + QStringLiteral("/meeting.json")).contains("\n    \"captureTeamsAudio\": true"));
    for (const MeetingDocument& document : session.documents) {
        const QString index = meeting + QStringLiteral("/document-index-") + upper(document.id) + QStringLiteral(".json");
        EXPECT_EQ(QFileInfo(index).permissions(), ownerFile);
        EXPECT_EQ(QJsonDocument::fromJson(bytesOf(index)).array(), MeetingDocumentPage::listToJson(document.pages));
    }
    EXPECT_EQ(QFileInfo(meeting + QStringLiteral("/meeting.json")).permissions(), ownerFile);
    // Three files: meeting.json and the two documents' index files. Hidden entries count too, so a
    // leftover dot-named temporary file would show.
    EXPECT_EQ(QDir(meeting).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary files left

    // A later save with changed pages leaves the index files alone.
    const QString firstIndex = meeting + QStringLiteral("/document-index-") + upper(session.documents[0].id) + QStringLiteral(".json");
    const QByteArray indexBefore = bytesOf(firstIndex);
    {
        MeetingLibrary library(root());
        ASSERT_EQ(library.meetings().size(), 1);
        EXPECT_EQ(library.meetings()[0], session);
        EXPECT_FALSE(library.errorMessage());
        MeetingSession changed = session;
        changed.documents[0].pages[0].text = QStringLiteral("rewritten");
        library.save(changed);
    }
    // An index is written once per document id; a later save with different page text leaves it
    // byte for byte.
    EXPECT_EQ(bytesOf(firstIndex), indexBefore);

    // Sub-second parts are lost.
    session.updatedAt = session.updatedAt.addMSecs(700);
    MeetingLibrary library(root());
    library.save(session);
    EXPECT_EQ(MeetingLibrary(root()).meetings()[0].updatedAt, session.updatedAt.addMSecs(-700));
}

TEST_F(MeetingLibraryTest, OnlyUuidFoldersWithARecordAreRead)
{
    MeetingSession session = fullSession();
    MeetingLibrary(root()).save(session);
    QDir(root()).mkpath(QStringLiteral("notes"));
    // A dot-prefixed UUID folder, a UUID folder without meeting.json, a file named 1234 and a
    // hidden folder with garbage are all passed over without counting as failures.
    QDir(root()).mkpath(QStringLiteral(".") + upper(QUuid::createUuid()));
    QDir(root()).mkpath(upper(QUuid::createUuid())); // no meeting.json
    write(root() + QStringLiteral("/1234"), "x");
    write(root() + QStringLiteral("/.hidden/meeting.json"), "garbage");

    // The same record under the lower-case name of its id counts as a failure.
    MeetingSession other = fullSession();
    other.documents.clear();
    MeetingLibrary(root()).save(other);
    // After the rename, the lower-case folder is the one failure that errorMessage counts.
    QDir(root()).rename(upper(other.id), upper(other.id).toLower());

    // A record without captureTeamsAudio reads with the option off; its file stays as it was.
    QJsonObject record = jsonOf(meetingFolder(session.id) + QStringLiteral("/meeting.json"));
    record.remove(QStringLiteral("captureTeamsAudio"));
    // The record without the key, rewritten in Qt's indented form.
    const QByteArray withoutOption = QJsonDocument(record).toJson();
    write(meetingFolder(session.id) + QStringLiteral("/meeting.json"), withoutOption);

    MeetingLibrary library(root());
    ASSERT_EQ(library.meetings().size(), 1);
    EXPECT_EQ(library.meetings()[0].id, session.id);
    EXPECT_FALSE(library.meetings()[0].captureTeamsAudio);
    ASSERT_TRUE(library.errorMessage());
    EXPECT_TRUE(library.errorMessage()->startsWith(QStringLiteral("1 meeting record(s)")));
    // Loading filled in the missing option only in memory.
    EXPECT_EQ(bytesOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")), withoutOption);
}

TEST_F(MeetingLibraryTest, AMeetingLeftRecordingIsShownInterrupted)
{
    // Both a recording and a live status load as Interrupted.
    for (const QString& status : {QStringLiteral("Recording"), QStringLiteral("Live")}) {
        MeetingSession session = fullSession();
        session.status = status;
        session.recordingFiles = {QStringLiteral("a.wav")};
        MeetingLibrary(root()).save(session);
        // notes.txt is not a recording; the others are, whatever the case of their extension and
        // even when hidden.
        for (const char* name : {"a.wav", "Extra.M4A", "notes.txt", ".b.caf"})
            write(meetingFolder(session.id) + QLatin1Char('/') + QLatin1String(name), "RIFF");
        const QByteArray stored = bytesOf(meetingFolder(session.id) + QStringLiteral("/meeting.json"));

        MeetingLibrary library(root());
        const auto loaded = std::find_if(library.meetings().cbegin(), library.meetings().cend(),
                                         [&](const MeetingSession& listed) { return listed.id == session.id; });
        ASSERT_NE(loaded, library.meetings().cend());
        EXPECT_EQ(loaded->status, QStringLiteral("Interrupted"));
        // Files found in the folder replace the stored list, sorted by code point: "." (46) before
        // "E" (69) before "a" (97).
        EXPECT_EQ(loaded->recordingFiles, (QList<QString>{QStringLiteral(".b.caf"), QStringLiteral("Extra.M4A"), QStringLiteral("a.wav")}));
        EXPECT_EQ(bytesOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")), stored); // repaired in memory only
    }
}

TEST_F(MeetingLibraryTest, UnreadableFilesAreCountedAndKept)
{
    MeetingSession withIndexes = fullSession();
    MeetingSession broken = fullSession();
    // The broken meeting is the newer one, so it would head the list if it were loaded.
    broken.updatedAt = at(20);
    {
        MeetingLibrary library(root());
        library.save(withIndexes);
        library.save(broken);
    }
    const QString first = meetingFolder(withIndexes.id) + QStringLiteral("/document-index-") + upper(withIndexes.documents[0].id)
        + QStringLiteral(".json");
    const QString second = meetingFolder(withIndexes.id) + QStringLiteral("/document-index-") + upper(withIndexes.documents[1].id)
        + QStringLiteral(".json");
    const QString record = meetingFolder(broken.id) + QStringLiteral("/meeting.json");
    // Three failures: an index entry without its text, an index that is not JSON, and a record
    // whose topic status "Covered" no longer matches the expected "covered".
    write(first, "[{\"number\": 1}]");
    write(second, "not json");
    write(record, bytesOf(record).replace("\"covered\"", "\"Covered\""));
    const QByteArray firstBytes = bytesOf(first), secondBytes = bytesOf(second), recordBytes = bytesOf(record);

    MeetingLibrary library(root());
    ASSERT_EQ(library.meetings().size(), 1);
    EXPECT_EQ(library.meetings()[0].id, withIndexes.id);
    // A meeting with unreadable indexes stays listed with empty pages, whereas the meeting with
    // the unreadable record is dropped.
    EXPECT_TRUE(library.meetings()[0].documents[0].pages.isEmpty());
    EXPECT_TRUE(library.meetings()[0].documents[1].pages.isEmpty());
    ASSERT_TRUE(library.errorMessage());
    EXPECT_EQ(*library.errorMessage(), QStringLiteral("3 meeting record(s) or document index(es) could not be opened. Their original files "
                                                      "were preserved in ")
                  + root() + QStringLiteral(". Re-import any document whose text is unavailable."));
    EXPECT_EQ(bytesOf(first), firstBytes);
    EXPECT_EQ(bytesOf(second), secondBytes);
    EXPECT_EQ(bytesOf(record), recordBytes);
}

TEST_F(MeetingLibraryTest, SavesKeepTheListNewestFirst)
{
    MeetingLibrary library(root());
    // older and same share the same updatedAt; same is saved after older and stays after it.
    MeetingSession older = fullSession(), newer = fullSession(), same = fullSession();
    older.updatedAt = at(1);
    newer.updatedAt = at(5);
    same.updatedAt = at(1);
    library.save(older);
    library.save(newer);
    library.save(same);
    auto ids = [&] {
        QList<QUuid> ids;
        for (const MeetingSession& session : library.meetings())
            ids.append(session.id);
        return ids;
    };
    EXPECT_EQ(ids(), (QList<QUuid>{newer.id, older.id, same.id}));
    older.updatedAt = at(9);
    older.title = QStringLiteral("renamed");
    // Saving a later updatedAt moves the meeting to the front and replaces its listed copy.
    library.save(older);
    EXPECT_EQ(ids(), (QList<QUuid>{older.id, newer.id, same.id}));
    EXPECT_EQ(library.meetings()[0].title, QStringLiteral("renamed"));

    MeetingLibrary reopened(root());
    ASSERT_EQ(reopened.meetings().size(), 3);
    EXPECT_EQ(reopened.meetings()[0].id, older.id);
}

TEST_F(MeetingLibraryTest, ANumberJsonCannotCarryFailsTheSaveBeforeAnythingIsWritten)
{
    MeetingLibrary library(root());
    MeetingSession session = fullSession();
    library.save(session);
    const QByteArray stored = bytesOf(meetingFolder(session.id) + QStringLiteral("/meeting.json"));
    MeetingSession changed = session;
    // NaN has no JSON form, so save throws before anything on disk or in the list changes.
    changed.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    try {
        library.save(changed);
        ADD_FAILURE() << "saved";
    } catch (const MeetingFileError& error) {
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("not a finite number")));
    }
    EXPECT_EQ(bytesOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")), stored);
    EXPECT_EQ(library.meetings()[0], session);
    EXPECT_EQ(MeetingLibrary(root()).meetings().size(), 1);
}

TEST_F(MeetingLibraryTest, BackgroundWritesEndWithTheLastStateInOrder)
{
    MeetingLibrary library(root());
    MeetingSession session = fullSession();
    MeetingSession other = fullSession();
    QList<std::pair<QUuid, quint64>> ended;
    // saveFinished reports the meeting id, the ticket saveInBackground returned and an empty error
    // on success.
    QObject::connect(&library, &MeetingLibrary::saveFinished, [&](const QUuid& id, quint64 ticket, const QString& error) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ended.append({id, ticket});
    });
    quint64 last = 0;
    for (int version = 0; version < 40; ++version) {
        session.title = QStringLiteral("Version %1").arg(version);
        // Minutes 0 to 39 make each version's updatedAt distinct.
        session.updatedAt = at(3, 10, version);
        last = library.saveInBackground(session);
        if (version == 20)
            library.saveInBackground(other);
    }
    // waitForWrites blocks until this meeting's queued writes are done.
    library.waitForWrites(session.id);

    EXPECT_EQ(jsonOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")).value(QStringLiteral("title")).toString(),
              QStringLiteral("Version 39"));
    ASSERT_FALSE(ended.isEmpty());
    // The meeting waited for ended with its last write; the other meeting's one write, waiting
    // in line behind it, may be reported after it or not yet.
    const auto lastOfSession = std::find_if(ended.crbegin(), ended.crend(), [&](const auto& report) { return report.first == session.id; });
    ASSERT_NE(lastOfSession, ended.crend());
    EXPECT_EQ(lastOfSession->second, last);
    // Each meeting's writes are reported in the order handed over (a waiting write replaced by a
    // newer one keeps its place in line, so the two meetings' reports may interleave either way).
    QMap<QUuid, quint64> lastOf;
    for (const auto& [id, ticket] : ended) {
        // lastOf.value gives 0 for an unseen id, and the check expects every ticket to be above 0,
        // so each meeting's first report passes and later ones must be larger.
        EXPECT_LT(lastOf.value(id), ticket);
        lastOf.insert(id, ticket);
    }
    const auto listed = std::find_if(library.meetings().cbegin(), library.meetings().cend(),
                                     [&](const MeetingSession& meeting) { return meeting.id == session.id; });
    ASSERT_NE(listed, library.meetings().cend());
    EXPECT_EQ(*listed, session);

    // A write handed over and then one made at once: the later one stays on disk.
    session.title = QStringLiteral("handed over");
    // The background write is queued first; the direct save after it must be what ends on disk.
    library.saveInBackground(session);
    session.title = QStringLiteral("saved at once");
    library.save(session);
    library.waitForWrites(session.id);
    EXPECT_EQ(jsonOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")).value(QStringLiteral("title")).toString(),
              QStringLiteral("saved at once"));

    // The library ends only after what it was handed is written.
    {
        MeetingLibrary closing(root());
        session.title = QStringLiteral("written before the end");
        closing.saveInBackground(other);
        closing.saveInBackground(session);
    }
    EXPECT_EQ(jsonOf(meetingFolder(session.id) + QStringLiteral("/meeting.json")).value(QStringLiteral("title")).toString(),
              QStringLiteral("written before the end"));
    // Two meetings: the session and the other one.
    EXPECT_EQ(MeetingLibrary(root()).meetings().size(), 2);
}

TEST_F(MeetingLibraryTest, AFailedBackgroundWriteIsReportedAndKeepsTheList)
{
    MeetingLibrary library(root());
    MeetingSession session = fullSession();
    library.save(session);
    // A folder where meeting.json goes cannot be replaced by a file, whoever runs the test.
    const QString record = meetingFolder(session.id) + QStringLiteral("/meeting.json");
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_TRUE(QDir().mkpath(record));
    QStringList errors;
    QObject::connect(&library, &MeetingLibrary::saveFinished,
                     [&](const QUuid&, quint64, const QString& error) { errors.append(error); });
    MeetingSession changed = session;
    changed.title = QStringLiteral("not written");
    // Writing the record fails because a folder stands where meeting.json goes; the error names
    // the record's path.
    library.saveInBackground(changed);
    library.waitForWrites(session.id);

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(record)) << errors[0].toStdString();
    // value(0) gives a default session if the list were empty, so the check also covers a list
    // that lost the meeting.
    EXPECT_EQ(library.meetings().value(0), session);
    EXPECT_TRUE(QFileInfo(record).isDir());

    // A session JSON cannot carry is refused before anything is handed over.
    changed.durationSeconds = std::numeric_limits<double>::infinity();
    // The refused session is never queued, so no saveFinished follows and the error count stays at
    // one.
    EXPECT_THROW(library.saveInBackground(changed), MeetingFileError);
    library.waitForWrites(session.id);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(MeetingLibraryTest, DeleteRemovesOnlyWhatIsInsideTheLibrary)
{
    MeetingLibrary library(root());
    MeetingSession kept = fullSession(), removed = fullSession();
    library.save(kept);
    library.save(removed);

    // Outside files reached through links in and in place of meeting folders stay.
    const QString outside = folder.filePath(QStringLiteral("outside"));
    write(outside + QStringLiteral("/precious.txt"), "keep");
    // A link inside the meeting folder points to a folder holding a file that must survive the
    // delete.
    ASSERT_TRUE(QFile::link(outside, meetingFolder(removed.id) + QStringLiteral("/linked")));
    library.deleteMeeting(removed.id);
    EXPECT_FALSE(QFileInfo::exists(meetingFolder(removed.id)));
    EXPECT_EQ(library.meetings().size(), 1);

    const QUuid linkedID = QUuid::createUuid();
    // A link named like a meeting folder, for an id the library does not list.
    ASSERT_TRUE(QFile::link(outside, meetingFolder(linkedID)));
    library.deleteMeeting(linkedID);
    // The link itself is gone, while the file it led to keeps its bytes.
    EXPECT_FALSE(QFileInfo(meetingFolder(linkedID)).isSymLink());
    EXPECT_EQ(bytesOf(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));

    // Unknown ids and ids without a folder are no error.
    library.deleteMeeting(QUuid::createUuid());
    // The folder is removed by hand first, so deleteMeeting finds no folder; it still drops the
    // meeting from the list.
    QDir(meetingFolder(kept.id)).removeRecursively();
    library.deleteMeeting(kept.id);
    EXPECT_TRUE(library.meetings().isEmpty());
}

TEST_F(MeetingLibraryTest, AFolderThatCannotBeRemovedKeepsTheMeetingListed)
{
    MeetingLibrary library(root());
    MeetingSession session = fullSession();
    library.save(session);
    // Without write rights on the folder its entries cannot be removed, so the delete fails.
    QFile::setPermissions(meetingFolder(session.id), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(meetingFolder(session.id)).isWritable())
        GTEST_SKIP() << "running with rights that ignore permissions";
    EXPECT_THROW(library.deleteMeeting(session.id), MeetingFileError);
    EXPECT_EQ(library.meetings().size(), 1);
    // Write rights are restored so the temporary folder can be cleaned up.
    QFile::setPermissions(meetingFolder(session.id), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Read in the background, the library starts empty; saves and deletes made meanwhile win over
// what was read, whether the reading saw them or not, and a broken record that was saved over
// meanwhile is not reported.
TEST_F(MeetingLibraryTest, SavesAndDeletesWhileReadingInTheBackgroundWin)
{
    // updatedAt values 1 to 5 fix their order in the list.
    MeetingSession kept = fullSession(), changed = fullSession(), removed = fullSession(), broken = fullSession(), repaired = fullSession();
    kept.updatedAt = at(1);
    changed.updatedAt = at(2);
    removed.updatedAt = at(3);
    broken.updatedAt = at(4);
    repaired.updatedAt = at(5);
    {
        MeetingLibrary library(root());
        for (const MeetingSession& session : {kept, changed, removed, broken, repaired})
            library.save(session);
    }
    // Both records are broken on disk; repaired is saved again during reading, broken is not.
    for (const MeetingSession& session : {broken, repaired})
        write(meetingFolder(session.id) + QStringLiteral("/meeting.json"), "not json");

    MeetingLibrary library(root(), MeetingLibrary::Reading::inBackground);
    EXPECT_TRUE(library.isLoading());
    // While reading runs in the background, the list starts empty.
    EXPECT_TRUE(library.meetings().isEmpty());
    changed.title = QStringLiteral("Changed while reading");
    changed.updatedAt = at(9);
    library.save(changed);
    library.save(repaired);
    MeetingSession fresh = fullSession();
    fresh.updatedAt = at(7);
    library.save(fresh);
    library.deleteMeeting(removed.id);

    ASSERT_TRUE(testsupport::waitUntil([&] { return !library.isLoading(); }, 10000));
    QList<QUuid> ids;
    for (const MeetingSession& session : library.meetings())
        ids.append(session.id);
    // Newest first: changed (9), fresh (7), repaired (5), kept (1). removed was deleted, and
    // broken is the one failure reported; repaired's broken file was saved over and is not
    // reported.
    EXPECT_EQ(ids, (QList<QUuid>{changed.id, fresh.id, repaired.id, kept.id}));
    EXPECT_EQ(library.meetings()[0].title, QStringLiteral("Changed while reading"));
    ASSERT_TRUE(library.errorMessage());
    EXPECT_TRUE(library.errorMessage()->startsWith(QStringLiteral("1 meeting record(s)"))) << library.errorMessage()->toStdString();
}

namespace {

// Every file beneath `root` with its bytes and permissions, links not followed.
QMap<QString, QPair<QByteArray, QFileDevice::Permissions>> snapshot(const QString& root)
{
    // Keyed by path, so two snapshots compare file for file.
    QMap<QString, QPair<QByteArray, QFileDevice::Permissions>> files;
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        files.insert(path, {bytesOf(path), QFileInfo(path).permissions()});
    }
    return files;
}

} // namespace

// A link in a meeting's place, or a link, FIFO, device, folder or oversized file in its record's or
// a page index's place, is never read or written through: that meeting counts as unreadable, the
// others are listed, and the files a link leads to stay byte for byte as they were.
TEST_F(MeetingLibraryTest, LinksAndSpecialFilesAreNeitherReadNorWrittenThrough)
{
    // Which path the case replaces: the meeting folder itself, its record, or one document's page
    // index.
    enum class Place { folder, record, index };
    struct Case {
        const char* name;
        Place place;
        std::function<bool(const QString& hostile, const QString& elsewhere)> make;
    };
    const auto link = [](const QString& target, const QString& path) { return QFile::link(target, path); };
    const QList<Case> cases{
        {"meeting folder linked to a folder elsewhere", Place::folder, [&](const QString& hostile, const QString& elsewhere) { return link(elsewhere, hostile); }},
        {"record linked to a record elsewhere", Place::record,
         [&](const QString& hostile, const QString& elsewhere) { return link(elsewhere + QStringLiteral("/meeting.json"), hostile); }},
        {"record linked to /dev/zero", Place::record, [&](const QString& hostile, const QString&) { return link(QStringLiteral("/dev/zero"), hostile); }},
        {"record is a FIFO", Place::record, [](const QString& hostile, const QString&) { return ::mkfifo(QFile::encodeName(hostile).constData(), 0600) == 0; }},
        {"record is a folder", Place::record, [](const QString& hostile, const QString&) { return QDir().mkdir(hostile); }},
        {"record is larger than any record", Place::record,
         [](const QString& hostile, const QString&) {
             QFile file(hostile);
             // A file one byte over the record limit, made by resizing, with no data written.
             return file.open(QIODevice::WriteOnly) && file.resize(meetingfiles::recordByteLimit + 1);
         }},
        {"page index linked to an index elsewhere", Place::index,
         [&](const QString& hostile, const QString& elsewhere) { return link(elsewhere + QLatin1Char('/') + QFileInfo(hostile).fileName(), hostile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary folder, so no case sees another's leftovers.
        testsupport::TempFolder place;
        const QString root = place.filePath(QStringLiteral("meetings"));
        const MeetingSession listed = fullSession();
        MeetingSession hostile = fullSession();
        MeetingLibrary(root).save(listed);
        // The hostile meeting is saved in a second library, to give links a real folder, record
        // and index to point at outside the root.
        MeetingLibrary(place.filePath(QStringLiteral("elsewhere"))).save(hostile);
        const QString elsewhere = place.filePath(QStringLiteral("elsewhere/")) + upper(hostile.id);
        const QString folderPath = root + QLatin1Char('/') + upper(hostile.id);
        QString hostilePath = folderPath;
        if (c.place == Place::record) {
            // The meeting folder is made empty, so only its record path is hostile.
            ASSERT_TRUE(QDir().mkdir(folderPath));
            hostilePath = folderPath + QStringLiteral("/meeting.json");
        } else if (c.place == Place::index) {
            // The meeting is saved into the root, then one of its index files is removed to free
            // its place for the hostile entry.
            MeetingLibrary(root).save(hostile);
            hostilePath = folderPath + QLatin1Char('/') + MeetingLibrary::indexFileName(hostile.documents[0].id);
            ASSERT_TRUE(QFile::remove(hostilePath));
        }
        ASSERT_TRUE(c.make(hostilePath, elsewhere));
        // Taken before the library reads, so any read or write through a link would show in the
        // comparison at the end.
        const auto outside = snapshot(place.filePath(QStringLiteral("elsewhere")));

        MeetingLibrary library(root);
        ASSERT_TRUE(library.errorMessage());
        EXPECT_TRUE(library.errorMessage()->startsWith(QStringLiteral("1 meeting record(s)")));
        QList<QUuid> ids;
        for (const MeetingSession& session : library.meetings())
            ids.append(session.id);
        // A broken index still counts as one failure in the error message.
        if (c.place == Place::index) {
            // The meeting stays listed; the document has no text until it is imported again, and
            // its next save leaves the link as it is.
            ASSERT_EQ(ids.size(), 2);
            ASSERT_TRUE(ids.contains(listed.id) && ids.contains(hostile.id));
            const MeetingSession& kept = library.meetings()[ids.indexOf(hostile.id)];
            EXPECT_TRUE(kept.documents[0].pages.isEmpty());
            EXPECT_NO_THROW(library.save(kept));
            EXPECT_TRUE(QFileInfo(hostilePath).isSymLink());
        } else {
            EXPECT_EQ(ids, QList<QUuid>{listed.id});
            // save must throw where the meeting folder is a link or the record's place holds
            // something other than a regular file; the oversized record is a regular file, so no
            // save is checked for it.
            if (c.place == Place::folder || PrivateFiles::entryAt(hostilePath) != PrivateFiles::Entry::file) {
                EXPECT_THROW(library.save(hostile), MeetingFileError);
            }
        }
        if (c.place == Place::folder) {
            const QString text = place.filePath(QStringLiteral("notes.txt"));
            write(text, "Agenda");
            // Importing into a meeting folder that is a link throws, so no document copy is
            // written where the link leads.
            EXPECT_THROW(MeetingDocument::importFile(text, folderPath), MeetingFileError);
        }
        EXPECT_EQ(snapshot(place.filePath(QStringLiteral("elsewhere"))), outside);
    }
}
