/*
 * Draws and animates a checkable switch. Toggling starts an eased animation of the knob offset,
 * and each animation step stores the offset and repaints. paintEvent draws the track, knob, focus
 * ring and disabled veil from that offset and the widget's appearance. withLabel builds a label
 * row around a new switch.
 */
#include "ui/kit/AccentSwitchToggleStyle.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

AccentSwitchToggleStyle::AccentSwitchToggleStyle(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setFixedSize(54, 24);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(springMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Besides the checked, focus and enabled states, the offset is the only state paintEvent
    // reads.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_offset = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_animation->stop();
        // A hidden switch jumps straight to its resting offset, since no motion would be seen.
        if (!isVisible()) {
            m_offset = on ? 8.0 : -8.0;
            update();
            return;
        }
        // Starting from the current offset lets a toggle during the animation reverse smoothly
        // from wherever the knob is.
        m_animation->setStartValue(m_offset);
        m_animation->setEndValue(on ? 8.0 : -8.0);
        m_animation->start();
    });
}

QWidget* AccentSwitchToggleStyle::withLabel(const QString& label, AccentSwitchToggleStyle** toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new KitLabel(label, AppTheme::bodyFont(), NamedColor::textPrimary(), row);
    auto* button = new AccentSwitchToggleStyle(label, row);
    text->setBuddy(button);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(button);
    if (toggle)
        *toggle = button;
    return row;
}

QColor AccentSwitchToggleStyle::trackColor(Appearance appearance, bool on)
{
    return on ? NamedColor::accent().resolve(appearance) : QColor(142, 142, 147);
}

QColor AccentSwitchToggleStyle::knobColor(Appearance appearance, bool on)
{
    // A white knob would all but vanish on the near-white accent of the dark appearance.
    if (on && appearance == Appearance::dark)
        return LoftPalette::windowBase().resolve(appearance);
    return Qt::white;
}

bool AccentSwitchToggleStyle::hitButton(const QPoint& position) const
{
    // The whole 54 x 24 rect counts as a hit, not just the knob.
    return rect().contains(position);
}

void AccentSwitchToggleStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QRectF track(0, 0, 54, 24);
    const QPainterPath trackShape = KitPainter::rounded(track, 12);
    KitPainter::fill(painter, trackShape, trackColor(appearance, isChecked()));
    // The 30-wide knob is centred at x 27 plus the offset: at +8 it spans 20 to 50 and at -8 it
    // spans 4 to 34, leaving a 4-pixel inset at each end, and it spans 2 to 22 vertically.
    const QRectF knob(track.center().x() - 15 + m_offset, track.center().y() - 10, 30, 20);
    KitPainter::fill(painter, KitPainter::rounded(knob, 10), knobColor(appearance, isChecked()));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(track.adjusted(1, 1, -1, -1), 11), appearance);
    if (!isEnabled()) {
        // SourceAtop keeps the destination's alpha, so the 40% window-colour veil tints the drawn
        // track and knob without changing their shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillPath(trackShape, AppTheme::withOpacity(LoftPalette::windowBase().resolve(appearance), 0.4));
    }
}

#include "moc_AccentSwitchToggleStyle.cpp"
