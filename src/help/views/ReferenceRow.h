#pragma once

#include "help/HelpDirectory.h"
#include "ui/Appearance.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <vector>

class QPainter;

// The help page's row of one voice command, note, task or tool: the tinted icon, the title, the
// description (its "Example:" part in the accent colour, each part at most `lineLimit` lines when
// one is set) and the chip of what to say. Painted in one widget, so that long lists stay light;
// it takes no clicks.
class ReferenceRow : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceRow(const ReferenceRowData& data, QWidget* parent = nullptr);

    const ReferenceRowData& data() const { return m_data; }
    DescriptionParts descriptionParts() const { return m_parts; }

    // The colour of a tone in an appearance: the accent, or the desktop's standard green or purple.
    static QColor toneColor(RowTone tone, bool dark);
    // The height of a row `width` wide, and the row drawn into `rect`.
    static int heightFor(const ReferenceRowData& data, const DescriptionParts& parts, int width);
    static void paint(QPainter& painter, const ReferenceRowData& data, const DescriptionParts& parts, const QRect& rect,
                      Appearance appearance, qreal devicePixelRatio);
    // The narrowest a row can be: icon, chip and a little text.
    static int minimumWidth(const ReferenceRowData& data);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ReferenceRowData m_data;
    DescriptionParts m_parts;
    mutable QHash<int, int> m_heights;
};

// A long run of rows in one widget (the user's notes, the tasks of a list): each row is laid out
// and drawn only when needed, and a search shows or hides rows without a widget per row.
class ReferenceRowList : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceRowList(QWidget* parent = nullptr);

    // Replaces the rows; every row is shown.
    void setRows(const QList<ReferenceRowData>& rows);
    // Shows the rows whose flag is set, in their order.
    void setShown(const QList<bool>& shown);
    QList<ReferenceRowData> shownRows() const;
    int rowCount() const { return int(m_rows.size()); }
    // Whether rows are still waiting to be measured at the list's width.
    bool isMeasuring() const { return m_refine.isActive(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A row's height at a width: measured when it was measured at that width, otherwise the
    // estimate of one line per text, which the list refines a few rows at a time.
    struct Row {
        ReferenceRowData data;
        DescriptionParts parts;
        bool shown = true;
        int estimate = 0;
        mutable int measuredWidth = -1;
        mutable int measuredHeight = 0;
    };
    int rowHeight(const Row& row, int width) const;
    // Measures the row at the width; true when its height differs from what was assumed.
    bool measure(const Row& row, int width) const;
    void refine();
    void changed();

    std::vector<Row> m_rows;
    mutable QHash<int, int> m_totals;
    int m_minimumWidth = 0;
    QTimer m_refine;
};
