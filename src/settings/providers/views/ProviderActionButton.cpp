/*
 * Paints the whole button itself: a rounded or capsule fill, an optional inner border, a focus
 * ring, a darkening while pressed, and then the centred label. setBusy() shows a 12-pixel spinner
 * child and places it; the label then moves right by a 16-pixel slot plus a 6-pixel gap, and
 * sizeHint grows by the same 22 pixels. placeSpinner(), sizeHint and paintEvent must therefore
 * agree on these two constants.
 */
#include "settings/providers/views/ProviderActionButton.h"

#include "settings/providers/views/AILoadingSpinner.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The slot is wider than the 12-pixel spinner, which is centred inside it.
constexpr int kSpinnerSide = 16;
constexpr int kSpinnerGap = 6;
} // namespace

ProviderActionButton::ProviderActionButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
    , m_spinner(new AILoadingSpinner(12, 1.5, this))
{
    setText(text);
    setAccessibleName(text);
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Expanding horizontally so the button spans its row; its height stays fixed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden until setBusy(true).
    m_spinner->hide();
}

void ProviderActionButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

QSize ProviderActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text width plus 32 pixels, plus 22 while busy. Example: text 100 pixels wide and busy
    // gives a width of 154.
    return QSize(metrics.horizontalAdvance(text()) + 32 + (m_busy ? kSpinnerSide + kSpinnerGap : 0),
                 metrics.height() + 2 * m_look.verticalPadding);
}

QSize ProviderActionButton::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never shrinks the label below its text width.
    return sizeHint();
}

void ProviderActionButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void ProviderActionButton::placeSpinner()
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int total = textWidth + (m_busy ? kSpinnerSide + kSpinnerGap : 0);
    // Text and spinner slot are centred as one group. Example: width 200, text 100 and busy give a
    // total of 122 and a left of 39, so the spinner sits at 39 + (16 − 12) / 2 = 41.
    const int left = (width() - total) / 2;
    m_spinner->move(left + (kSpinnerSide - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void ProviderActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const bool enabled = isEnabled();
    const QRectF area = rect();
    // A negative radius becomes half the height, which makes a capsule.
    const qreal radius = m_look.radius < 0 ? area.height() / 2.0 : m_look.radius;
    KitPainter::fill(painter, KitPainter::rounded(area, radius), (enabled ? m_look.fill : m_look.disabledFill).resolve(appearance));
    if (m_look.border)
        KitPainter::innerStroke(painter, area, radius, m_look.border->resolve(appearance));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(area.adjusted(1, 1, -1, -1), radius), appearance);
    if (isDown())
        KitPainter::fill(painter, KitPainter::rounded(area, radius), QColor(0, 0, 0, 30));

    painter.setFont(font());
    painter.setPen((enabled ? m_look.text : m_look.disabledText).resolve(appearance));
    QRectF textArea = area;
    if (m_busy)
        textArea.setLeft(textArea.left() + kSpinnerSide + kSpinnerGap);
    painter.drawText(textArea, Qt::AlignCenter, text());
}

#include "moc_ProviderActionButton.cpp"
