#pragma once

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

} // namespace pdffixtures
