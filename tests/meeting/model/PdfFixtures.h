#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Small PDF files for the document tests, written with QPdfWriter.
namespace pdffixtures {

// One page per text; an empty text gives a blank page.
void writeTextPdf(const QString& path, const QStringList& pageTexts);
// One page holding only a drawn image, no text.
void writeImagePdf(const QString& path);
// A copy of `source` that opens only with a password (qpdf, 256-bit AES). Answers whether qpdf
// made it.
bool writeLockedCopy(const QString& source, const QString& destination);
// `pages` pages that all draw one compressed stream which unpacks to `drawingBytes` bytes of
// lines, then write "Agenda": a file of about 5 MB per gigabyte of drawing, which takes the PDF
// library seconds or minutes per page to go through.
void writeSlowPdf(const QString& path, int pages, qint64 drawingBytes);
// How many PDF reading processes (quillvoice-pdf-text) this process has started that still exist.
int pdfReadersRunning();
// The process ids of the PDF reading processes whose parent is `parent`.
QList<qint64> pdfReaders(qint64 parent);
// Whether process `processId` exists and has not ended (a zombie has).
bool isRunning(qint64 processId);
// The processor time process `processId` has used, in seconds; 0 when it does not exist.
double processorSeconds(qint64 processId);

} // namespace pdffixtures
