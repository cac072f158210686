#pragma once

#include <QList>
#include <QString>

#include <optional>

// The text of a PDF file, page by page.
class PdfText {
public:
    struct Page {
        int index = 0; // zero-based position in the document
        QString text;  // as the PDF library extracts it, untrimmed
    };

    // Every page's text in page order; absent when the file cannot be opened as a PDF or is
    // locked with a password. Safe on any thread (each call opens its own document).
    static std::optional<QList<Page>> readPages(const QString& path);
};
