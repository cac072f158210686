#pragma once

#include "ui/DynamicColor.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QWidget>

// A symbol drawn as decoration beside a heading or in a notice, in a palette colour (the primary
// ink unless told) resolved for the appearance its window shows each time it paints, so it follows
// a switch between light and dark; not a control, so it takes no focus and no clicks.
class MeetingSymbolGlyph : public QWidget {
public:
    MeetingSymbolGlyph(const QString& symbol, int size, QWidget* parent = nullptr)
        : MeetingSymbolGlyph(symbol, size, LoftPalette::primaryText(), parent)
    {
    }
    MeetingSymbolGlyph(const QString& symbol, int size, const DynamicColor& color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_size(size)
        , m_color(color)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, Icons::tinted(m_symbol, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF()));
    }

private:
    QString m_symbol;
    int m_size;
    DynamicColor m_color;
};
