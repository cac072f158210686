/*
 * Imports a PDF or plain-text file into a meeting folder. importFile checks the file and extracts
 * its text as numbered pages. It then copies the original under a fresh random name with
 * owner-only permissions and writes a page index beside it. Failures are thrown as
 * MeetingDocumentError, whose localizedDescription is the user's message, or as MeetingFileError.
 * importFileInBackground runs importFile on a pool thread, carries either error back as a value
 * and rethrows it in the coroutine. Text files are decoded as UTF-8, then as UTF-16 with a
 * byte-order mark, and otherwise as Latin 1.
 */
#include "meeting/model/MeetingDocumentImport.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/model/MeetingLog.h"
#include "platform/pdf/PdfText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

// localizedDescription() reads m_kind, m_fileName, m_page and m_limit, so they must be set before
// m_utf8 is built from it.
MeetingDocumentError::MeetingDocumentError(Kind kind, const QString& fileName, std::optional<int> page, qint64 limit)
    : m_kind(kind)
    , m_fileName(fileName)
    , m_page(page)
    , m_limit(limit)
    , m_utf8(localizedDescription().toUtf8())
{
}

QString MeetingDocumentError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::unsupported:
        return m_fileName + QStringLiteral(": choose a PDF, TXT or Markdown file.");
    case Kind::unreadable:
        return m_fileName + QStringLiteral(" could not be read. Check that it is available locally and is not password protected.");
    case Kind::noText:
        return m_fileName + QStringLiteral(" contains no readable text. For scanned PDFs, run OCR first and import the searchable PDF.");
    case Kind::tooLarge:
        return m_fileName + QStringLiteral(" is larger than 50 MB. Split it into smaller meeting documents.");
    case Kind::tooSlow: {
        // For tooSlow, m_limit is read as milliseconds: 2500 prints as 2.5 seconds.
        const QString seconds = QString::number(double(m_limit) / 1000.0);
        if (m_page)
            return m_fileName + QStringLiteral(" was not imported: reading the text of page %1 took longer than %2 seconds. The file may be damaged, or "
                                               "made to keep readers busy.").arg(QString::number(*m_page), seconds);
        return m_fileName + QStringLiteral(" was not imported: reading its text took longer than %1 seconds. Split it into smaller meeting "
                                           "documents.").arg(seconds);
    }
    case Kind::tooMuchText: {
        // For tooMuchText, m_limit is a character count and is printed as it is.
        const QString characters = QString::number(m_limit);
        if (m_page)
            return m_fileName + QStringLiteral(" was not imported: page %1 holds more than %2 characters of text.").arg(QString::number(*m_page), characters);
        return m_fileName + QStringLiteral(" was not imported: its text is longer than %1 characters. Split it into smaller meeting documents.").arg(characters);
    }
    case Kind::stopped:
        return m_fileName + QStringLiteral(" was not imported: the import was called off.");
    }
    // Reached only for a value outside the enumerators.
    return m_fileName;
}

