/*
 * Draws one of three badge faces, chosen by the kind: a "Pending" capsule, a spinning
 * three-quarter ring, or a tinted 24-pixel symbol. Each show method stores that face's colour or
 * symbol, then setKind records the kind, runs the spin animation only for progress and repaints.
 * The animation feeds an angle from 0 to 360 each second, which paintEvent uses as the ring's
 * start. Colours are resolved against the current appearance at every paint.
 */
#include "onboarding/views/StatusBadge.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QVariantAnimation>

StatusBadge::StatusBadge(QWidget* parent)
    : QWidget(parent)
    , m_symbolColor(NamedColor::accent())
    , m_tint(NamedColor::accent())
    , m_spin(new QVariantAnimation(this))
{
    setMinimumSize(80, 24);
    // Mouse events pass through the badge to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // The spin repeats forever. Only setKind stops it, when the kind leaves progress.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

void StatusBadge::setKind(Kind kind)
{
    m_kind = kind;
    if (kind == Kind::progress)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void StatusBadge::showPending()
{
    setKind(Kind::pending);
}

void StatusBadge::showProgress(const DynamicColor& tint)
{
    // The tint is stored before setKind triggers the repaint, so the first ring already uses it.
    m_tint = tint;
    setKind(Kind::progress);
}

void StatusBadge::showSymbol(const QString& symbol, const DynamicColor& color)
{
    m_symbol = symbol;
    m_symbolColor = color;
    setKind(Kind::symbol);
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QPointF centre = QRectF(rect()).center();
    switch (m_kind) {
    case Kind::pending: {
        const QFont font = AppTheme::font(12, QFont::Medium);
        const int textWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Pending"));
        // The capsule is the text plus 12 on each side, 28 high, centred. For example, text 48
        // wide gives a 72-wide capsule starting 36 left of the centre.
        const QRectF capsule(centre.x() - (textWidth + 24) / 2.0, centre.y() - 14, textWidth + 24, 28);
        const QPainterPath shape = KitPainter::capsule(capsule);
        KitPainter::fill(painter, shape, AppTheme::withOpacity(NamedColor::cardBackground().resolve(appearance), 0.65));
        KitPainter::centredStroke(painter, shape, AppTheme::withOpacity(NamedColor::cardBorder().resolve(appearance), 0.55));
        painter.setFont(font);
        painter.setPen(NamedColor::textSecondary().resolve(appearance));
        painter.drawText(capsule, Qt::AlignCenter, QStringLiteral("Pending"));
        break;
    }
    case Kind::progress: {
        // The radius is 8.1, so the ring is 16.2 across.
        const qreal radius = 9 * 0.9;
        QPen pen(m_tint.resolve(appearance), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt arcs are in sixteenths of a degree. The start −angle moves clockwise as the angle
        // grows (90° gives −1440), and the 270° span leaves a 90° gap that turns with it.
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), int(-m_angle * 16), 270 * 16);
        break;
    }
    case Kind::symbol: {
        const int size = 24;
        painter.drawPixmap(QPointF(centre.x() - size / 2.0, centre.y() - size / 2.0),
                           Icons::tinted(m_symbol, size, m_symbolColor.resolve(appearance), devicePixelRatioF()));
        break;
    }
    }
}

#include "moc_StatusBadge.cpp"
