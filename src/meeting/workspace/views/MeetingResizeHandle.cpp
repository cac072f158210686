/*
 * Draws and drives a strip that resizes columns: a drag turns each pointer move into a horizontal
 * delta for the callback, while the arrow keys and the accessibility actions send fixed steps of
 * accessibilityStep times the direction. A factory installed once per process gives screen readers
 * a slider whose name is the label and whose increase and decrease actions call increment and
 * decrement. The strip is painted only while hovered or dragged.
 */
#include "meeting/workspace/views/MeetingResizeHandle.h"

#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString resizeHelp = QStringLiteral("Drag left or right to resize");

// The handle as an adjustable element: its value text says how to use it, and the increase and
// decrease actions move it by one step.
class ResizeHandleAccessible : public QAccessibleWidget {
public:
    explicit ResizeHandleAccessible(MeetingResizeHandle* handle)
        : QAccessibleWidget(handle, QAccessible::Slider)
    {
    }
    MeetingResizeHandle* handle() const { return static_cast<MeetingResizeHandle*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return handle()->label();
        if (t == QAccessible::Value || t == QAccessible::Description)
            return resizeHelp;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            handle()->increment();
        else if (name == decreaseAction())
            handle()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* resizeHandleFactory(const QString& className, QObject* object)
{
    // Qt looks up factories by the object's class name, which Q_OBJECT makes available; other
    // objects get null and fall to the other factories.
    if (className == QLatin1String("MeetingResizeHandle") && object && object->isWidgetType())
        return new ResizeHandleAccessible(static_cast<MeetingResizeHandle*>(object));
    return nullptr;
}

} // namespace

MeetingResizeHandle::MeetingResizeHandle(const QString& label, double accessibilityDirection, std::function<void(double)> onResize,
                                         QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_direction(accessibilityDirection)
    , m_onResize(std::move(onResize))
{
    // The static initialiser runs once, so the factory is installed by the first handle
    // constructed and never again.
    static const bool installed = [] {
        QAccessible::installFactory(resizeHandleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedWidth(stripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::SizeHorCursor);
    setMouseTracking(true);
    // Reachable with Tab for the arrow keys, but a click does not take focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(resizeHelp);
    setAccessibleName(label);
    setAccessibleDescription(resizeHelp);
}

void MeetingResizeHandle::increment()
{
    // With direction -1, an increment sends -20 and a decrement +20.
    if (m_onResize)
        m_onResize(accessibilityStep * m_direction);
}

void MeetingResizeHandle::decrement()
{
    if (m_onResize)
        m_onResize(-accessibilityStep * m_direction);
}

void MeetingResizeHandle::paintEvent(QPaintEvent*)
{
    const bool active = m_hovering || isDragging();
    // An idle strip paints nothing and shows what lies behind it.
    if (!active)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), LoftPalette::hairline().resolve(KitPainter::appearance(this)));
    const QColor ink = LoftPalette::primaryText().resolve(KitPainter::appearance(this));
    // A 2-pixel line down the middle: at width 10 it covers x 4 to 6.
    painter.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), ink);
    // The grip: a capsule with the left-right arrows in the middle.
    const QRectF grip(0, height() / 2.0 - 19, width(), 38);
    QPainterPath capsule;
    // A radius of half the width rounds the capsule's ends fully.
    capsule.addRoundedRect(grip, width() / 2.0, width() / 2.0);
    painter.fillPath(capsule, LoftPalette::cardFill().resolve(KitPainter::appearance(this)));
    const QIcon arrows = Icons::tintedIcon(QStringLiteral("arrow.left.and.right"), 9, ink);
    // The 9-pixel arrows are centred on the grip: centre x 5 gives a rectangle from x 1.
    arrows.paint(&painter, QRect(int(grip.center().x()) - 4, int(grip.center().y()) - 4, 9, 9));
}

void MeetingResizeHandle::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void MeetingResizeHandle::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void MeetingResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Window coordinates stay steady while the strip itself moves as columns resize, which local
    // coordinates would not.
    m_previousWindowX = event->scenePosition().x();
    update();
}

void MeetingResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a press, delivered because of mouse tracking, are ignored.
    if (!m_previousWindowX)
        return;
    const double x = event->scenePosition().x();
    // Moving from x 100 to 103 reports +3; the stored x then becomes 103.
    const double delta = x - *m_previousWindowX;
    m_previousWindowX = x;
    if (delta != 0 && m_onResize)
        m_onResize(delta);
}

void MeetingResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_previousWindowX.reset();
    // The pointer may have ended the drag outside the strip, so hovering is taken from the release
    // position.
    m_hovering = rect().contains(event->position().toPoint());
    update();
}

void MeetingResizeHandle::keyPressEvent(QKeyEvent* event)
{
    // Right moves the strip right, whichever column that widens.
    if (event->key() == Qt::Key_Right)
        m_direction > 0 ? increment() : decrement();
    else if (event->key() == Qt::Key_Left)
        m_direction > 0 ? decrement() : increment();
    else
        QWidget::keyPressEvent(event);
}

#include "moc_MeetingResizeHandle.cpp"
