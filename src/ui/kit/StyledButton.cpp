/*
 * Draws a fixed-size push button with no style-sheet: look() turns the style, the pressed state,
 * the look-disabled flag and the appearance into background, text, border and opacity, and
 * paintEvent() paints them. Sizing comes from the font's text metrics plus padding that depends on
 * ButtonSize. The look-disabled flag only changes colours; it does not disable the button.
 */
#include "ui/kit/StyledButton.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Standard buttons pad 16 px left and right, the other size 12.
int horizontalPadding(ButtonSize size) { return size == ButtonSize::standard ? 16 : 12; }
// Vertical padding: 8 px standard, 5 px for the other size.
int verticalPadding(ButtonSize size) { return size == ButtonSize::standard ? 8 : 5; }
constexpr qreal radius = 8;
} // namespace

StyledButton::StyledButton(const QString& text, ButtonStyle style, ButtonSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_size(size)
{
    // Called on every construction.
    KitAccessibility::install();
    setText(text);
    setAccessibleName(text);
    // Caption-size text for the smaller button size, body size otherwise, both semibold.
    setFont(AppTheme::font(size == ButtonSize::standard ? AppTheme::bodyTextSize() : AppTheme::captionTextSize(), AppTheme::semiboldWeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StyledButton::setLookDisabled(bool disabled)
{
    m_lookDisabled = disabled;
    update();
}

StyledButton::Look StyledButton::look(bool pressed, bool dark) const
{
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    const QColor accent = NamedColor::accent().resolve(appearance);
    // A white at 1 % opacity serves as the outlined styles' resting fill.
    const QColor faint = AppTheme::withOpacity(Qt::white, 0.01);
    Look look;
    switch (m_style) {
    case ButtonStyle::primary:
        look.background = m_lookDisabled ? AppTheme::disabledFill() : accent;
        look.text = m_lookDisabled ? AppTheme::disabledText() : (dark ? QColor(Qt::black) : QColor(Qt::white));
        // Primary shows a press only through opacity; look-disabled changes its colours instead.
        look.opacity = pressed ? 0.8 : 1.0;
        break;
    case ButtonStyle::secondary:
        look.background = pressed ? AppTheme::withOpacity(accent, 0.15) : faint;
        look.text = m_lookDisabled ? AppTheme::disabledText() : accent;
        look.border = AppTheme::withOpacity(accent, 0.3);
        break;
    case ButtonStyle::danger:
        look.background = pressed ? AppTheme::withOpacity(AppTheme::danger(), 0.8) : AppTheme::danger();
        look.text = Qt::white;
        // Both factors multiply, so a pressed, look-disabled danger button paints at 0.8 × 0.5 =
        // 0.4.
        look.opacity = (pressed ? 0.8 : 1.0) * (m_lookDisabled ? 0.5 : 1.0);
        break;
    case ButtonStyle::dangerOutline:
        look.background = pressed ? AppTheme::withOpacity(AppTheme::danger(), 0.15) : faint;
        look.text = m_lookDisabled ? AppTheme::disabledText() : AppTheme::danger();
        look.border = AppTheme::withOpacity(AppTheme::danger(), 0.6);
        break;
    }
    return look;
}

QSize StyledButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text advance plus padding: 60 px of text at standard size gives 60 + 2 × 16 = 92 px wide.
    return QSize(metrics.horizontalAdvance(text()) + 2 * horizontalPadding(m_size), metrics.height() + 2 * verticalPadding(m_size));
}

QSize StyledButton::minimumSizeHint() const
{
    // The minimum equals the hint, so layouts never squeeze the label.
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    // isDown() is the pressed state, so the pressed look shows while the mouse is held.
    const Look current = look(isDown(), appearance == Appearance::dark);
    // The opacity applies to everything painted after it, text and focus ring included.
    painter.setOpacity(current.opacity);
    const QPainterPath shape = KitPainter::rounded(rect(), radius);
    KitPainter::fill(painter, shape, current.background);
    if (current.border.isValid())
        KitPainter::centredStroke(painter, KitPainter::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius), current.border);
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), radius), appearance);
    painter.setPen(current.text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

#include "moc_StyledButton.cpp"
