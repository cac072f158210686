#pragma once

#include <QLayout>
#include <QList>

// A row of widgets that wraps onto further lines where the width runs out, instead of squeezing
// them below what their texts need. Each item keeps its size hint; an item whose horizontal size
// policy expands takes the room left on its line. Items added with Qt::AlignRight gather at the
// right end of their line (the trailing actions of a row).
//
//     auto* row = new WrappingLayout(16, 10);
//     row->addWidget(picker);
//     row->addWidget(viewModels, Qt::AlignRight);
class WrappingLayout : public QLayout {
    Q_OBJECT
public:
    explicit WrappingLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~WrappingLayout() override;

    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    // The lines the items take at `width` (of the layout's contents): for tests and height hints.
    int lineCountForWidth(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect`; places them only when `apply`. Returns the height used.
    int arrange(const QRect& rect, bool apply, int* lines = nullptr) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};
