#pragma once

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

// One choice of a segmented switcher on an outlined strip (the workspace's tabs, the guidance
// column's notes tabs): its label, on a rounded rectangle of the primary ink while it is chosen.
class MeetingSegmentButton : public QAbstractButton {
public:
    MeetingSegmentButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFont(AppTheme::font(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 14);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(shape, LoftPalette::primaryText().resolve(appearance));
        }
        painter.setPen((isChecked() ? LoftPalette::inverseText() : LoftPalette::secondaryText()).resolve(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};
