/*
 * Checks BackupFile's whole-file write and its capped read. A second write replaces the first and
 * leaves nothing else in the folder. Failed writes and reads answer false or no value with a
 * non-empty error, and leave an existing file as it was. Reads accept only regular files no larger
 * than the cap passed in. Each test works in its own temporary folder.
 */
#include "storage/BackupFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// Reads the file straight through QFile and returns empty bytes when it cannot be opened, so the
// checks of what lies on disk do not depend on BackupFile::read.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BackupFileTest, WritesWholeFilesAndReadsThemBack)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("quillvoice_notes.json"));
    QString error;
    // The first write creates the file and the second must replace it whole: the file must hold
    // "[1, 2]" with nothing left over from "[1]".
    ASSERT_TRUE(BackupFile::write(path, "[1]", &error)) << qPrintable(error);
    ASSERT_TRUE(BackupFile::write(path, "[1, 2]", &error)) << qPrintable(error);
    EXPECT_EQ(contents(path), QByteArray("[1, 2]"));
    const auto read = BackupFile::read(path, &error);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, QByteArray("[1, 2]"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quillvoice_notes.json")});
}

TEST(BackupFileTest, FailuresSaySo)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("backup.json"));
    // Written first so the three failing writes below can be shown to have left its "old" bytes in
    // place.
    ASSERT_TRUE(BackupFile::write(path, "old"));

    QString error;
    // A folder that does not exist.
    EXPECT_FALSE(BackupFile::write(folder.filePath(QStringLiteral("missing/backup.json")), "new", &error));
    EXPECT_FALSE(error.isEmpty());

    // A path that names a folder.
    error.clear();
    EXPECT_FALSE(BackupFile::write(folder.path(), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    // A path below a file.
    error.clear();
    // The parent of this path is a regular file, so nothing can be created below it.
    EXPECT_FALSE(BackupFile::write(path + QStringLiteral("/inner.json"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), QByteArray("old"));

    error.clear();
    // A file that does not exist, and then a folder, must both give no value and a non-empty
    // error.
    EXPECT_FALSE(BackupFile::read(folder.filePath(QStringLiteral("nothing.json")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(BackupFile::read(folder.path(), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(BackupFileTest, ReadsOnlyRegularFilesAndCapsTheBytesRead)
{
    testsupport::TempFolder folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo.json"));
    // A FIFO exists at its path but is not a regular file. The read must refuse it without opening
    // it, as the case comment below explains.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString exact = folder.filePath(QStringLiteral("exact.json"));
    const QString over = folder.filePath(QStringLiteral("over.json"));
    // 64 and 65 bytes bracket the cap of 64 that the loop passes as read's third argument.
    ASSERT_TRUE(BackupFile::write(exact, QByteArray(64, 'x')));
    ASSERT_TRUE(BackupFile::write(over, QByteArray(65, 'x')));

    struct Case {
        const char* name;
        QString path;
        bool accepted;
    };
    const Case cases[] = {
        // Reports no size and never ends.
        {"an endless device", QStringLiteral("/dev/zero"), false},
        // Opening it for reading would wait for a writer.
        {"a FIFO", fifo, false},
        // A regular file that reports a size of 0 but holds more than the cap.
        {"a file whose reported size is wrong", QStringLiteral("/proc/self/maps"), false},
        {"a file of exactly the cap", exact, true},
        {"a file one byte over the cap", over, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QString error;
        // Accepted means a value and an empty error; refused means no value and some error. The
        // two checks must therefore agree for every case.
        const auto read = BackupFile::read(testCase.path, &error, 64);
        EXPECT_EQ(read.has_value(), testCase.accepted);
        EXPECT_EQ(error.isEmpty(), testCase.accepted) << qPrintable(error);
    }
}

} // namespace
