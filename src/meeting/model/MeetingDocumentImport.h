#pragma once

#include "meeting/model/MeetingRecords.h"
#include "platform/pdf/PdfText.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

// Why a picked file could not become a meeting document; the text names the file.
class MeetingDocumentError : public std::exception {
public:
    // tooSlow and tooMuchText: a PDF whose reading ran over a limit of PdfText::Limits, for the
    // whole document or for one page; stopped: the import was called off before it ended.
    enum class Kind { unsupported, unreadable, noText, tooLarge, tooSlow, tooMuchText, stopped };

    // `page` (one-based) and `limit` (milliseconds for tooSlow, characters for tooMuchText) say
    // which limit a PDF ran over.
    MeetingDocumentError(Kind kind, const QString& fileName, std::optional<int> page = std::nullopt, qint64 limit = 0);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_fileName;
    std::optional<int> m_page;
    qint64 m_limit = 0;
    QByteArray m_utf8;
};

namespace meetingdocuments {

// Files above 50 MB (50 × 1024 × 1024 bytes) are refused; exactly the limit is accepted.
inline constexpr qint64 sizeLimit = 52428800;

// The text of a plain-text file: UTF-8 (a leading byte-order mark dropped); else UTF-16 when the
// bytes begin with a byte-order mark and decode cleanly; else ISO Latin 1, which takes any bytes.
// UTF-16 is never guessed without a mark, so a Windows-1252 note of even length is not read as
// UTF-16 garbage.
QString decodeText(const QByteArray& bytes);

// MeetingDocument::importFile() with the limits of a PDF's reading, and a flag that calls the
// import off: once it is set the PDF's reading ends within milliseconds and the import throws
// `stopped` before it writes anything.
MeetingDocument importFile(const QString& filePath, const QString& meetingFolder, const PdfText::Limits& limits,
                           const std::atomic<bool>* stop);

// importFile() on a worker thread; the document or the error arrives on the calling thread.
// Reading a 50 MB text or a 500-page PDF never holds up the caller's event loop. Setting `stop`
// calls the import off (the caller's quitting or closing the meeting need not wait for it).
QCoro::Task<MeetingDocument> importFileInBackground(QString filePath, QString meetingFolder,
                                                    std::shared_ptr<std::atomic<bool>> stop = {}, PdfText::Limits limits = {});

} // namespace meetingdocuments
