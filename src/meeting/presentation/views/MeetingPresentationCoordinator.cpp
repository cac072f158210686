/*
 * Keeps at most one top-level presentation window. open() builds it on the first call and only
 * raises it on later ones. Every close, whether from the user or from close(), ends in
 * windowWillClose, which unhooks, hides and schedules deletion of the window. m_window and
 * m_isOpen are cleared together, so openChanged(false) is emitted once per opening.
 */
#include "meeting/presentation/views/MeetingPresentationCoordinator.h"

#include "meeting/presentation/views/MeetingPresentationView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

MeetingPresentationCoordinator::MeetingPresentationCoordinator(MeetingPresentationThemeStore& themes, QObject* parent)
    : QObject(parent)
    , m_themes(themes)
{
}

MeetingPresentationCoordinator::~MeetingPresentationCoordinator()
{
    close();
}

void MeetingPresentationCoordinator::open(MeetingSessionController& controller)
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // Created without a parent, so it is a top-level window that lives until windowWillClose
    // deletes it.
    auto* window = new MeetingPresentationView(controller, m_themes);
    window->setObjectName(QStringLiteral("QuillvoiceMeetingPresentation"));
    window->setWindowTitle(QString::fromUtf8("Meeting presentation \u2014 share this window"));
    window->setMinimumSize(620, 460);
    window->resize(1040, 700);
    // Centred on the primary screen's usable area; with no primary screen the window keeps the
    // position the platform gives it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->installEventFilter(this);
    m_window = window;
    m_isOpen = true;
    emit openChanged(true);
    window->show();
    window->raise();
    window->activateWindow();
}

void MeetingPresentationCoordinator::close()
{
    if (m_window)
        m_window->close();
    // Runs directly as well as queued from the close event; the later call finds m_window null and
    // m_isOpen false and does nothing.
    windowWillClose();
}

bool MeetingPresentationCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &MeetingPresentationCoordinator::windowWillClose, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void MeetingPresentationCoordinator::windowWillClose()
{
    if (m_window) {
        // The window and its content go; with them the references to the meeting and designs.
        m_window->removeEventFilter(this);
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
    const bool wasOpen = m_isOpen;
    m_isOpen = false;
    if (wasOpen)
        emit openChanged(false);
}

#include "moc_MeetingPresentationCoordinator.cpp"
