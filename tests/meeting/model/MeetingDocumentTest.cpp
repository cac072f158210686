#include "AwaitTask.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

#include "meeting/model/MeetingDocumentImport.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file of `size` bytes that starts with a line of text and is a hole after it.
// A text file of `size` bytes of plain words. Words, not a sparse file's zeros: each zero would
// take six characters of the stored page index, and a sanitized build on a busy machine then spends
// minutes on what a user's file never holds.
void writeLarge(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line = QByteArray("Agenda item and its notes\n").repeated(40000);
    for (qint64 written = 0; written < size; written += line.size())
        ASSERT_EQ(file.write(line), line.size());
    ASSERT_TRUE(file.resize(size));
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

std::optional<MeetingDocumentError::Kind> importError(const QString& path, const QString& folder, QString* description = nullptr)
{
    try {
        MeetingDocument::importFile(path, folder);
    } catch (const MeetingDocumentError& error) {
        if (description)
            *description = error.localizedDescription();
        return error.kind();
    }
    return std::nullopt;
}

class MeetingDocumentTest : public ::testing::Test {
protected:
    QString source(const QString& name) const { return folder.filePath(name); }
    QString meeting() const { return folder.filePath(QStringLiteral("meetings/ABC")); }

    testsupport::TempFolder folder;
};

} // namespace

