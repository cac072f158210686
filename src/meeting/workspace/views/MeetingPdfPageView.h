#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QThreadPool>

#include <memory>

class PdfPageImages;

// The pages of a PDF file one below the other, each scaled to the view's width, scrolled so that
// the page asked for is in view. Pages are drawn on a worker thread as they come into view. A file
// that cannot be opened (missing, not a PDF, locked with a password) leaves the view empty.
class MeetingPdfPageView : public QScrollArea {
    Q_OBJECT
public:
    explicit MeetingPdfPageView(QWidget* parent = nullptr);
    ~MeetingPdfPageView() override;

    // Shows the file at the 1-based page: the file is opened again when it differs from the one
    // shown or none is open; the page is clamped to the document's first and last page. An empty
    // path shows nothing.
    void showDocument(const QString& path, int page);

    QString path() const { return m_path; }
    int pageCount() const;
    // The 1-based page in view; 0 while no document is open.
    int currentPage() const { return m_document ? m_current + 1 : 0; }
    // The indexes of the pages drawn so far at the present width.
    QList<int> drawnPages() const;
    // Waits for the pages being drawn and shows them (for the tests).
    void finishDrawing();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    friend class Canvas;

    void layoutPages();
    void goToPage(int index);
    void followScrolling(int value);
    void paintPages(QPainter& painter, const QRect& exposed);
    void requestDrawing(int index);
    void forgetDistantImages();

    Canvas* m_canvas;
    QThreadPool m_drawing;
    QString m_path;
    std::shared_ptr<PdfPageImages> m_document;
    int m_generation = 0;
    int m_current = 0;
    int m_pageWidth = 0;
    bool m_scrolling = false;
    QList<QRect> m_pageRects;
    QHash<int, QImage> m_images;
    QHash<int, int> m_pending;
};
