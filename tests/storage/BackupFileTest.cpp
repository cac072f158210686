#include "storage/BackupFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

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
    EXPECT_FALSE(BackupFile::write(path + QStringLiteral("/inner.json"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), QByteArray("old"));

    error.clear();
    EXPECT_FALSE(BackupFile::read(folder.filePath(QStringLiteral("nothing.json")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(BackupFile::read(folder.path(), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
