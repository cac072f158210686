#pragma once

#include "meeting/model/MeetingRecords.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Why a picked file could not become a meeting document; the text names the file.
class MeetingDocumentError : public std::exception {
public:
    enum class Kind { unsupported, unreadable, noText, tooLarge };

    MeetingDocumentError(Kind kind, const QString& fileName);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_fileName;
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

// MeetingDocument::importFile() on a worker thread; the document or the error arrives on the
// calling thread. Reading a 50 MB text or a 500-page PDF never holds up the caller's event loop.
QCoro::Task<MeetingDocument> importFileInBackground(QString filePath, QString meetingFolder);

} // namespace meetingdocuments
