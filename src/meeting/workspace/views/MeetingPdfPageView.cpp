/*
 * Lays out every page of a PDF as a rectangle stacked down an inner canvas at the viewport's
 * width, paints those rectangles, and fetches page images from a one-thread pool whenever painting
 * finds an image missing or at the wrong width. showDocument opens the file and bumps a generation
 * counter; layoutPages computes the rectangles; goToPage and followScrolling keep the current page
 * in step with the scroll bar. paintPages calls requestDrawing, whose completion stores the image,
 * drops images far from view and repaints that page. The generation counter and the pending map
 * keep stale or duplicate renders from landing.
 */
#include "meeting/workspace/views/MeetingPdfPageView.h"

#include "platform/pdf/PdfPageImages.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Space around the column of pages, in logical pixels; gap is the space between two pages.
constexpr int margin = 16;
constexpr int gap = 12;
// Pages further than this from the ones in view give their images back.
constexpr int keptAround = 3;

} // namespace

// The scrolled widget; its paint events go to the owner, which holds the page rectangles in canvas
// coordinates.
class MeetingPdfPageView::Canvas : public QWidget {
public:
    Canvas(MeetingPdfPageView* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_owner->paintPages(painter, event->rect());
    }

private:
    MeetingPdfPageView* m_owner;
};

MeetingPdfPageView::MeetingPdfPageView(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("meeting.documentPreview.pdf"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas is sized by layoutPages to the full height of all pages; a resizable widget would
    // be forced to the viewport's size instead.
    setWidgetResizable(false);
    // One page is drawn at a time: the document is never used from two threads at once.
    m_drawing.setMaxThreadCount(1);
    m_canvas = new Canvas(this);
    setWidget(m_canvas);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MeetingPdfPageView::followScrolling);
}

MeetingPdfPageView::~MeetingPdfPageView()
{
    // Lets any render still running finish before the view's members are destroyed.
    m_drawing.waitForDone();
}

int MeetingPdfPageView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

QList<int> MeetingPdfPageView::drawnPages() const
{
    QList<int> pages = m_images.keys();
    std::sort(pages.begin(), pages.end());
    return pages;
}

void MeetingPdfPageView::finishDrawing()
{
    m_drawing.waitForDone();
    // Delivers the watchers' queued finished signals, so the finished images are stored before
    // this returns.
    QCoreApplication::sendPostedEvents();
}

void MeetingPdfPageView::showDocument(const QString& path, int page)
{
    bool opened = false;
    // Reopening happens only for a new path or when nothing is open; the same path just moves to
    // the page.
    if (!m_document || path != m_path) {
        // Renders still running for the old document see a different generation when they finish
        // and throw their result away.
        ++m_generation;
        m_images.clear();
        m_pending.clear();
        m_path = path;
        // If no document results, pageCount is 0, so layout, paging and painting all see an empty
        // view.
        m_document = path.isEmpty() ? nullptr : std::shared_ptr<PdfPageImages>(PdfPageImages::open(path));
        m_current = 0;
        layoutPages();
        opened = true;
    }
    if (pageCount() > 0) {
        // Clamps the 1-based page to an index: page 0 gives 0, page 12 of a 5-page file gives 4.
        const int index = std::max(0, std::min(page - 1, pageCount() - 1));
        // A freshly opened document always scrolls, even to index 0, because the scroll bar may
        // still hold the old position.
        if (opened || index != m_current)
            goToPage(index);
    }
    m_canvas->update();
}

void MeetingPdfPageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Page tops move with the width, so the current page is scrolled back into place after
    // relayout.
    layoutPages();
    if (pageCount() > 0)
        goToPage(m_current);
}

void MeetingPdfPageView::layoutPages()
{
    const int width = viewport()->width();
    // Example: a 400-pixel viewport gives 368-pixel pages; 80 is the floor for very narrow views.
    m_pageWidth = std::max(80, width - 2 * margin);
    m_pageRects.clear();
    int y = margin;
    for (int index = 0; index < pageCount(); ++index) {
        const QSizeF size = m_document->pageSize(index);
        // Height follows the page's aspect ratio: a 612 × 792 page at width 368 is 476 high.
        const int height = std::max(1, qRound(m_pageWidth * size.height() / size.width()));
        m_pageRects.append(QRect(margin, y, m_pageWidth, height));
        y += height + gap;
    }
    // y ends with a trailing gap, which is replaced by the bottom margin; with no pages the canvas
    // fills the viewport.
    m_canvas->resize(width, m_pageRects.isEmpty() ? viewport()->height() : y - gap + margin);
}

