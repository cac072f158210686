/*
 * A layout that places its visible items left to right and starts a new line when the next one
 * would overflow the width. arrange() does the work in two modes: measuring only (heightForWidth,
 * lineCountForWidth, minimumSize) or placing items (setGeometry). On each line, spare width goes
 * to horizontally expanding items, otherwise right-aligned items are pushed to the right edge, and
 * each item is centred vertically in the line. The layout owns its items and deletes them on
 * destruction.
 */
#include "ui/kit/WrappingLayout.h"

#include <QWidget>

#include <algorithm>

WrappingLayout::WrappingLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrappingLayout::~WrappingLayout()
{
    // takeAt() returns null past the end, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingLayout::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    QLayout::addWidget(widget);
    // QLayout::addWidget() appends through addItem(), so the new item is the last one.
    m_items.last()->setAlignment(alignment);
}

void WrappingLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* WrappingLayout::itemAt(int index) const
{
    // value() yields null for an out-of-range index, as QLayout iteration requires.
    return m_items.value(index);
}

QLayoutItem* WrappingLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int WrappingLayout::count() const
{
    return int(m_items.size());
}

Qt::Orientations WrappingLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool WrappingLayout::hasHeightForWidth() const
{
    return true;
}

int WrappingLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // A height of 0 is fine; arrange() only reads the rect's width for breaking lines.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

int WrappingLayout::lineCountForWidth(int width) const
{
    int lines = 0;
    // A measuring pass read only for its line count.
    arrange(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

QSize WrappingLayout::minimumSize() const
{
    // As narrow as the widest item; as tall as the items need one a line.
    QSize size;
    // Hidden items (isEmpty) neither widen nor lengthen the layout.
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        size.setWidth(std::max(size.width(), item->sizeHint().width()));
    }
    const QMargins margins = contentsMargins();
    // The margins are added for heightForWidth() and removed again, then grownBy() adds them once.
    size.setHeight(heightForWidth(size.width() + margins.left() + margins.right()) - margins.top() - margins.bottom());
    return size.grownBy(margins);
}

QSize WrappingLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // n visible items have n − 1 gaps.
    if (shown > 1)
        width += (shown - 1) * m_horizontalSpacing;
    return QSize(width, height).grownBy(contentsMargins());
}

void WrappingLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The layout's own geometry is set first; the items then get the area inside the margins.
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrappingLayout::arrange(const QRect& rect, bool apply, int* lineCount) const
{
    // Only visible items take part in breaking, spacing and placement.
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.append(item);

    int top = rect.y();
    int lines = 0;
    qsizetype first = 0;
    while (first < shown.size()) {
        // As many items as fit, at least one.
        qsizetype end = first;
        int used = 0;
        while (end < shown.size()) {
            const int width = shown[end]->sizeHint().width();
            const int needed = (end == first ? 0 : used + m_horizontalSpacing) + width;
            // The first item on a line is always taken, even when wider than the rect.
            if (end > first && needed > rect.width())
                break;
            used = end == first ? width : needed;
            ++end;
        }
        int lineHeight = 0;
        int expanding = 0;
        for (qsizetype i = first; i < end; ++i) {
            lineHeight = std::max(lineHeight, shown[i]->sizeHint().height());
            if (shown[i]->expandingDirections() & Qt::Horizontal)
                ++expanding;
        }
        if (apply) {
            // Left over after the items' hint widths: 22 px for the first line in the example
            // above.
            const int spare = std::max(0, rect.width() - used);
            // Leading items from the left, the right-aligned ones at the end of the line.
            int x = rect.x();
            int rightWidth = 0;
            for (qsizetype i = first; i < end; ++i)
                if (shown[i]->alignment() & Qt::AlignRight)
                    rightWidth += shown[i]->sizeHint().width() + m_horizontalSpacing;
            // Spare width is split evenly among expanding items; the integer-division remainder
            // stays unused.
            int extraLeft = expanding > 0 ? spare / expanding : 0;
            bool reachedRight = false;
            for (qsizetype i = first; i < end; ++i) {
                QLayoutItem* item = shown[i];
                // An item never gets more than the line width before any expanding share.
                int width = std::min(item->sizeHint().width(), rect.width());
                if (item->expandingDirections() & Qt::Horizontal)
                    width += extraLeft;
                if ((item->alignment() & Qt::AlignRight) && !reachedRight) {
                    reachedRight = true;
                    if (expanding == 0)
                        x = std::max(x, rect.right() + 1 - (rightWidth - m_horizontalSpacing));
                }
                // Height-for-width items are sized for their width, capped at the line height;
                // then each item is centred vertically in the line.
                const int height = item->hasHeightForWidth() ? std::min(lineHeight, item->heightForWidth(width)) : item->sizeHint().height();
                item->setGeometry(QRect(x, top + (lineHeight - height) / 2, width, height));
                x += width + m_horizontalSpacing;
            }
        }
        top += lineHeight + m_verticalSpacing;
        ++lines;
        first = end;
    }
    if (lineCount)
        *lineCount = lines;
    return lines == 0 ? 0 : top - m_verticalSpacing - rect.y();
}

#include "moc_WrappingLayout.cpp"
