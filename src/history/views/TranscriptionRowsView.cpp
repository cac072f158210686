/*
 * Shows the transcription history as one column of full-width rows drawn by the card delegate, and
 * keeps two parallel per-row vectors: a height and whether that height is measured or still an
 * estimate. A top-offset table is built from the heights only when it is needed, and every content
 * position, hit test and scroll range comes from it. Rows get their real height when painting
 * finds them on screen, when scrollTo reaches them, or a few at a time from a zero-interval idle
 * timer that walks a cursor down the list. Model inserts, removals, data changes and width changes
 * keep the vectors, the unmeasured count and the idle cursor in step with the model.
 */
#include "history/views/TranscriptionRowsView.h"

#include "history/views/FullWidthTranscriptionCard.h"
#include "history/views/TranscriptionListModel.h"
#include "history/views/TranscriptionRowsAccessible.h"
#include "ui/kit/KitPainter.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>

TranscriptionRowsView::TranscriptionRowsView(TranscriptionListModel& model, FullWidthTranscriptionCard& card, QWidget* parent)
    : QAbstractItemView(parent)
    , m_model(model)
    , m_card(card)
{
    setModel(&m_model);
    setItemDelegate(&m_card);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Function-local static: the accessibility factory is installed once per process, by the first
    // view built, however many views follow.
    static const bool accessibleRows = [] {
        QAccessible::installFactory(transcriptionRowsAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleRows);
    // Builds the estimated heights at once, so the scroll range and hit tests work before anything
    // has been painted.
    rebuildFromModel();
}

QUuid TranscriptionRowsView::idOf(int row) const
{
    return m_model.entry(row).id;
}

int TranscriptionRowsView::layoutWidth() const
{
    // At least 1, so a viewport that is not yet laid out (width 0) still gives the card a positive
    // width to estimate and measure at.
    return std::max(1, viewport()->width());
}

int TranscriptionRowsView::rowTop(int row) const
{
    // Tops are rebuilt in one pass over the heights. For example heights {40, 60} give tops {0,
    // 40, 100}. The extra last slot holds the list's end, so row may run from 0 to rowCount()
    // inclusive.
    if (!m_topsValid) {
        m_tops.resize(m_heights.size() + 1);
        int top = 0;
        for (size_t i = 0; i < m_heights.size(); ++i) {
            m_tops[i] = top;
            top += m_heights[i];
        }
        m_tops[m_heights.size()] = top;
        m_topsValid = true;
    }
    return m_tops[static_cast<size_t>(row)];
}

int TranscriptionRowsView::totalHeight() const
{
    // rowTop(rowCount()) reads the end slot. Calling it also rebuilds m_tops when stale, and
    // rowAtContent relies on that before searching it.
    return rowTop(rowCount());
}

int TranscriptionRowsView::rowAtContent(int y) const
{
    // Anything above the list or at or past its end is -1. The y >= totalHeight() test also
    // refreshes m_tops for the search below.
    if (y < 0 || y >= totalHeight())
        return -1;
    // The last row whose top lies at or above y.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cbegin() + rowCount(), y);
    // With tops {0, 40, 100}, y = 40 finds index 2 among {0, 40}, giving row 1. y = 39 finds index
    // 1, giving row 0.
    return static_cast<int>(after - m_tops.cbegin()) - 1;
}

int TranscriptionRowsView::measure(int row)
{
    // Returns 0 for a row already measured, so callers may call this for any row without checking
    // first.
    if (m_measured[static_cast<size_t>(row)])
        return 0;
    const int width = layoutWidth();
    const LocalTranscription& entry = m_model.entry(row);
    const size_t textHash = qHash(entry.text);
    int height = 0;
    // A kept height is reused only when width, text length and text hash all match. Any change of
    // width or text falls through to a real layout by the card, and the new result is stored under
    // the entry's id.
    if (const KnownHeight* known = m_knownHeights.find(entry.id);
        known && known->width == width && known->textSize == entry.text.size() && known->textHash == textHash) {
        height = known->height;
    } else {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(0, 0, width, 0);
        height = m_card.sizeHint(option, m_model.index(row, 0)).height();
        m_knownHeights.insert(entry.id, KnownHeight{width, height, entry.text.size(), textHash});
    }
    // The change against the estimate is returned, so the idle pass can tell whether rows below
    // moved. Tops are invalidated only when the height really changed.
    const int delta = height - m_heights[static_cast<size_t>(row)];
    m_heights[static_cast<size_t>(row)] = height;
    m_measured[static_cast<size_t>(row)] = true;
    --m_unmeasured;
    if (delta != 0)
        m_topsValid = false;
    return delta;
}

void TranscriptionRowsView::measureVisibleRows()
{
    if (rowCount() == 0)
        return;
    const int offset = verticalOffset();
    int row = rowAtContent(offset);
    // A scroll position past the end (for instance after the list shrank) starts from the last
    // row.
    if (row < 0)
        row = rowCount() - 1;
    // Rows below the first one on screen move nothing that is already on screen. Each row's top
    // follows from the one above, so measuring a row does not work out the tops of the whole
    // list again; that is done once, at the end.
    const int bottom = offset + viewport()->height();
    // Measures rows while their tops stay inside the viewport. Each top is accumulated from the
    // freshly measured height, so a row that grew can push later rows off screen and end the loop
    // sooner.
    for (int top = rowTop(row); row < rowCount() && top < bottom; ++row) {
        measure(row);
        top += m_heights[static_cast<size_t>(row)];
    }
    updateScrollRange();
}

void TranscriptionRowsView::rebuildFromModel()
{
    const int count = m_model.rowCount();
    m_heights.assign(static_cast<size_t>(count), 0);
    m_measured.assign(static_cast<size_t>(count), false);
    m_unmeasured = 0;
    // Every row starts as an estimate. For an empty model, count - 1 is -1 and estimateRows does
    // nothing.
    estimateRows(0, count - 1);
    m_topsValid = false;
    m_hovered = QPersistentModelIndex();
    // The idle pass restarts from the top of the new list.
    m_idleCursor = 0;
    scheduleIdleMeasuring();
    updateScrollRange();
    viewport()->update();
}

void TranscriptionRowsView::estimateRows(int first, int last)
{
    if (last < first)
        return;
    m_card.estimateHeights(layoutWidth(), first, last, m_heights.data() + first);
    std::fill(m_measured.begin() + first, m_measured.begin() + last + 1, false);
    m_unmeasured += last - first + 1;
}

void TranscriptionRowsView::forgetHeights()
{
    // Records the first row on screen and how far into it the scroll position sits. After
    // re-estimating at the new width, the scroll bar is put back at the same spot within that row.
    const int offset = verticalOffset();
    const int anchor = rowAtContent(offset);
    const int anchorShift = anchor >= 0 ? offset - rowTop(anchor) : 0;
    // The kept heights are replaced as the rows are measured at the new width rather than dropped
    // here: letting go of a table of every entry would hold up this frame.
    m_unmeasured = 0;
    estimateRows(0, rowCount() - 1);
    m_topsValid = false;
    m_idleCursor = 0;
    scheduleIdleMeasuring();
    if (anchor >= 0) {
        updateScrollRange();
        verticalScrollBar()->setValue(rowTop(anchor) + anchorShift);
    }
}

void TranscriptionRowsView::scheduleIdleMeasuring()
{
    if (m_unmeasured > 0 && !m_idleTimer.isActive())
        m_idleTimer.start(0, this);
}

void TranscriptionRowsView::timerEvent(QTimerEvent* event)
{
    // Only the idle timer is handled here. Any other timer goes to the base view.
    if (event->timerId() != m_idleTimer.timerId()) {
        QAbstractItemView::timerEvent(event);
        return;
    }
    QElapsedTimer spent;
    spent.start();
    const int offset = verticalOffset();
    const int anchor = rowAtContent(offset);
    // Anchor taken before measuring. Only rows above it can move what is on screen, so only their
    // changes trigger the correction at the end.
    const int anchorShift = anchor >= 0 ? offset - rowTop(anchor) : 0;
    bool aboveChanged = false;
    // Measures rows from the cursor down until none are unmeasured, the list ends, or the 2 ms
    // budget runs out. The timer stays running, so the next event loop pass continues where the
    // cursor stopped.
    while (m_unmeasured > 0 && m_idleCursor < rowCount()) {
        const int row = m_idleCursor++;
        if (m_measured[static_cast<size_t>(row)])
            continue;
        if (measure(row) != 0 && row < anchor)
            aboveChanged = true;
        if (spent.nsecsElapsed() >= idleMeasureBudgetNs)
            break;
    }
    // Stops when all rows are measured, or when the cursor reached the end. Rows left unmeasured
    // above the cursor wait for a later scheduleIdleMeasuring after a reset of the cursor, or for
    // painting.
    if (m_unmeasured == 0 || m_idleCursor >= rowCount())
        m_idleTimer.stop();
    updateScrollRange();
    // The first row on screen keeps its place.
    if (aboveChanged)
        verticalScrollBar()->setValue(rowTop(anchor) + anchorShift);
}

void TranscriptionRowsView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    // The range is the content height minus one page, floored at 0. For example 1000 px of rows in
    // a 300 px viewport scroll 0 to 700. The horizontal bar is pinned, since rows always fill the
    // width.
    bar->setRange(0, std::max(0, totalHeight() - page));
    horizontalScrollBar()->setRange(0, 0);
}

