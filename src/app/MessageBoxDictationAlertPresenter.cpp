#include "app/MessageBoxDictationAlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

#include <memory>

QCoro::Task<int> MessageBoxDictationAlertPresenter::present(DictationAlert alert)
{
    const QMessageBox::Icon icon = alert.style == DictationAlert::Style::warning ? QMessageBox::Warning : QMessageBox::Information;
    QPointer<QMessageBox> box = new QMessageBox(icon, QStringLiteral("Quillvoice"), alert.title, QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(alert.message);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.append(box->addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box->setWindowModality(Qt::ApplicationModal);
    auto chosen = std::make_shared<int>(-1);
    QObject::connect(box.data(), &QMessageBox::buttonClicked, box.data(),
                     [chosen, buttons](QAbstractButton* button) { *chosen = static_cast<int>(buttons.indexOf(button)); });
    box->open();
    box->raise();
    box->activateWindow();
    co_await qCoro(box.data(), &QMessageBox::finished);
    co_return *chosen;
}
