/*
 * Paints a primary button whose label is a leading spinner or symbol plus its title, centred
 * together as one group over a background drawn by the style member. setContent sets the title,
 * accessible name and symbol, and starts or stops the one-second spin loop according to the
 * loading flag. The loop's values become the spinner's start angle. The pressed state passes to
 * the background painter, and focus adds a ring around the body.
 */
#include "onboarding/views/WelcomePrimaryButton.h"

#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QVariantAnimation>

WelcomePrimaryButton::WelcomePrimaryButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_spin(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    // StrongFocus accepts focus from both Tab and click, which is what shows the focus ring.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(72);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

void WelcomePrimaryButton::setContent(const QString& title, const QString& symbol, bool loading)
{
    setText(title);
    setAccessibleName(title);
    m_symbol = symbol;
    m_style.isLoading = loading;
    if (loading)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void WelcomePrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_style.paintBackground(painter, rect(), isDown());

    // The label: a 60-high row centred in the body, 12 apart.
    const QRectF body(0, 0, width(), height() - (m_style.isLoading ? 6 : 12));
    const QFont font = AppTheme::font(18, QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const bool leading = m_style.isLoading || !m_symbol.isEmpty();
    // The lead slot is a 20-pixel spinner or symbol plus a 12-pixel gap, and it is empty when
    // neither applies.
    const int leadWidth = leading ? 20 + 12 : 0;
    qreal x = body.center().x() - (leadWidth + textWidth) / 2.0;
    const qreal centreY = body.center().y();
    if (m_style.isLoading) {
        const qreal radius = 8 * 0.9;
        QPen pen(Qt::white, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The spinner is centred in the 20-wide slot at x + 10. Its start follows the spin angle
        // in sixteenths of a degree, with a 270° span.
        painter.drawArc(QRectF(x + 10 - radius, centreY - radius, radius * 2, radius * 2), int(-m_angle * 16), 270 * 16);
    } else if (!m_symbol.isEmpty()) {
        painter.drawPixmap(QPointF(x, centreY - 10), Icons::tinted(m_symbol, 20, Qt::white, devicePixelRatioF()));
    }
    x += leadWidth;
    painter.setFont(font);
    // A disabled button dims its title to 70% white.
    painter.setPen(isEnabled() ? QColor(Qt::white) : AppTheme::withOpacity(Qt::white, 0.7));
    painter.drawText(QRectF(x, body.top(), textWidth + 2, body.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The ring follows the body inset by one pixel, with a 24 radius, in the current appearance.
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(body.adjusted(1, 1, -1, -1), 24), KitPainter::appearance(this));
}

#include "moc_WelcomePrimaryButton.cpp"
