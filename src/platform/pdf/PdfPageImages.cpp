/*
 * Opens a PDF with poppler, reads each page's size once at opening, and later draws single pages
 * on request at a given pixel width. The poppler document stays behind the private Document
 * struct, so only this file depends on poppler.
 */
#include "platform/pdf/PdfPageImages.h"

#include <poppler-qt6.h>

struct PdfPageImages::Document {
    std::unique_ptr<Poppler::Document> pdf;
};

PdfPageImages::PdfPageImages(std::unique_ptr<Document> document, QList<QSizeF> sizes)
    : m_document(std::move(document))
    , m_sizes(std::move(sizes))
{
}

PdfPageImages::~PdfPageImages() = default;

std::unique_ptr<PdfPageImages> PdfPageImages::open(const QString& path)
{
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    // A locked document is never asked for its pages.
    if (!pdf || pdf->isLocked())
        return nullptr;
    // These settings are made once and hold for every later render call.
    pdf->setRenderHint(Poppler::Document::Antialiasing, true);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing, true);
    pdf->setPaperColor(Qt::white);
    QList<QSizeF> sizes;
    const int count = pdf->numPages();
    sizes.reserve(count);
    // Sizes are read here, so pageSize, pageCount and render's scaling never ask poppler for them
    // again.
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(index);
        QSizeF size = page ? page->pageSizeF() : QSizeF();
        // A page without a usable size is shown as a portrait A4 sheet.
        if (!(size.width() > 0 && size.height() > 0))
            size = QSizeF(595, 842);
        sizes.append(size);
    }
    // The constructor is private, so make_unique cannot reach it here.
    return std::unique_ptr<PdfPageImages>(new PdfPageImages(std::make_unique<Document>(Document{std::move(pdf)}), std::move(sizes)));
}

QSizeF PdfPageImages::pageSize(int index) const
{
    return index >= 0 && index < m_sizes.size() ? m_sizes[index] : QSizeF();
}

QImage PdfPageImages::render(int index, int width) const
{
    if (index < 0 || index >= m_sizes.size() || width <= 0)
        return {};
    const std::unique_ptr<Poppler::Page> page = m_document->pdf->page(index);
    if (!page)
        return {};
    // Points are 1/72 inch, so a 595-point-wide page drawn 1190 pixels wide gives 72 × 1190 / 595
    // = 144 dpi.
    const double dpi = 72.0 * width / m_sizes[index].width();
    return page->renderToImage(dpi, dpi);
}
