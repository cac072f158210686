#include "tray/views/TrayPopover.h"

#include "settings/views/MainView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TrayPopover::TrayPopover(MainView* content, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("trayPopover"));
    setAccessibleName(QStringLiteral("Quillvoice"));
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

void TrayPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit hidden();
}
