#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

// How long reading a PDF's text may take and how much text it may give, for the whole document
// and for each page (characters counted in UTF-16 code units).
struct PdfTextLimits {
    std::chrono::milliseconds documentTime{60'000};
    std::chrono::milliseconds pageTime{10'000};
    qsizetype documentCharacters = 10'000'000;
    qsizetype pageCharacters = 200'000;
};

// The text of a PDF file, page by page. The PDF library reads it in a process of its own
// (quillvoice-pdf-text), ended the moment the reading is stopped or runs over its limits: a file
// of a few megabytes can unpack into gigabytes of drawing that take hours to go through, and a
// page being read cannot be interrupted otherwise.
class PdfText {
public:
    struct Page {
        int index = 0; // zero-based position in the document
        QString text;  // as the PDF library extracts it, untrimmed
    };

    using Limits = PdfTextLimits;

    enum class Failure {
        unreadable,    // not a PDF, locked with a password, or the reading process failed
        documentTime,  // the whole reading took longer than its limit
        pageTime,      // one page took longer than its limit
        documentText,  // more text than the document's limit
        pageText,      // one page gave more text than its limit
        stopped,       // `stop` was set
    };

    struct Result {
        QList<Page> pages;              // every page's text in page order, when nothing failed
        std::optional<Failure> failure;
        int failedPage = 0;             // zero-based page of a page's failure
    };

    // Reads every page in the calling thread, which waits for the reading process; `stop`, when
    // given, is looked at every few milliseconds, and its being set ends the reading at once.
    // Safe on any thread.
    static Result readPages(const QString& path, const Limits& limits = {}, const std::atomic<bool>* stop = nullptr);

    // The reading program: beside the installed program, in <bin>/../libexec/quillvoice, or
    // where the build made it.
    static QString readerProgram();
};
