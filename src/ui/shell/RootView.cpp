/*
 * Fills the widget with the given shell view, edge to edge with zero margins, and keeps a pointer
 * to that view.
 */
#include "ui/shell/RootView.h"

#include "ui/shell/ContentView.h"

#include <QVBoxLayout>

RootView::RootView(ContentView* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("rootView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

#include "moc_RootView.cpp"