void TranscriptionRowsView::updateGeometries()
{
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

int TranscriptionRowsView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect TranscriptionRowsView::visualRect(const QModelIndex& index) const
{
    // Rejects indexes from another model or beyond the current vectors. The rectangle is in
    // viewport coordinates, so it shifts with the scroll position.
    if (!index.isValid() || index.model() != &m_model || index.row() >= rowCount())
        return {};
    const int row = index.row();
    return QRect(0, rowTop(row) - verticalOffset(), viewport()->width(), m_heights[static_cast<size_t>(row)]);
}

QModelIndex TranscriptionRowsView::indexAt(const QPoint& point) const
{
    // Points left or right of the viewport hit nothing. Vertical positions are turned into content
    // positions before the row search.
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAtContent(point.y() + verticalOffset());
    return row >= 0 ? m_model.index(row, 0) : QModelIndex();
}

void TranscriptionRowsView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    const int row = index.row();
    // The target row is measured first, so the computed position uses its real height rather than
    // its estimate.
    measure(row);
    const int top = rowTop(row);
    const int height = m_heights[static_cast<size_t>(row)];
    const int page = viewport()->height();
    const int offset = verticalOffset();
    int target = offset;
    switch (hint) {
    case PositionAtTop:
        target = top;
        break;
    case PositionAtBottom:
        target = top + height - page;
        break;
    case PositionAtCenter:
        target = top + height / 2 - page / 2;
        break;
    case EnsureVisible:
        if (top < offset)
            target = top;
        else if (top + height > offset + page)
            target = std::min(top, top + height - page);
        break;
    }
    updateScrollRange();
    verticalScrollBar()->setValue(target);
}

