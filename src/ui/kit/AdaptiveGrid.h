#pragma once

#include <QList>
#include <QWidget>

// A grid of as many equal columns as fit at a minimum column width (at least one), which
// re-flows its items into fewer columns as it narrows; each row is as tall as its tallest item.
// A column is at least as wide as the widest item's minimum size.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    // The columns at the current width.
    int columnCount() const { return columnsFor(width()); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnWidth() const;
    int columnsFor(int width) const;
    int itemHeight(QWidget* item, int width) const;
    void placeItems();

    int m_minimumWidth;
    int m_spacing;
    QList<QWidget*> m_items;
};
