/*
 * Stacks a headline title, an optional header widget and the content vertically, and keeps the
 * content layout so more can be added later.
 */
#include "ui/kit/AppSection.h"

#include "ui/kit/HeadlineTextStyle.h"
#include "ui/kit/KitLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AppSection::AppSection(const QString& title, QWidget* content, QWidget* headerContent, QWidget* parent)
    : QWidget(parent)
    , m_title(new KitLabel(title, QFont(), DynamicColor::fixed(Qt::black), this))
    , m_content(new QVBoxLayout)
{
    HeadlineTextStyle::apply(m_title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->addWidget(m_title);
    if (headerContent)
        header->addWidget(headerContent);
    // The trailing stretch keeps the title and header content packed to the left.
    header->addStretch();
    layout->addLayout(header);
    m_content->setContentsMargins(0, 0, 0, 0);
    if (content)
        m_content->addWidget(content);
    layout->addLayout(m_content);
}

#include "moc_AppSection.cpp"
