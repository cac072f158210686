#include "ui/kit/KitLabel.h"

#include "ui/kit/PaletteBinding.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

KitLabel::KitLabel(const QString& text, const QFont& font, const DynamicColor& color, QWidget* parent, qreal opacity)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    // The text is drawn in the colour bound below, also inside a button, whose own text role a
    // child would otherwise take.
    setForegroundRole(QPalette::WindowText);
    setColor(color, opacity);
}

void KitLabel::setColor(const DynamicColor& color, qreal opacity)
{
    PaletteBinding::bind(this, QPalette::WindowText, color, opacity);
}

void KitLabel::setElideMode(Qt::TextElideMode mode)
{
    if (m_elideMode == mode)
        return;
    m_elideMode = mode;
    if (mode != Qt::ElideNone && sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize KitLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    if (elides()) {
        const QMargins margins = contentsMargins();
        const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
        size.setWidth(margins.left() + margins.right() + 2 * margin() + ellipsis);
    }
    return size;
}

KitLabel::Shaping KitLabel::shaping() const
{
    return {text(), font(), contentsMargins(), margin(), indent(), int(alignment()), int(textInteractionFlags()), int(textFormat())};
}

// A layout pass asks a wrapped label its height for the same few widths again and again (for its
// minimum and its preferred size, in every pass the page makes), and each answer lays the text
// out anew; a label whose text can be selected lays its document out twice. The answers are kept
// per width until something that shapes the text changes.
int KitLabel::heightForWidth(int width) const
{
    if (!wordWrap() || !pixmap().isNull())
        return QLabel::heightForWidth(width);
    Shaping now = shaping();
    if (!(now == m_heightsShaping)) {
        m_heights.clear();
        m_heightsShaping = std::move(now);
    }
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return known.value();
    const int height = QLabel::heightForWidth(width);
    // A label dragged through many widths keeps only the recent ones.
    if (m_heights.size() >= 16)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void KitLabel::changeEvent(QEvent* event)
{
    // The style and the screen's fonts shape the text too.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_heights.clear();
    QLabel::changeEvent(event);
}

QRect KitLabel::textRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

void KitLabel::paintEvent(QPaintEvent* event)
{
    if (!elides()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const QRect rect = textRect();
    const QString shown = fontMetrics().elidedText(text(), m_elideMode, rect.width());
    style()->drawItemText(&painter, rect, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void KitLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void KitLabel::updateToolTip()
{
    if (!elides())
        return;
    const bool cut = fontMetrics().horizontalAdvance(text()) > textRect().width();
    if (cut && (toolTip().isEmpty() || m_ownToolTip)) {
        setToolTip(text());
        m_ownToolTip = true;
    } else if (!cut && m_ownToolTip) {
        setToolTip(QString());
        m_ownToolTip = false;
    }
}

#include "moc_KitLabel.cpp"
