/*
 * Draws Qt's stock push buttons, tool buttons, check boxes, menus, non-editable combo boxes and
 * horizontal sliders in the kit's look, and passes every other element, and every case it
 * declines, down to the scroll-bar style it derives from. Each drawing method takes the appearance
 * from the palette carried by the style option, so colours follow whatever palette the widget
 * being drawn was given. Menu entries are painted in two layers: the rounded highlight and any
 * tick are painted here first, then the entry goes to the base style with its selection and tick
 * stripped, so that style adds only text and symbol. sizeFromContents widens entries by the same
 * tick column that withoutTick skips, so the two must change together. install does nothing until
 * a QApplication exists.
 */
#include "ui/kit/KitControlStyle.h"

#include "ui/AppTheme.h"
#include "ui/Appearance.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

// The appearance is read from the palette on the option, the one the widget being drawn carries,
// so a widget given a light palette inside a dark window still draws light.
Appearance optionAppearance(const QStyleOption* option)
{
    return appearanceOf(option->palette);
}

QColor accent(Appearance appearance)
{
    return NamedColor::accent().resolve(appearance);
}

// What is drawn on the accent: black on the near-white accent of the dark appearance, white on
// the near-black one of the light.
QColor onAccent(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(Qt::black) : QColor(Qt::white);
}

// A control's own surface: the field colour of the palette, lighter while the pointer is over it.
QColor surface(const QStyleOption* option, Appearance appearance)
{
    // Only hover changes the colour, and it replaces Base rather than mixing with it: a
    // translucent tint of the primary text (10% dark, 5% light) lets whatever is beneath show
    // through.
    QColor base = option->palette.color(QPalette::Base);
    if (option->state & QStyle::State_MouseOver)
        base = AppTheme::withOpacity(LoftPalette::primaryText().resolve(appearance), appearance == Appearance::dark ? 0.10 : 0.05);
    return base;
}

// The outline of a control: the hairline, the accent's tint while it has the keyboard.
QColor outline(const QStyleOption* option, Appearance appearance)
{
    // Focus takes precedence over every other state; hover and press never change the outline.
    if (option->state & QStyle::State_HasFocus)
        return AppTheme::withOpacity(accent(appearance), 0.6);
    // Half again the palette's hairline: a control's edge should read at a glance.
    return AppTheme::withOpacity(LoftPalette::primaryText().resolve(appearance), appearance == Appearance::dark ? 0.28 : 0.24);
}

// `color` laid over the opaque `under`.
QColor over(const QColor& color, const QColor& under)
{
    // The result is always opaque and the under colour's own alpha is ignored. Example: red 1.0 at
    // alpha 0.25 over red 0.0 gives 1.0 × 0.25 + 0.0 × 0.75 = 0.25.
    const qreal alpha = color.alphaF();
    return QColor::fromRgbF(color.redF() * alpha + under.redF() * (1 - alpha), color.greenF() * alpha + under.greenF() * (1 - alpha),
                            color.blueF() * alpha + under.blueF() * (1 - alpha));
}

// Menus whose entries show symbols and may be ticked get a column of their own for the tick, in
// front of the symbols: a ticked entry keeps its symbol, and the tick reads in either appearance.
constexpr int menuTickColumn = 18;

bool hasMenuTickColumn(const QStyleOptionMenuItem& item)
{
    // Both must hold: a menu with checkable entries but no symbols gets no extra column, and the
    // base style places its own tick there as usual.
    return item.menuHasCheckableItems && item.maxIconWidth > 0;
}

// The entry as the desktop's style is to draw it: past the tick column when there is one, and
// neither ticked nor highlighted (both are drawn here).
QStyleOptionMenuItem withoutTick(const QStyleOptionMenuItem& item)
{
    QStyleOptionMenuItem plain(item);
    // Selection is cleared so the base style paints no highlight of its own over the rounded tint
    // drawn in drawControl.
    plain.state &= ~QStyle::State_Selected;
    if (hasMenuTickColumn(item)) {
        // visualRect mirrors the inset for right-to-left menus, keeping the column on the leading
        // side: a 200-wide entry at x 0 keeps x 18 to 200 left-to-right and x 0 to 182
        // right-to-left.
        plain.rect = QStyle::visualRect(item.direction, item.rect, item.rect.adjusted(menuTickColumn, 0, 0, 0));
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
    }
    return plain;
}

