/*
 * Builds a warning box with an open-settings and a cancel button and awaits AlertWindows::open().
 * The result is true only when the awaited value is 0, the open-settings button's index.
 */
#include "capture/views/MessageBoxPermissionAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

QCoro::Task<bool> MessageBoxPermissionAlertPresenter::present(PermissionAlert alert)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), alert.messageText, QMessageBox::NoButton, m_parent);
    box->setInformativeText(alert.informativeText);
    // The first button, so its index is 0.
    QPushButton* open = box->addButton(alert.openSettingsButton, QMessageBox::AcceptRole);
    box->addButton(alert.cancelButton, QMessageBox::RejectRole);
    box->setDefaultButton(open);
    co_return co_await m_windows.open(box) == 0;
}
