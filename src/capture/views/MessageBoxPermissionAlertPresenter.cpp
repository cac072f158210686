#include "capture/views/MessageBoxPermissionAlertPresenter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

#include <memory>

QCoro::Task<bool> MessageBoxPermissionAlertPresenter::present(PermissionAlert alert)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QString(), alert.messageText, QMessageBox::NoButton, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(alert.informativeText);
    QPushButton* open = box->addButton(alert.openSettingsButton, QMessageBox::AcceptRole);
    box->addButton(alert.cancelButton, QMessageBox::RejectRole);
    box->setDefaultButton(open);
    box->setWindowModality(Qt::ApplicationModal);
    auto openChosen = std::make_shared<bool>(false);
    QObject::connect(box.data(), &QMessageBox::buttonClicked, box.data(),
                     [openChosen, open](QAbstractButton* button) { *openChosen = button == open; });
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    co_return *openChosen;
}
