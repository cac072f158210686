/*
 * Builds a floating tool window around a quick-controls view that sits in a scroll area. When the
 * window closes, it reports its frame through closing().
 */
#include "tray/views/DetachedPanel.h"

#include "tray/DetachedPanelFrame.h"
#include "settings/views/MainView.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

DetachedPanel::DetachedPanel(MainView* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("detachedPanel"));
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Quillvoice"));
    // The window deletes itself after closing, so a pointer kept to it dangles afterwards unless
    // it is guarded, as with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DetachedPanelFrame::initialSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The quick controls keep their size; a smaller panel scrolls them.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detachedPanel.scroll"));
    scroll->setAccessibleName(tr("Quick controls"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scroll area reparents the content view, which is then destroyed along with the panel.
    scroll->setWidget(m_content);
    layout->addWidget(scroll);
}

void DetachedPanel::closeEvent(QCloseEvent* event)
{
    // geometry() leaves out the window frame, which matches the setGeometry call used when a saved
    // frame is restored.
    emit closing(geometry());
    QWidget::closeEvent(event);
}

#include "moc_DetachedPanel.cpp"