QModelIndex TranscriptionRowsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (rowCount() == 0)
        return {};
    // With no current row, movement starts from row 0.
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rowCount() - 1;
        break;
    case MovePageUp:
        // Page Up takes the row one viewport height above the current row's top, clamped to the
        // list's start.
        row = std::max(0, rowAtContent(std::max(0, rowTop(current) - viewport()->height())));
        break;
    case MovePageDown: {
        const int below = rowAtContent(rowTop(current) + viewport()->height());
        // Page Down past the end of the content lands on the last row. The final clamp keeps Up on
        // row 0 and Down on the last row.
        row = below < 0 ? rowCount() - 1 : below;
        break;
    }
    default:
        break;
    }
    return m_model.index(std::clamp(row, 0, rowCount() - 1), 0);
}

void TranscriptionRowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    // The rectangle is in viewport coordinates. A drag that ends below the last row selects
    // through to the end, and one that starts below it selects nothing.
    const int first = rowAtContent(area.top() + verticalOffset());
    int last = rowAtContent(area.bottom() + verticalOffset());
    if (first < 0)
        return;
    if (last < 0)
        last = rowCount() - 1;
    selectionModel()->select(QItemSelection(m_model.index(first, 0), m_model.index(last, 0)), command);
}

QRegion TranscriptionRowsView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        // Each selection range is covered by one rectangle from its first to its last row, clipped
        // to the viewport.
        const QRect top = visualRect(m_model.index(range.top(), 0));
        const QRect bottom = visualRect(m_model.index(range.bottom(), 0));
        region += top.united(bottom).intersected(viewport()->rect());
    }
    return region;
}

