/*
 * Connects the tray icon, its context menu, the tray popover and the detached panel. The
 * constructor builds the popover and the menu before the icon, because the icon takes the menu as
 * its context menu. It then subscribes to transcription notifications and schedules the panel to
 * reopen when the stored flag says it was detached. m_isDetached sends the icon click and "Show"
 * to the panel instead of the popover. showDetachedPanel() sets that flag and persists it;
 * panelClosing() clears both and stores the frame. The destructor deletes the menu and the
 * popover, which have no parent.
 */
#include "tray/views/StatusBarController.h"

#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "tray/DetachedPanelFrame.h"
#include "tray/LastTranscriptionText.h"
#include "tray/views/DetachedPanel.h"
#include "settings/views/MainView.h"
#include "tray/views/TrayPopover.h"

#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcTray, "qv.settings")

// The tray icon: a quill over a sound wave, drawn in one colour so it reads on light and dark
// panels alike.
QIcon statusBarIcon()
{
    QIcon icon;
    // Each size gets its own pixmap, drawn in a 64-unit space and scaled down. A 16-pixel icon
    // scales by 0.25, so the 5-unit pen becomes 1.25 pixels.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        QPen pen(QColor(0xE8, 0xE8, 0xE8), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const int bars[] = {14, 26, 38, 26, 14};
        for (int i = 0; i < 5; ++i) {
            // The bars sit at x 12, 22, 32, 42 and 52, each centred on y 32; the middle bar of 38
            // units spans 13 to 51.
            const int x = 12 + i * 10;
            painter.drawLine(QPointF(x, 32 - bars[i] / 2.0), QPointF(x, 32 + bars[i] / 2.0));
        }
        QPen outline(QColor(0x30, 0x30, 0x30), 1.5);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        // The painter must end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

StatusBarController::StatusBarController(NotificationCenter& notifications, UserDefaults& defaults, Scheduler& scheduler,
                                         MainViewFactory makeMainView, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_defaults(defaults)
    , m_makeMainView(std::move(makeMainView))
{
    m_popover = new TrayPopover(m_makeMainView());
    buildMenu();

    m_statusItem = new QSystemTrayIcon(statusBarIcon(), this);
    m_statusItem->setToolTip(QStringLiteral("Quillvoice"));
    m_statusItem->setContextMenu(m_menu);
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The right click opens the menu by itself; only the left click acts here.
        if (reason == QSystemTrayIcon::Trigger)
            handleStatusBarButtonAction();
    });
    // The icon is shown only where a tray exists; the menu and popover are built anyway, so their
    // actions still work through the accessors.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_statusItem->show();
    else
        qCInfo(lcTray) << "The desktop has no system tray: Quillvoice shows no tray icon";

    // Payloads whose text entry is not a QString are dropped. An empty string passes here but is
    // ignored by updateLastTranscription.
    m_transcriptionObserver = m_notifications.addObserver(QLatin1String(NotificationNames::transcriptionReceived), this,
                                                          [this](const Notification& notification) {
                                                              const QVariant text = notification.userInfo.value(
                                                                  QLatin1String(NotificationUserInfoKeys::text));
                                                              if (text.typeId() == QMetaType::QString)
                                                                  updateLastTranscription(text.toString());
                                                          });

    // The flag is read from the defaults rather than from m_isDetached, which starts false. The
    // reopen runs panelRestoreDelayMs milliseconds later through the scheduler.
    if (DetachedPanelFrame(m_defaults).isDetached())
        scheduler.callAfter(panelRestoreDelayMs, this, [this] { showDetachedPanel(); });
}

StatusBarController::~StatusBarController()
{
    m_notifications.removeObserver(m_transcriptionObserver);
    if (m_panel) {
        // Quitting with the panel open: it opens again at the next start.
        m_panel->disconnect(this);
        delete m_panel;
    }
    // The popover and menu were created without a parent, so they are deleted here. The Copy
    // submenus are children of the menu and are deleted with it.
    delete m_popover;
    delete m_menu;
}

DetachedPanel* StatusBarController::panelWindow() const
{
    return m_panel;
}

