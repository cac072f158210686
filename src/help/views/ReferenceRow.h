#pragma once

#include "help/HelpDirectory.h"

#include <QWidget>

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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry;
    Geometry geometry(int width) const;
    QSize chipSize() const;

    ReferenceRowData m_data;
    DescriptionParts m_parts;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