void TranscriptionRowsView::reset()
{
    QAbstractItemView::reset();
    rebuildFromModel();
}

// Only top-level rows exist in this flat list, so inserts under a valid parent are left to the
// base class.
void TranscriptionRowsView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (!parent.isValid()) {
        const auto at = static_cast<std::ptrdiff_t>(start);
        m_heights.insert(m_heights.begin() + at, static_cast<size_t>(end - start + 1), 0);
        m_measured.insert(m_measured.begin() + at, static_cast<size_t>(end - start + 1), false);
        estimateRows(start, end);
        m_topsValid = false;
        // Pulls the idle cursor back so that it reaches the new estimated rows.
        m_idleCursor = std::min(m_idleCursor, start);
        scheduleIdleMeasuring();
        updateScrollRange();
        viewport()->update();
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void TranscriptionRowsView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Runs before the model drops the rows, while their bookkeeping can still be erased by index.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent.isValid())
        return;
    const auto first = m_measured.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = m_measured.begin() + static_cast<std::ptrdiff_t>(end) + 1;
    // Unmeasured rows being removed are taken off the count first, so isFullyMeasured stays exact.
    m_unmeasured -= static_cast<int>(std::count(first, last, false));
    m_measured.erase(first, last);
    m_heights.erase(m_heights.begin() + static_cast<std::ptrdiff_t>(start), m_heights.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    m_topsValid = false;
    // Keeps the idle cursor on the same remaining row. For example with the cursor at 10, removing
    // rows 3 to 5 moves it to 7. With the cursor at 4, it moves to 3.
    if (m_idleCursor > end)
        m_idleCursor -= end - start + 1;
    else if (m_idleCursor > start)
        m_idleCursor = start;
    updateScrollRange();
    viewport()->update();
}