void drawTick(QPainter* painter, const QRectF& box, const QColor& colour)
{
    QPainterPath tick;
    // Points are proportions of the box: with the 10 by 8 box drawTick receives, the path runs (0,
    // 4.4), then (3.6, 8), then (10, 0) from the box's corner.
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.36, box.bottom());
    tick.lineTo(box.right(), box.top());
    painter->setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
}

void drawChevron(QPainter* painter, const QRectF& box, const QColor& colour)
{
    const QPointF centre = box.center();
    QPainterPath path;
    // The chevron has a fixed size, 7 wide and 3.5 tall, whatever the box; the box supplies only
    // its centre.
    path.moveTo(centre + QPointF(-3.5, -1.5));
    path.lineTo(centre + QPointF(0, 2));
    path.lineTo(centre + QPointF(3.5, -1.5));
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

} // namespace

KitControlStyle::KitControlStyle(QStyle* base)
    : KitScrollBarStyle(base)
{
}

void KitControlStyle::install()
{
    // Without a QApplication there are no widgets to style, and when the kit style is already the
    // application's, repeated calls do nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || qobject_cast<KitControlStyle*>(QApplication::style()))
        return;
    // Over the desktop's own style, not over another of the kit's.
    const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    // When the current style is a proxy, its base's name is used so the kit wraps the desktop
    // style rather than another proxy; a fresh instance is made by name because the style being
    // replaced may be deleted together with its base.
    const QString name = proxy && proxy->baseStyle() ? proxy->baseStyle()->name() : QApplication::style()->name();
    QApplication::setStyle(new KitControlStyle(QStyleFactory::create(name)));
}