void StatusBarController::buildMenu()
{
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("statusBarMenu"));
    QAction* show = m_menu->addAction(QStringLiteral("Show Quillvoice"), this, &StatusBarController::showPopover);
    show->setObjectName(QStringLiteral("statusBarMenu.show"));
    show->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* toggle = m_menu->addAction(QStringLiteral("Start / Stop Recording"), this, &StatusBarController::toggleRecording);
    toggle->setObjectName(QStringLiteral("statusBarMenu.toggleRecording"));
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    m_menu->addSeparator();
    m_transcriptionItem = m_menu->addAction(QStringLiteral("Last Transcription: None"));
    m_transcriptionItem->setObjectName(QStringLiteral("statusBarMenu.lastTranscription"));
    m_transcriptionItem->setEnabled(false);
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"), this, &StatusBarController::quitApp);
    quit->setObjectName(QStringLiteral("statusBarMenu.quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

void StatusBarController::handleStatusBarButtonAction()
{
    if (m_isDetached) {
        showPopover();
        return;
    }
    // If the popover has just hidden because the icon's own click took activation,
    // closedMomentsAgo() is true, and the click leaves it closed instead of reopening it.
    if (m_popover->isVisible())
        m_popover->hide();
    else if (!m_popover->closedMomentsAgo())
        showPopover();
}

void StatusBarController::showPopover()
{
    if (m_isDetached) {
        if (m_panel && m_panel->isVisible()) {
            m_panel->raise();
            m_panel->activateWindow();
        } else {
            showDetachedPanel();
        }
        return;
    }
    // Without a tray the anchor is an empty rectangle, which makes the popover open at the mouse
    // pointer.
    m_popover->showAt(QSystemTrayIcon::isSystemTrayAvailable() ? m_statusItem->geometry() : QRect());
}

void StatusBarController::toggleRecording()
{
    m_notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest));
}

void StatusBarController::quitApp()
{
    QCoreApplication::quit();
}

void StatusBarController::copyTranscription()
{
    // Before any transcription arrives nothing is copied, and the clipboard is left as it was.
    if (m_lastTranscription.isEmpty())
        return;
    QApplication::clipboard()->setText(m_lastTranscription);
}

void StatusBarController::updateLastTranscription(const QString& text)
{
    // Empty text keeps the previous title and submenu.
    if (text.isEmpty())
        return;
    m_lastTranscription = text;
    m_transcriptionItem->setText(LastTranscriptionText::menuTitle(text));
    m_transcriptionItem->setEnabled(true);
    // Each update builds a new Copy submenu parented to the menu. The action does not own its
    // menu, so the old one is deleted explicitly, by the event loop through deleteLater rather
    // than at once.
    QMenu* previous = m_transcriptionItem->menu();
    auto* submenu = new QMenu(m_menu);
    submenu->setObjectName(QStringLiteral("statusBarMenu.lastTranscription.menu"));
    QAction* copy = submenu->addAction(QStringLiteral("Copy"), this, &StatusBarController::copyTranscription);
    copy->setObjectName(QStringLiteral("statusBarMenu.copy"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    m_transcriptionItem->setMenu(submenu);
    if (previous)
        previous->deleteLater();
}

void StatusBarController::showDetachedPanel()
{
    if (m_popover->isVisible())
        m_popover->hide();
    // An existing panel is reused with its view and position; a new one, with a fresh view, is
    // created only when none exists.
    if (m_panel) {
        m_panel->show();
        m_panel->raise();
        m_panel->activateWindow();
        return;
    }
    auto* panel = new DetachedPanel(m_makeMainView());
    DetachedPanelFrame frame(m_defaults);
    QList<QRect> screens;
    // Full screen geometries, not the available areas, decide whether the saved frame still
    // touches a screen.
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const DetachedPanelFrame::Placement placement = frame.restore(screens);
    switch (placement.kind) {
    case DetachedPanelFrame::Placement::Kind::saved:
        panel->setGeometry(placement.frame);
        break;
    case DetachedPanelFrame::Placement::Kind::initial:
        // The initial kind moves the panel to (0, 0) and keeps the initialSize its constructor
        // gave it.
        panel->move(placement.frame.topLeft());
        break;
    case DetachedPanelFrame::Placement::Kind::centred:
        // Without a primary screen, the centred kind leaves the panel wherever the window system
        // places it.
        if (const QScreen* main = QGuiApplication::primaryScreen())
            panel->move(DetachedPanelFrame::centred(panel->size(), main->availableGeometry()).topLeft());
        break;
    }
    connect(panel, &DetachedPanel::closing, this, &StatusBarController::panelClosing);
    panel->show();
    panel->raise();
    panel->activateWindow();
    // m_panel and the flags are set only after the panel is shown; the stored flag lets the next
    // start reopen it.
    m_panel = panel;
    m_isDetached = true;
    frame.setDetached(true);
}

void StatusBarController::panelClosing(const QRect& frame)
{
    DetachedPanelFrame panelFrame(m_defaults);
    panelFrame.save(frame);
    panelFrame.setDetached(false);
    // The panel deletes itself after closing, so the guarded pointer is cleared here, and the next
    // show builds a new panel with a fresh view.
    m_panel.clear();
    m_isDetached = false;
}

#include "moc_StatusBarController.cpp"
