// What the main window has loaded before the user reaches a page: it has drawn text, a field, a
// button and symbols, so the fonts, the style and the symbol renderer are loaded once per process
// by then. The page benchmarks call this before they open a page "as in the application"; it
// loads nothing the main window does not certainly load itself.
#pragma once

#include "PageFrames.h"

#include "ui/kit/Icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace benchframes {

inline void warmAsMainWindow()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Warm up")));
    column->addWidget(new QLineEdit(QStringLiteral("text")));
    column->addWidget(new QPushButton(QStringLiteral("Button")));
    auto* symbol = new QLabel;
    symbol->setPixmap(Icons::tinted(QStringLiteral("plus"), 14, Qt::black));
    column->addWidget(symbol);
    window.show();
    settle(200);
}

} // namespace benchframes