TEST_F(MeetingDocumentTest, PdfPagesKeepTheirNumbersAcrossBlankPages)
{
    const QString pdf = source(QStringLiteral("Brief.pdf"));
    pdffixtures::writeTextPdf(pdf, {QStringLiteral("Opening page"), QString(), QStringLiteral("Budget for Q3"), QString(),
                                    QStringLiteral("Closing page")});
    const MeetingDocument document = MeetingDocument::importFile(pdf, meeting());
    ASSERT_EQ(document.pages.size(), 3);
    EXPECT_EQ(document.pages[0].number, 1);
    EXPECT_EQ(document.pages[1].number, 3);
    EXPECT_EQ(document.pages[2].number, 5);
    EXPECT_EQ(document.pages[1].text, QStringLiteral("Budget for Q3"));
    EXPECT_EQ(document.name, QStringLiteral("Brief.pdf"));
    EXPECT_TRUE(document.storedFileName.startsWith(QStringLiteral("document-")) && document.storedFileName.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(bytesOf(meeting() + QLatin1Char('/') + document.storedFileName), bytesOf(pdf));

    const QString image = source(QStringLiteral("scan.pdf"));
    pdffixtures::writeImagePdf(image);
    QString description;
    EXPECT_EQ(importError(image, meeting(), &description), MeetingDocumentError::Kind::noText);
    EXPECT_EQ(description, QStringLiteral("scan.pdf contains no readable text. For scanned PDFs, run OCR first and import the searchable PDF."));

    const QString locked = source(QStringLiteral("Locked.pdf"));
    ASSERT_TRUE(pdffixtures::writeLockedCopy(pdf, locked));
    EXPECT_EQ(importError(locked, meeting(), &description), MeetingDocumentError::Kind::unreadable);
    EXPECT_EQ(description, QStringLiteral("Locked.pdf could not be read. Check that it is available locally and is not password protected."));

    write(source(QStringLiteral("fake.pdf")), "%PDF-1.4 not really");
    EXPECT_EQ(importError(source(QStringLiteral("fake.pdf")), meeting()), MeetingDocumentError::Kind::unreadable);
}

TEST_F(MeetingDocumentTest, TextImportWritesAPrivateCopyAndIndex)
{
    write(source(QStringLiteral("Agenda.MD")), "\n  # Agenda\r\n\r\n1. Budget  \n");
    const MeetingDocument first = MeetingDocument::importFile(source(QStringLiteral("Agenda.MD")), meeting());
    const MeetingDocument second = MeetingDocument::importFile(source(QStringLiteral("Agenda.MD")), meeting());
    ASSERT_EQ(first.pages.size(), 1);
    EXPECT_EQ(first.pages[0], (MeetingDocumentPage{1, QStringLiteral("\n  # Agenda\r\n\r\n1. Budget  \n")}));
    EXPECT_TRUE(first.storedFileName.endsWith(QStringLiteral(".md")));
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.storedFileName, second.storedFileName);

    const QString copy = meeting() + QLatin1Char('/') + first.storedFileName;
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(meeting()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const QByteArray index = bytesOf(meeting() + QLatin1Char('/') + MeetingLibrary::indexFileName(first.id));
    EXPECT_FALSE(index.contains("\n    ")); // compact
    EXPECT_EQ(MeetingDocumentPage::listFromJson(QJsonDocument::fromJson(index).array()), first.pages);
}

TEST_F(MeetingDocumentTest, FilesThatDoNotImport)
{
    QDir().mkpath(source(QStringLiteral("folder.txt")));
    write(source(QStringLiteral("notes.docx")), "text");
    write(source(QStringLiteral("empty.txt")), "");
    write(source(QStringLiteral("blank.markdown")), " \n\t\r\n ");
    write(source(QStringLiteral("noextension")), "text");
    struct Case {
        const char* name;
        MeetingDocumentError::Kind kind;
        const char* description;
    };
    const QList<Case> cases = {
        {"notes.docx", MeetingDocumentError::Kind::unsupported, "notes.docx: choose a PDF, TXT or Markdown file."},
        {"noextension", MeetingDocumentError::Kind::unsupported, "noextension: choose a PDF, TXT or Markdown file."},
        {"empty.txt", MeetingDocumentError::Kind::noText, nullptr},
        {"blank.markdown", MeetingDocumentError::Kind::noText, nullptr},
        {"folder.txt", MeetingDocumentError::Kind::unreadable, nullptr},
    };
    for (const Case& testCase : cases) {
        QString description;
        EXPECT_EQ(importError(source(QLatin1String(testCase.name)), meeting(), &description), testCase.kind) << testCase.name;
        if (testCase.description) {
            EXPECT_EQ(description, QLatin1String(testCase.description));
        }
    }
    EXPECT_THROW(MeetingDocument::importFile(source(QStringLiteral("missing.txt")), meeting()), MeetingFileError);
    EXPECT_FALSE(QFileInfo::exists(meeting())); // nothing was written for a refused file
}

TEST_F(MeetingDocumentTest, TextEncodings)
{
    const QString text = QStringLiteral("  Café – “naïve” 𝄞\n");
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (const QChar unit : text) {
        utf16le.append(char(unit.unicode() & 0xFF)).append(char(unit.unicode() >> 8));
        utf16be.append(char(unit.unicode() >> 8)).append(char(unit.unicode() & 0xFF));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const QList<Case> cases = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {"UTF-16 little-endian with its mark", utf16le, text},
        {"UTF-16 big-endian with its mark", utf16be, text},
        // Windows-1252 "Café ‘x’" (even length): never guessed as UTF-16.
        {"cp1252 of even length", QByteArray("Caf\xE9 \x91x\x92", 8), QString::fromLatin1("Caf\xE9 \x91x\x92", 8)},
        {"cp1252 of odd length", QByteArray("na\xEFve", 5), QString::fromLatin1("na\xEFve", 5)},
        {"a UTF-16 mark with a lone surrogate", QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6), QString::fromLatin1("\xFF\xFE\x00\xD8\x41\x00", 6)},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(meetingdocuments::decodeText(testCase.bytes), testCase.expected) << testCase.name;

    write(source(QStringLiteral("notes.txt")), QByteArray("\n caf\xE9 \n", 8));
    const MeetingDocument document = MeetingDocument::importFile(source(QStringLiteral("notes.txt")), meeting());
    EXPECT_EQ(document.pages[0].text, QString::fromLatin1("\n caf\xE9 \n", 8));
}

TEST_F(MeetingDocumentTest, TheSizeLimitAndImportOffTheCallersThread)
{
    const QString atLimit = source(QStringLiteral("limit.txt"));
    const QString overLimit = source(QStringLiteral("over.txt"));
    writeLarge(atLimit, 52428800);
    writeLarge(overLimit, 52428801);
    EXPECT_EQ(importError(overLimit, meeting()), MeetingDocumentError::Kind::tooLarge);

    // The caller's event loop keeps turning while the 50 MB file is read: the task is still
    // pending when control comes back, and delivers the document later.
    const auto outcome = testsupport::startTask(meetingdocuments::importFileInBackground(atLimit, meeting()));
    EXPECT_FALSE(outcome->finished);
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished; }, 120000));
    ASSERT_TRUE(outcome->value) << "import failed";
    EXPECT_EQ(outcome->value->pages[0].text.size(), 52428800);

    const auto refused = testsupport::startTask(meetingdocuments::importFileInBackground(overLimit, meeting()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused->finished; }, 60000));
    ASSERT_TRUE(refused->errorAs<MeetingDocumentError>());
    EXPECT_EQ(refused->errorAs<MeetingDocumentError>()->localizedDescription(),
              QStringLiteral("over.txt is larger than 50 MB. Split it into smaller meeting documents."));
}

