/*
 * Builds the legacy sheet as a window-modal dialog. Its chrome closes it by rejecting when Done is
 * pressed, and the chrome holds a MainContent that wraps the given page. The dialog's own layout
 * holds only the chrome, with no margins.
 */
#include "ui/shell/LoftLegacySheet.h"

#include "ui/kit/LoftDialogChrome.h"
#include "ui/shell/MainContent.h"

#include <QVBoxLayout>

LoftLegacySheet::LoftLegacySheet(SidebarTab destination, QWidget* page, QWidget* parent)
    : QDialog(parent)
    , m_destination(destination)
    , m_chrome(new LoftDialogChrome(sidebarTabTitle(destination), tr("More from Quillvoice."), sidebarTabSymbol(destination), true,
                                    [this] { reject(); }, this))
    , m_content(new MainContent(destination, page, m_chrome))
{
    setObjectName(QStringLiteral("legacySheet"));
    setWindowTitle(sidebarTabTitle(destination));
    setAccessibleName(sidebarTabTitle(destination));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(760, 500);
    resize(920, 620);
    m_chrome->contentLayout()->addWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);
}

#include "moc_LoftLegacySheet.cpp"
