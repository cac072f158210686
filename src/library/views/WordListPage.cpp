/*
 * Builds the shared pieces of a word-list page: a floating toast that keeps itself centred near
 * the bottom of its page, a scrolling padded column, a search row inside an outlined card, and a
 * centred message label. The toast watches its page through an event filter and places itself
 * again on every page resize, so callers only need to call setMessage. The free functions in
 * WordListPage each create widgets parented to the page or parent they are given. They hand back
 * only what the caller still has to wire, such as the column layout or the search field and clear
 * button.
 */
#include "library/views/WordListPage.h"

#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"

#include "ui/kit/KitPainter.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

PageToast::PageToast(qreal radius, QWidget* page)
    : QWidget(page)
    , m_radius(radius)
    , m_label(new KitLabel(QString(), AppTheme::font(14), LoftPalette::primaryText(), this))
{
    setObjectName(page->objectName() + QStringLiteral(".toast"));
    // Mouse events pass through to the page underneath, so the toast never blocks clicks on the
    // rows it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_label);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // The shadow colour is black at 0.33 of full alpha, which is 84 of 255 after rounding.
    shadow->setColor(QColor(0, 0, 0, qRound(0.33 * 255)));
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
    // The filter is how the toast learns that its page changed size; without it the toast would
    // stay where it was placed when last shown.
    page->installEventFilter(this);
    hide();
}

void PageToast::setMessage(bool shown, const QString& text)
{
    m_label->setText(text);
    // The text is replaced even when hiding, and place() runs only after setText, because
    // adjustSize measures the new text.
    setVisible(shown);
    if (shown) {
        // Raising puts the toast above siblings that were added to the page after it.
        raise();
        place();
    }
}

bool PageToast::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the page itself matter, and the event is never consumed, so the page still
    // handles it.
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void PageToast::place()
{
    // The toast is sized to its label first. Example: a page of 800 by 600 and a toast of 200 by
    // 44 land at x = (800 - 200) / 2 = 300 and y = 600 - 40 - 44 = 516.
    adjustSize();
    const QWidget* page = parentWidget();
    move((page->width() - width()) / 2, page->height() - 40 - height());
}

void PageToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KitPainter::glass(painter, KitPainter::rounded(rect(), m_radius), KitPainter::appearance(this));
}

namespace WordListPage {

QVBoxLayout* scrollingColumn(QWidget* page, const QString& name)
{
    // With zero outer margins the scroll area fills the page edge to edge.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(name + QStringLiteral(".scroll"));
    scroll->setAccessibleName(page->accessibleName());
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, and the horizontal bar is off, so the
    // column never scrolls sideways and its parts narrow instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    scroll->setWidget(content);
    // The scroll area fills what it holds; the page lies on the window's own backdrop.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Callers add their parts to this inner column, which spaces them 24 apart.
    return column;
}

SearchRow searchRow(const QString& name, const QString& placeholder, int symbolSize, int spacing, QWidget* parent)
{
    auto* card = new OutlinedCard(14, 12, parent);
    QHBoxLayout* row = card->contentLayout();
    row->setSpacing(spacing);
    row->addWidget(new TagSymbolView(QStringLiteral("magnifyingglass"), symbolSize, LoftPalette::secondaryText(), QSize(symbolSize, symbolSize), card),
                   0, Qt::AlignVCenter);
    auto* field = new QLineEdit(card);
    field->setObjectName(name + QStringLiteral(".searchField"));
    field->setAccessibleName(placeholder);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setFont(AppTheme::font(14));
    field->setAutoFillBackground(false);
    // Predictive text and automatic capitals are turned off, so a word reaches the field exactly
    // as it is typed.
    field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    PaletteBinding::bind(field, QPalette::Text, LoftPalette::primaryText());
    // A transparent base lets the card show through behind the field.
    PaletteBinding::bind(field, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    row->addWidget(field, 1);
    auto* clear = new TagSymbolButton(QStringLiteral("xmark.circle.fill"), symbolSize, LoftPalette::secondaryText(), QSize(symbolSize + 4, symbolSize + 4),
                                   QObject::tr("Clear search"), card);
    clear->setObjectName(name + QStringLiteral(".clearSearch"));
    // Nothing in this function shows the clear button, so whoever holds the returned SearchRow
    // decides when it becomes visible.
    clear->setVisible(false);
    row->addWidget(clear, 0, Qt::AlignVCenter);
    // Focus given to the card is passed on to the field, so focusing the card lands the cursor in
    // the text.
    card->setFocusProxy(field);
    return SearchRow{card, field, clear};
}

KitLabel* message(const QString& text, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(14), LoftPalette::secondaryText(), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(0, 40, 0, 40);
    return label;
}

} // namespace WordListPage

#include "moc_WordListPage.cpp"