namespace {

std::optional<MeetingDocumentError> pdfImportError(const QString& path, const QString& folder, const PdfText::Limits& limits)
{
    try {
        meetingdocuments::importFile(path, folder, limits, nullptr);
    } catch (const MeetingDocumentError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// A PDF is read within limits of time and text, for the whole document and for each page; one
// that runs over a limit is refused with a message naming it, and nothing lands in the meeting.
// The slow file is a few hundred kilobytes whose pages all draw the same 64 MiB of lines, each
// page far longer to read than the limits here.
TEST_F(MeetingDocumentTest, APdfOverItsLimitsIsRefusedAndSaysWhich)
{
    using std::chrono::hours;
    using std::chrono::milliseconds;
    const QString slow = source(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 40, qint64(64) << 20);
    const QString text = source(QStringLiteral("text.pdf"));
    pdffixtures::writeTextPdf(text, {QStringLiteral("Budget"), QStringLiteral("Staffing plan"), QStringLiteral("Risks")});
    struct Case {
        QString file;
        PdfText::Limits limits;
        MeetingDocumentError::Kind kind;
        QString description;
    };
    const QList<Case> cases{
        {slow, {hours(1), milliseconds(200), 1000, 1000}, MeetingDocumentError::Kind::tooSlow,
         QStringLiteral("slow.pdf was not imported: reading the text of page 1 took longer than 0.2 seconds. The file may be damaged, or made "
                        "to keep readers busy.")},
        {slow, {milliseconds(300), hours(1), 1000, 1000}, MeetingDocumentError::Kind::tooSlow,
         QStringLiteral("slow.pdf was not imported: reading its text took longer than 0.3 seconds. Split it into smaller meeting documents.")},
        {text, {hours(1), hours(1), 1000, 8}, MeetingDocumentError::Kind::tooMuchText,
         QStringLiteral("text.pdf was not imported: page 2 holds more than 8 characters of text.")},
        {text, {hours(1), hours(1), 20, 1000}, MeetingDocumentError::Kind::tooMuchText,
         QStringLiteral("text.pdf was not imported: its text is longer than 20 characters. Split it into smaller meeting documents.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        const std::optional<MeetingDocumentError> error = pdfImportError(c.file, meeting(), c.limits);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->localizedDescription(), c.description);
        EXPECT_EQ(pdffixtures::pdfReadersRunning(), 0);
        EXPECT_FALSE(QFileInfo::exists(meeting()));
    }
}

// A program killed while its PDF reading process works on a page takes the reading process with
// it at once. A page here takes the test build's reading process half a minute, so one left
// behind would still be busy with it after the wait below (it ends when it next writes).
TEST_F(MeetingDocumentTest, AKilledProgramTakesItsReadingProcessWithIt)
{
    const QString slow = source(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 4, qint64(64) << 20);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pdf_reading_child"), {slow});
    ASSERT_TRUE(program.waitForStarted(10000));
    QList<qint64> readers;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        readers = pdffixtures::pdfReaders(program.processId());
        return readers.size() == 1;
    }, 60000));
    // Opening the file takes milliseconds: after a quarter of a second of work the reading process
    // is inside the first page, past its first write.
    const qint64 reader = readers.first();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pdffixtures::processorSeconds(reader) >= 0.25; }, 60000));

    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !pdffixtures::isRunning(reader); }, 10000));
    if (pdffixtures::isRunning(reader))
        ::kill(pid_t(reader), SIGKILL);
}

// Calling an import off ends the PDF's reading process at once, however long its page would
// take, and the import writes nothing.
TEST_F(MeetingDocumentTest, CallingAnImportOffEndsTheReadingAtOnce)
{
    const QString slow = source(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 4, qint64(64) << 20);
    const PdfText::Limits unlimited{std::chrono::hours(24), std::chrono::hours(24), 1000000, 1000000};
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    const auto outcome = testsupport::startTask(meetingdocuments::importFileInBackground(slow, meeting(), stop, unlimited));
    ASSERT_TRUE(testsupport::waitUntil([] { return pdffixtures::pdfReadersRunning() == 1; }, 60000));
    stop->store(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished; }, 600000));
    ASSERT_TRUE(outcome->errorAs<MeetingDocumentError>());
    EXPECT_EQ(outcome->errorAs<MeetingDocumentError>()->kind(), MeetingDocumentError::Kind::stopped);
    EXPECT_EQ(pdffixtures::pdfReadersRunning(), 0);
    EXPECT_FALSE(QFileInfo::exists(meeting()));
}