namespace meetingdocuments {

namespace {

bool hasUnpairedSurrogate(const QString& text)
{
    // A high surrogate must be followed by a low one, which is then skipped; a low surrogate met
    // on its own is unpaired.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate()) {
            if (index + 1 >= text.size() || !text.at(index + 1).isLowSurrogate())
                return true;
            ++index;
        } else if (unit.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

std::optional<QString> decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // The whole buffer is decoded in one stateless call; any invalid sequence sets hasError and
    // yields no result, so the caller moves on to the next encoding.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeUtf16WithMark(const QByteArray& bytes)
{
    // A two-byte mark and an even length are required, since UTF-16 units are two bytes: a 5-byte
    // file is refused.
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    const auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
    QStringConverter::Encoding encoding;
    if (first == 0xFF && second == 0xFE)
        encoding = QStringConverter::Utf16LE;
    else if (first == 0xFE && second == 0xFF)
        encoding = QStringConverter::Utf16BE;
    else
        return std::nullopt;
    // The mark is dropped before decoding. Text with an unpaired surrogate is refused even when
    // the decoder reported no error.
    std::optional<QString> text = decodeWith(encoding, QByteArrayView(bytes).sliced(2));
    if (!text || hasUnpairedSurrogate(*text))
        return std::nullopt;
    return text;
}

enum class FileKind { pdf, text };

std::optional<FileKind> kindOf(const QString& extension)
{
    if (extension == QLatin1String("pdf"))
        return FileKind::pdf;
    // The caller lower-cases the extension first; txt, text, md and markdown all count as plain
    // text.
    if (extension == QLatin1String("txt") || extension == QLatin1String("text") || extension == QLatin1String("md")
        || extension == QLatin1String("markdown"))
        return FileKind::text;
    return std::nullopt;
}

// The path extension: what follows the last full stop of the name, when the name does not start
// with it.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 gives a name that starts with its only dot, such as ".pdf", no extension;
    // "notes.final.md" gives "md".
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

// Turns a PDF reader failure into the user's error and carries the limit that was exceeded; page
// arrives 1-based.
[[noreturn]] void throwFor(PdfText::Failure failure, const QString& name, int page, const PdfText::Limits& limits)
{
    using Kind = MeetingDocumentError::Kind;
    switch (failure) {
    case PdfText::Failure::documentTime:
        throw MeetingDocumentError(Kind::tooSlow, name, std::nullopt, limits.documentTime.count());
    case PdfText::Failure::pageTime:
        throw MeetingDocumentError(Kind::tooSlow, name, page, limits.pageTime.count());
    case PdfText::Failure::documentText:
        throw MeetingDocumentError(Kind::tooMuchText, name, std::nullopt, limits.documentCharacters);
    case PdfText::Failure::pageText:
        throw MeetingDocumentError(Kind::tooMuchText, name, page, limits.pageCharacters);
    case PdfText::Failure::stopped:
        throw MeetingDocumentError(Kind::stopped, name);
    case PdfText::Failure::unreadable:
        // unreadable, and any other value, falls through to the throw below the switch.
        break;
    }
    throw MeetingDocumentError(Kind::unreadable, name);
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    if (std::optional<QString> text = decodeWith(QStringConverter::Utf8, bytes))
        return *text;
    if (std::optional<QString> text = decodeUtf16WithMark(bytes))
        return *text;
    // Latin 1 maps every byte to a character, so this last step cannot fail.
    return QString::fromLatin1(bytes);
}

QCoro::Task<MeetingDocument> importFileInBackground(QString filePath, QString meetingFolder, std::shared_ptr<std::atomic<bool>> stop,
                                                    PdfText::Limits limits)
{
    using Outcome = std::variant<MeetingDocument, MeetingDocumentError, MeetingFileError>;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<Outcome> work = QtConcurrent::run([filePath, meetingFolder, stop, limits]() -> Outcome {
        try {
            // The lambda's own copy of the shared_ptr keeps the stop flag alive while importFile
            // uses the raw pointer.
            return importFile(filePath, meetingFolder, limits, stop.get());
        } catch (const MeetingDocumentError& error) {
            // Written here: an import called off by quitting has no caller left to report it.
            qCInfo(lcMeeting).noquote() << "A document was not imported:" << error.localizedDescription();
            // Errors travel back as values in the variant and are thrown again after the await.
            // Only these two error types are caught.
            return error;
        } catch (const MeetingFileError& error) {
            return error;
        }
    });
    // Suspends until the worker's outcome is ready; each error is rethrown as its own type, so
    // callers can catch them apart.
    const Outcome outcome = co_await work;
    if (const auto* error = std::get_if<MeetingDocumentError>(&outcome))
        throw *error;
    if (const auto* error = std::get_if<MeetingFileError>(&outcome))
        throw *error;
    co_return std::get<MeetingDocument>(outcome);
}

MeetingDocument importFile(const QString& filePath, const QString& meetingFolder, const PdfText::Limits& limits,
                           const std::atomic<bool>* stop)
{
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    // Lower-cased, so "Report.PDF" is accepted and stored with the extension "pdf".
    const QString extension = meetingdocuments::extensionOf(name).toLower();
    const std::optional<FileKind> kind = meetingdocuments::kindOf(extension);
    // The type is checked before existence, so a missing ".docx" is reported as unsupported, not
    // as not found.
    if (!kind)
        throw MeetingDocumentError(MeetingDocumentError::Kind::unsupported, name);

    // A missing file is a MeetingFileError, which the background wrapper passes on without
    // logging.
    if (!file.exists())
        throw MeetingFileError(QStringLiteral("The file “%1” could not be found.").arg(filePath));
    // A directory or other non-regular entry counts as unreadable.
    if (!file.isFile())
        throw MeetingDocumentError(MeetingDocumentError::Kind::unreadable, name);
    // The size is checked on the file's reported size, before anything is read.
    if (file.size() > meetingdocuments::sizeLimit)
        throw MeetingDocumentError(MeetingDocumentError::Kind::tooLarge, name);

    QList<MeetingDocumentPage> pages;
    if (*kind == FileKind::text) {
        // Latin 1 takes any bytes, so a text file always decodes.
        // The chosen file may be a link; its target, checked above, is what is read.
        const QString text = meetingdocuments::decodeText(meetingfiles::readAll(file.canonicalFilePath(), meetingdocuments::sizeLimit));
        // A text file holding only white space adds no page and ends in noText below; text that is
        // kept is stored untrimmed, unlike PDF pages.
        if (!text.trimmed().isEmpty())
            pages.append(MeetingDocumentPage{1, text});
    } else {
        const PdfText::Result read = PdfText::readPages(filePath, limits, stop);
        if (read.failure)
            throwFor(*read.failure, name, read.failedPage + 1, limits);
        for (const PdfText::Page& page : read.pages) {
            const QString trimmed = page.text.trimmed();
            if (!trimmed.isEmpty())
                pages.append(MeetingDocumentPage{page.index + 1, trimmed});
        }
    }
    if (pages.isEmpty())
        throw MeetingDocumentError(MeetingDocumentError::Kind::noText, name);
    // This is the last check of the stop flag, and it comes before the folder is touched, so an
    // import called off during extraction writes nothing.
    if (stop && stop->load())
        throw MeetingDocumentError(MeetingDocumentError::Kind::stopped, name);

    meetingfiles::makePrivateFolder(meetingFolder);
    meetingfiles::requireOwnFolder(meetingFolder);
    // Each import gets a fresh UUID name that keeps the extension, so two imports of the same
    // file, or of files with the same name, do not overwrite each other.
    const QString storedName =
        QStringLiteral("document-") + meetingjson::uuidText(QUuid::createUuid()) + QLatin1Char('.') + extension;
    const QString storedPath = meetingFolder + QLatin1Char('/') + storedName;
    // QFile::copy does not overwrite an existing target; it fails instead.
    if (!QFile::copy(filePath, storedPath))
        throw MeetingFileError(QStringLiteral("The file “%1” could not be copied into the meeting.").arg(name));
    // Limits the copy to owner read and write.
    if (!QFile::setPermissions(storedPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw MeetingFileError(QStringLiteral("The permissions of “%1” could not be set.").arg(storedPath));

    MeetingDocument document;
    document.name = name;
    document.storedFileName = storedName;
    document.pages = pages;
    document.importedAt = QDateTime::currentDateTimeUtc();
    // The index is compact JSON of the kept pages, named from document.id as this MeetingDocument
    // holds it. It is written atomically.
    const QByteArray index = QJsonDocument(MeetingDocumentPage::listToJson(pages)).toJson(QJsonDocument::Compact);
    meetingfiles::writeAtomically(meetingFolder + QLatin1Char('/') + MeetingLibrary::indexFileName(document.id), index);
    qCInfo(lcMeeting) << "Imported" << name << "with" << pages.size() << "page(s) of text";
    return document;
}

} // namespace meetingdocuments

MeetingDocument MeetingDocument::importFile(const QString& filePath, const QString& meetingFolder)
{
    // Synchronous import with default limits and no stop flag, so nothing can call it off.
    return meetingdocuments::importFile(filePath, meetingFolder, PdfText::Limits(), nullptr);
}
