// quillvoice-pdf-text FILE: writes the text of a PDF file's pages to standard output, for
// PdfText, which runs it as a process of its own so that a reading can be ended at any moment.
//
// What it writes, in this order:
//   "N <pages>\n"                     once the document is open
//   "P <index> <bytes>\n" + bytes     for each page in order: its text in UTF-8
//   "E\n"                             after the last page
// or "U\n" alone when the file cannot be opened as a PDF or is locked with a password.
#include <poppler-qt6.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

void put(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillvoice-pdf-text FILE\n");
        return 64;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // A file made to unpack into more than memory can hold ends this process, not the machine.
    // (The address sanitizer reserves far more address space than this; its builds go without.)
    const rlim_t addressSpace = rlim_t(4) << 30;
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromLocal8Bit(argv[1]));
    // A locked document must not be asked for its pages: poppler answers garbage or crashes.
    if (!document || document->isLocked()) {
        put("U\n");
        return 0;
    }
    const int count = document->numPages();
    put("N " + QByteArray::number(count) + '\n');
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        const QByteArray text = page ? page->text(QRectF()).toUtf8() : QByteArray();
        put("P " + QByteArray::number(index) + ' ' + QByteArray::number(text.size()) + '\n' + text);
    }
    put("E\n");
    return 0;
}