void TranscriptionRowsView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (topLeft.isValid() && bottomRight.isValid()) {
        for (int row = topLeft.row(); row <= bottomRight.row() && row < rowCount(); ++row) {
            // The kept height is dropped, so the changed text is laid out again. The row keeps its
            // old height as an estimate until then.
            m_knownHeights.remove(idOf(row));
            if (m_measured[static_cast<size_t>(row)]) {
                m_measured[static_cast<size_t>(row)] = false;
                ++m_unmeasured;
            }
        }
        m_idleCursor = std::min(m_idleCursor, topLeft.row());
        scheduleIdleMeasuring();
        viewport()->update();
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TranscriptionRowsView::paintEvent(QPaintEvent* event)
{
    // On-screen rows are measured before drawing, so they are painted at real heights and the
    // scroll range matches.
    measureVisibleRows();
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int offset = verticalOffset();
    int row = rowAtContent(offset + area.top());
    // Nothing to draw when the damaged area starts below the last row.
    if (row < 0)
        return;
    const int width = viewport()->width();
    for (; row < rowCount(); ++row) {
        const int top = rowTop(row) - offset;
        if (top > area.bottom())
            break;
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = QRect(0, top, width, m_heights[static_cast<size_t>(row)]);
        const QModelIndex index = m_model.index(row, 0);
        if (index == m_hovered)
            rowOption.state |= QStyle::State_MouseOver;
        m_card.paint(&painter, rowOption, index);
    }
    // The keyboard's place: the current row, or the button on it.
    if (hasFocus() && currentIndex().isValid()) {
        const QRect rowRect = visualRect(currentIndex());
        QPainterPath ring;
        // With a button focused, the ring hugs that button. A stale index past the row's current
        // buttons draws no ring.
        if (m_focusedControl >= 0) {
            const auto controls = m_card.controls(currentIndex().row());
            if (m_focusedControl < controls.size())
                ring.addRoundedRect(QRectF(m_card.controlRect(rowRect, currentIndex().row(), controls.at(m_focusedControl))).adjusted(-3, -2, 3, 2), 6, 6);
        } else {
            ring.addRoundedRect(QRectF(rowRect).adjusted(2, 2, -2, -2), 10, 10);
        }
        KitPainter::focusRing(painter, ring, KitPainter::appearance(this));
    }
}

void TranscriptionRowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moving to another row always returns keyboard focus to the row itself, not to a button on
    // it.
    m_focusedControl = -1;
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
}

void TranscriptionRowsView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    // Gaining focus with no current row picks the first row, so the focus ring has somewhere to
    // show.
    if (!currentIndex().isValid() && rowCount() > 0)
        setCurrentIndex(m_model.index(0, 0));
    viewport()->update();
}

void TranscriptionRowsView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

void TranscriptionRowsView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Any modifier other than the keypad flag goes to the base view, as do keys pressed with no
    // current row.
    if (!current.isValid() || event->modifiers() & ~Qt::KeypadModifier) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    const int count = static_cast<int>(m_card.controls(current.row()).size());
    int moveTo = m_focusedControl;
    switch (event->key()) {
    case Qt::Key_Right:
        // With three buttons, Right from 2 stays at 2 and Left from 0 goes to -1, the row itself.
        // An unchanged position returns below without repainting.
        moveTo = std::min(count - 1, m_focusedControl + 1);
        break;
    case Qt::Key_Left:
        moveTo = std::max(-1, m_focusedControl - 1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_focusedControl >= 0 && m_focusedControl < count) {
            m_card.press(current.row(), m_card.controls(current.row()).at(m_focusedControl));
            event->accept();
            return;
        }
        // Without a focused button, Space and Return keep their default item view behaviour.
        QAbstractItemView::keyPressEvent(event);
        return;
    default:
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (moveTo == m_focusedControl)
        return;
    m_focusedControl = moveTo;
    viewport()->update();
    // Screen readers are told which child now has focus, since only the focused button changed and
    // not the current row.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
            if (QAccessibleInterface* focus = list->focusChild()) {
                QAccessibleEvent focused(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            }
        }
    }
}

void TranscriptionRowsView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    const int width = viewport()->width();
    // Only a change of width invalidates heights. m_width starts at 0, so the first real resize
    // re-estimates every row at the real width.
    if (width != m_width) {
        m_width = width;
        forgetHeights();
    }
    updateScrollRange();
}

// The base scrolling of the viewport's pixels is not used here.
void TranscriptionRowsView::scrollContentsBy(int, int)
{
    // Rows on screen are drawn afresh: their heights may have been refined meanwhile.
    viewport()->update();
}

bool TranscriptionRowsView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex under = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        // Only the old and the new hovered rows are repainted, not the whole viewport.
        if (under != m_hovered) {
            viewport()->update(visualRect(m_hovered));
            m_hovered = under;
            viewport()->update(visualRect(m_hovered));
        }
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (m_hovered.isValid()) {
            viewport()->update(visualRect(m_hovered));
            m_hovered = QPersistentModelIndex();
        }
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

#include "moc_TranscriptionRowsView.cpp"
