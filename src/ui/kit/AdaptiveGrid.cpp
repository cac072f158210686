/*
 * Lays out added widgets in equal-width rows by hand, without a QLayout. columnsFor decides how
 * many columns fit, and both heightForWidth and placeItems walk the items in rows of that count,
 * sizing each row to its tallest item. Adding an item, a child's layout request and a resize all
 * re-place the items. The height-for-width size policy lets a parent layout ask for the height at
 * a given width.
 */
#include "ui/kit/AdaptiveGrid.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_minimumWidth(minimumColumnWidth)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::addWidget(QWidget* widget)
{
    // Items keep their insertion order, which is the row-major order in which they are placed.
    m_items << widget;
    widget->setParent(this);
    widget->show();
    updateGeometry();
    placeItems();
}

int AdaptiveGrid::columnWidth() const
{
    // A column is never narrower than its widest item needs: a long figure takes a row of its own
    // sooner rather than being cut.
    int widest = m_minimumWidth;
    for (QWidget* item : m_items)
        widest = std::max(widest, item->minimumSizeHint().width());
    return widest;
}

int AdaptiveGrid::columnsFor(int width) const
{
    // Adding one spacing to the width allows for n columns having only n-1 gaps: a width of 500
    // with column 160 and spacing 10 gives 510/170=3.
    const int fit = (width + m_spacing) / (columnWidth() + m_spacing);
    // There are never more columns than items; with no items the upper bound is still 1.
    return std::clamp(fit, 1, std::max(1, static_cast<int>(m_items.size())));
}

int AdaptiveGrid::itemHeight(QWidget* item, int width) const
{
    const int wanted = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(wanted, item->minimumSizeHint().height());
}

int AdaptiveGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // The leftover width is shared out: 500 wide with 3 columns and spacing 10 gives
    // (500-20)/3=160 per column.
    const int columnWidth = (width - (columns - 1) * m_spacing) / columns;
    int height = 0;
    for (int first = 0; first < m_items.size(); first += columns) {
        int rowHeight = 0;
        for (int index = first; index < std::min<int>(first + columns, m_items.size()); ++index)
            rowHeight = std::max(rowHeight, itemHeight(m_items.at(index), columnWidth));
        // Spacing goes only between rows, never above the first.
        height += rowHeight + (first > 0 ? m_spacing : 0);
    }
    return height;
}

QSize AdaptiveGrid::sizeHint() const
{
    // The preferred width puts every item on a single row.
    const int columns = std::max(1, static_cast<int>(m_items.size()));
    const int width = columns * columnWidth() + (columns - 1) * m_spacing;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGrid::minimumSizeHint() const
{
    // The height the grid takes at a width comes from heightForWidth(); as a minimum, one row,
    // so that a scroll area around it does not reserve the height of the narrowest layout.
    return QSize(columnWidth(), heightForWidth(sizeHint().width()));
}

bool AdaptiveGrid::event(QEvent* event)
{
    // An item's size changed.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeItems();
    }
    return QWidget::event(event);
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeItems();
}

void AdaptiveGrid::placeItems()
{
    const int columns = columnsFor(width());
    const int columnWidth = std::max(0, (width() - (columns - 1) * m_spacing) / columns);
    int y = 0;
    for (int first = 0; first < m_items.size(); first += columns) {
        const int last = std::min<int>(first + columns, m_items.size());
        int rowHeight = 0;
        for (int index = first; index < last; ++index)
            rowHeight = std::max(rowHeight, itemHeight(m_items.at(index), columnWidth));
        for (int index = first; index < last; ++index)
            m_items.at(index)->setGeometry((index - first) * (columnWidth + m_spacing), y, columnWidth, rowHeight);
        // Spacing is added after every row; after the last row the y value is no longer used.
        y += rowHeight + m_spacing;
    }
}

#include "moc_AdaptiveGrid.cpp"
