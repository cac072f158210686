#include "platform/pdf/PdfText.h"

#include <poppler-qt6.h>

#include <memory>

std::optional<QList<PdfText::Page>> PdfText::readPages(const QString& path)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A locked document must not be asked for its pages: poppler answers garbage or crashes.
    if (!document || document->isLocked())
        return std::nullopt;
    QList<Page> pages;
    const int count = document->numPages();
    pages.reserve(count);
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        pages.append(Page{index, page ? page->text(QRectF()) : QString()});
    }
    return pages;
}