void KitControlStyle::polish(QWidget* widget)
{
    // Without WA_Hover Qt sets no State_MouseOver and does not repaint on enter and leave, so the
    // hover surfaces and tool-button tints would never appear.
    KitScrollBarStyle::polish(widget);
    // Buttons and boxes show the pointer over them.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void KitControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const Appearance appearance = optionAppearance(option);
    switch (element) {
    case PE_PanelButtonCommand: {
        // A push button: rounded, outlined, on the control surface; the default button and a
        // pressed one filled with the accent.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Prominent means the default button, a pressed one (Sunken) or a checked one (On);
        // CE_PushButtonLabel tests the same set to pick the text colour, and the two must stay in
        // step.
        const bool prominent = (button && (button->features & QStyleOptionButton::DefaultButton)) || (option->state & State_Sunken)
                               || (option->state & State_On);
        // The half-pixel inset puts a centred stroke on pixel centres, keeping the outline crisp
        // and inside the button's rect.
        const QRectF shape = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A disabled prominent button falls to the outlined surface, so it loses its accent fill.
        if (prominent && (option->state & State_Enabled)) {
            KitPainter::fill(*painter, KitPainter::rounded(shape, 8), accent(appearance));
        } else {
            KitPainter::fill(*painter, KitPainter::rounded(shape, 8), surface(option, appearance));
            KitPainter::centredStroke(*painter, KitPainter::rounded(shape, 8), outline(option, appearance));
        }
        painter->restore();
        return;
    }
    case PE_PanelButtonTool: {
        // A tool button (a segment of a row of choices): a rounded tint under the pointer, the
        // accent's tint and an accent edge while it is the chosen one.
        const bool chosen = option->state & (State_On | State_Sunken);
        const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
        if (!chosen && !hovered)
            return;
        const QRectF shape = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (chosen) {
            KitPainter::fill(*painter, KitPainter::rounded(shape, 6), AppTheme::withOpacity(accent(appearance), 0.16));
            KitPainter::centredStroke(*painter, KitPainter::rounded(shape, 6), AppTheme::withOpacity(accent(appearance), 0.6));
        } else {
            KitPainter::fill(*painter, KitPainter::rounded(shape, 6),
                             AppTheme::withOpacity(LoftPalette::primaryText().resolve(appearance), appearance == Appearance::dark ? 0.10 : 0.06));
        }
        painter->restore();
        return;
    }
    // The frame is left out because the panel above already draws the chosen segment's edge.
    case PE_FrameButtonTool:
        return;
    case PE_FrameFocusRect:
        // The outline above shows the focus.
        if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget))
            return;
        break;
    case PE_IndicatorCheckBox: {
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        // NoChange (partly checked) is filled like a tick but drawn with a dash.
        const bool on = option->state & (State_On | State_NoChange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (on) {
            KitPainter::fill(*painter, KitPainter::rounded(box, 4), accent(appearance));
            QPen pen(onAccent(appearance), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            if (option->state & State_NoChange) {
                // The dash stops 3.5 pixels short of each side of the box.
                painter->drawLine(QPointF(box.left() + 3.5, box.center().y()), QPointF(box.right() - 3.5, box.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
                tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                painter->drawPath(tick);
            }
        } else {
            KitPainter::fill(*painter, KitPainter::rounded(box, 4), surface(option, appearance));
            KitPainter::centredStroke(*painter, KitPainter::rounded(box, 4), outline(option, appearance), 1.2);
        }
        // A half-opaque wash of the window colour fades whichever state was just drawn.
        if (!(option->state & State_Enabled))
            KitPainter::fill(*painter, KitPainter::rounded(box, 4), AppTheme::withOpacity(LoftPalette::windowBase().resolve(appearance), 0.5));
        painter->restore();
        return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu: {
        // A menu: the window's colour edged with the hairline. Square, since a desktop without a
        // compositor cannot show a window's rounded corners through.
        painter->save();
        // PE_FrameMenu draws only the edge; PE_PanelMenu fills and edges.
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, LoftPalette::windowBase().resolve(appearance));
        painter->setPen(over(LoftPalette::hairline().resolve(appearance), LoftPalette::windowBase().resolve(appearance)));
        painter->setBrush(Qt::NoBrush);
        // Shrinking by one keeps the right and bottom lines of the 1-pixel unantialiased pen
        // inside the rect.
        painter->drawRect(QRect(option->rect).adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    default:
        break;
    }
    KitScrollBarStyle::drawPrimitive(element, option, painter, widget);
}

void KitControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const Appearance appearance = optionAppearance(option);
    switch (element) {
    case CE_PushButtonBevel:
        // The bevel delegates to the panel so default and pressed buttons fill the same way
        // everywhere.
        drawPrimitive(PE_PanelButtonCommand, option, painter, widget);
        return;
    case CE_PushButtonLabel: {
        // Text on the accent in the colour drawn on it.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (option->state & State_Enabled)
            && ((button->features & QStyleOptionButton::DefaultButton) || (option->state & (State_Sunken | State_On)))) {
            // A copy is changed so the caller's option keeps its palette.
            QStyleOptionButton onFill(*button);
            onFill.palette.setColor(QPalette::ButtonText, onAccent(appearance));
            KitScrollBarStyle::drawControl(element, &onFill, painter, widget);
            return;
        }
        break;
    }
    case CE_MenuItem: {
        // The highlighted entry on a rounded tint inside the panel, its text in the menu's ink.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // A null option or the empty area below the entries goes to the base style.
        if (!item || item->menuItemType == QStyleOptionMenuItem::EmptyArea)
            break;
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            if (item->text.isEmpty()) {
                // A divider in the hairline of the menu's edge.
                const int y = item->rect.center().y();
                painter->save();
                painter->setPen(over(LoftPalette::hairline().resolve(appearance), LoftPalette::windowBase().resolve(appearance)));
                // The divider stops 8 pixels short of each end of the entry.
                painter->drawLine(item->rect.left() + 8, y, item->rect.right() - 8, y);
                painter->restore();
                return;
            }
            // A section's heading, in the secondary ink, where the entries' titles start: drawn as
            // an entry without a symbol.
            QStyleOptionMenuItem heading = withoutTick(*item);
            heading.menuItemType = QStyleOptionMenuItem::Normal;
            heading.checkType = QStyleOptionMenuItem::NotCheckable;
            heading.icon = QIcon();
            heading.state |= State_Enabled;
            const QColor ink = LoftPalette::secondaryText().resolve(appearance);
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
                heading.palette.setColor(role, ink);
            KitScrollBarStyle::drawControl(element, &heading, painter, widget);
            return;
        }
        // A disabled entry under the pointer gets no tint.
        const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (highlighted) {
            // The tint sits 4.5 pixels in from each side so it floats inside the panel's edge.
            const QRectF tint = QRectF(item->rect).adjusted(4.5, 0.5, -4.5, -0.5);
            KitPainter::fill(*painter, KitPainter::rounded(tint, 6),
                             AppTheme::withOpacity(LoftPalette::primaryText().resolve(appearance), appearance == Appearance::dark ? 0.14 : 0.08));
        }
        // Only entries with a tick column get this tick; elsewhere withoutTick leaves the check
        // type alone and the base style draws its own.
        if (hasMenuTickColumn(*item) && item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
            // The column starts 4 pixels in and is 16 wide (18 − 2), mirrored for right-to-left;
            // the tick is a 10 by 8 box centred in it.
            const QRect column = visualRect(item->direction, item->rect,
                                            QRect(item->rect.left() + 4, item->rect.top(), menuTickColumn - 2, item->rect.height()));
            const QColor ink = (item->state & State_Enabled) ? LoftPalette::primaryText().resolve(appearance)
                                                             : item->palette.color(QPalette::Disabled, QPalette::Text);
            const QPointF centre = QRectF(column).center();
            drawTick(painter, QRectF(centre.x() - 5, centre.y() - 4, 10, 8), ink);
        }
        // Restored before the base style draws, so it starts from the caller's painter state.
        painter->restore();
        const QStyleOptionMenuItem plain = withoutTick(*item);
        KitScrollBarStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    case CE_MenuEmptyArea:
        // Matches the PE_PanelMenu fill so the area below the last entry has no seam.
        painter->fillRect(option->rect, LoftPalette::windowBase().resolve(appearance));
        return;
    default:
        break;
    }
    KitScrollBarStyle::drawControl(element, option, painter, widget);
}

QSize KitControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    QSize result = KitScrollBarStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Only entries with a tick column grow: a 150-wide entry from the base style becomes 168, the
    // width withoutTick later skips.
    if (type == CT_MenuItem && item && hasMenuTickColumn(*item))
        result.rwidth() += menuTickColumn;
    return result;
}

void KitControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const
{
    const Appearance appearance = optionAppearance(option);
    if (control == CC_ComboBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // Editable combo boxes fall through to the base style.
        if (box && !box->editable) {
            // An outlined field with a chevron at its end; the current text is drawn by the box.
            const QRectF shape = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            KitPainter::fill(*painter, KitPainter::rounded(shape, 8), surface(option, appearance));
            KitPainter::centredStroke(*painter, KitPainter::rounded(shape, 8), outline(option, appearance));
            // The chevron takes the arrow's place from the style's own sub-control geometry, so it
            // lands where the box leaves room for it.
            const QRect arrow = subControlRect(CC_ComboBox, box, SC_ComboBoxArrow, widget);
            const QColor ink = (option->state & State_Enabled) ? LoftPalette::secondaryText().resolve(appearance)
                                                               : option->palette.color(QPalette::Disabled, QPalette::ButtonText);
            drawChevron(painter, QRectF(arrow), ink);
            painter->restore();
            return;
        }
    }
    if (control == CC_Slider) {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Vertical sliders fall through to the base style.
        if (slider && slider->orientation == Qt::Horizontal) {
            const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            const qreal middle = QRectF(groove).center().y();
            // A 4-pixel track centred on the groove and 1 pixel in from each end.
            const QRectF track(groove.left() + 1, middle - 2, groove.width() - 2, 4);
            const bool enabled = option->state & State_Enabled;
            const QColor filled = enabled ? accent(appearance) : option->palette.color(QPalette::Disabled, QPalette::ButtonText);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            KitPainter::fill(*painter, KitPainter::capsule(track), outline(option, appearance));
            QRectF done = track;
            // The filled part runs from the handle's centre to the right end when upside down,
            // otherwise from the left end to it: a groove from 0 to 100 with the handle centred at
            // 40 fills 1 to 40.
            if (slider->upsideDown)
                done.setLeft(QRectF(handle).center().x());
            else
                done.setRight(QRectF(handle).center().x());
            KitPainter::fill(*painter, KitPainter::capsule(done), filled);
            // The knob's diameter is the handle's shorter side less 2 (a 20 by 22 handle gives
            // 18), centred on the track rather than on the handle's own rect.
            const qreal diameter = std::min(handle.width(), handle.height()) - 2.0;
            const QRectF knob(QRectF(handle).center().x() - diameter / 2, middle - diameter / 2, diameter, diameter);
            KitPainter::fill(*painter, KitPainter::capsule(knob), appearance == Appearance::dark ? QColor(58, 58, 60) : QColor(Qt::white));
            // Focus thickens the knob's edge from 1.2 to 2.0 pixels.
            KitPainter::centredStroke(*painter, KitPainter::capsule(knob), filled, (option->state & State_HasFocus) ? 2.0 : 1.2);
            painter->restore();
            return;
        }
    }
    KitScrollBarStyle::drawComplexControl(control, option, painter, widget);
}

#include "moc_KitControlStyle.cpp"
