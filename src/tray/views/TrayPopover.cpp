#include "tray/views/TrayPopover.h"

#include "settings/views/MainView.h"

#include <QAccessibleWidget>
#include <QCursor>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Screen readers meet the popover as a window of its own, not as a frame.
QAccessibleInterface* popoverAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TrayPopover") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

// A frameless tool window rather than a Qt pop-up: pop-up windows are left out of the
// application's accessibility tree, so a screen reader would never find the quick controls.
// Losing activation (a click anywhere else) closes it as a pop-up would close.
TrayPopover::TrayPopover(MainView* content, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_content(content)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(popoverAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("trayPopover"));
    setAccessibleName(QStringLiteral("Quillvoice"));
    setAccessibleDescription(tr("Quick controls"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_content->setParent(this);
    layout->addWidget(m_content);
}

void TrayPopover::showAt(const QRect& anchor)
{
    adjustSize();
    const QPoint point = anchor.isEmpty() ? QCursor::pos() : anchor.center();
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(placement(size(), anchor.isEmpty() ? QRect(point, QSize(1, 1)) : anchor, available));
    show();
    raise();
    activateWindow();
}

QPoint TrayPopover::placement(const QSize& size, const QRect& anchor, const QRect& available)
{
    int x = anchor.center().x() - size.width() / 2;
    // Below the icon when there is room, else above it.
    int y = anchor.bottom() + 1;
    if (y + size.height() > available.bottom() + 1)
        y = anchor.top() - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

bool TrayPopover::closedMomentsAgo() const
{
    // The click on the tray icon that took activation away arrives just after it.
    return m_deactivatedAt.isValid() && m_deactivatedAt.elapsed() < 300;
}

bool TrayPopover::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        m_deactivatedAt.start();
        hide();
    }
    return QFrame::event(event);
}

void TrayPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TrayPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit hidden();
}

#include "moc_TrayPopover.cpp"
