/*
 * Builds a message box from a DictationAlert and returns whatever AlertWindows' open call resolves
 * to once the box is done.
 */
#include "app/MessageBoxDictationAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

QCoro::Task<int> MessageBoxDictationAlertPresenter::present(DictationAlert alert)
{
    const QMessageBox::Icon icon = alert.style == DictationAlert::Style::warning ? QMessageBox::Warning : QMessageBox::Information;
    auto* box = new QMessageBox(icon, QStringLiteral("Quillvoice"), alert.title, QMessageBox::NoButton);
    box->setInformativeText(alert.message);
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        // Button 0 accepts and is the default, so Enter picks it; every later button rejects.
        QAbstractButton* button = box->addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box->setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    co_return co_await m_windows.open(box, AlertWindows::Activation::bringToFront);
}