void MeetingPdfPageView::goToPage(int index)
{
    m_current = index;
    // Keeps followScrolling from recomputing the page from this value, which the scroll bar may
    // clamp short of the page top.
    m_scrolling = true;
    verticalScrollBar()->setValue(m_pageRects[index].top() - margin);
    m_scrolling = false;
}

void MeetingPdfPageView::followScrolling(int value)
{
    if (m_scrolling || m_pageRects.isEmpty())
        return;
    // Scrolled to the end, the last page is the one being read even when it cannot reach the top.
    if (value > 0 && value >= verticalScrollBar()->maximum()) {
        m_current = static_cast<int>(m_pageRects.size()) - 1;
        return;
    }
    const int top = value + margin;
    // First page whose bottom plus gap reaches the top of the view: at value 500 the top is 516,
    // page 0 (16 to 491) ends at 503, so page 1 is current.
    const auto page = std::find_if(m_pageRects.cbegin(), m_pageRects.cend(), [top](const QRect& rect) { return rect.bottom() + gap >= top; });
    m_current = static_cast<int>(page == m_pageRects.cend() ? m_pageRects.size() - 1 : page - m_pageRects.cbegin());
}

void MeetingPdfPageView::paintPages(QPainter& painter, const QRect& exposed)
{
    const Appearance appearance = KitPainter::appearance(this);
    painter.fillRect(exposed, LoftPalette::windowBase().resolve(appearance));
    // Width in device pixels: 368 logical pixels at a ratio of 2 wants 736.
    const int wanted = qRound(m_pageWidth * devicePixelRatioF());
    for (int index = 0; index < m_pageRects.size(); ++index) {
        const QRect& rect = m_pageRects[index];
        if (!rect.intersects(exposed))
            continue;
        painter.fillRect(rect, Qt::white);
        const auto image = m_images.constFind(index);
        if (image != m_images.cend()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // An image of an older width is still drawn, scaled into the rectangle, until its
            // replacement arrives.
            painter.drawImage(rect, *image);
        }
        if (image == m_images.cend() || image->width() != wanted)
            requestDrawing(index);
        painter.setPen(LoftPalette::hairline().resolve(appearance));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void MeetingPdfPageView::requestDrawing(int index)
{
    const int width = qRound(m_pageWidth * devicePixelRatioF());
    // A render already pending at this width is not started again; one pending at another width is
    // superseded here.
    if (m_pending.value(index) == width)
        return;
    m_pending.insert(index, width);
    auto* watcher = new QFutureWatcher<QImage>(this);
    const int generation = m_generation;
    // Runs on this object's thread once the render finishes.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, index, width, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        // Clears the pending mark only if no newer request at another width has replaced it.
        if (m_pending.value(index) == width)
            m_pending.remove(index);
        QImage image = watcher->result();
        // A width changed since the request (resize or screen change) makes the image useless;
        // painting asks again at the new width.
        if (image.isNull() || width != qRound(m_pageWidth * devicePixelRatioF()))
            return;
        m_images.insert(index, std::move(image));
        forgetDistantImages();
        if (index < m_pageRects.size())
            m_canvas->update(m_pageRects[index]);
    });
    // The worker holds its own reference, so the document outlives a showDocument that replaces
    // m_document.
    const std::shared_ptr<PdfPageImages> document = m_document;
    watcher->setFuture(QtConcurrent::run(&m_drawing, [document, index, width] { return document->render(index, width); }));
}

void MeetingPdfPageView::forgetDistantImages()
{
    // The canvas sits at the scroll value, so this is the visible strip in canvas coordinates.
    const int top = verticalScrollBar()->value();
    const QRect visible(0, top, viewport()->width(), viewport()->height());
    int first = static_cast<int>(m_pageRects.size());
    int last = -1;
    for (int index = 0; index < m_pageRects.size(); ++index) {
        if (m_pageRects[index].intersects(visible)) {
            first = std::min(first, index);
            last = std::max(last, index);
        }
    }
    // When no page is in view nothing is dropped.
    if (last < 0)
        return;
    for (auto it = m_images.begin(); it != m_images.end();) {
        // With pages 5 and 6 in view, images for pages 2 to 9 are kept.
        if (it.key() < first - keptAround || it.key() > last + keptAround)
            it = m_images.erase(it);
        else
            ++it;
    }
}

#include "moc_MeetingPdfPageView.cpp"
