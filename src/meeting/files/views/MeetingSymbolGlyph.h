#pragma once

#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/LoftPalette.h"

#include <QPainter>
#include <QWidget>

// A symbol drawn as decoration beside a heading, in the primary ink of the appearance in force;
// not a control, so it takes no focus and no clicks.
class MeetingSymbolGlyph : public QWidget {
public:
    MeetingSymbolGlyph(const QString& symbol, int size, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Icons::tintedIcon(m_symbol, m_size, LoftPalette::primaryText().resolve(KitPainter::appearance(this))).paint(&painter, rect());
    }

private:
    QString m_symbol;
    int m_size;
};
