/*
 * Listens for the clipboard service's request and shows it as a warning box without a parent.
 * WA_DeleteOnClose deletes the box when it closes, and the QPointer then becomes null, so
 * openAlert() returns null once no box is shown. At most one box is open at a time.
 */
#include "capture/views/ClipboardAccessibilityAlert.h"

#include "capture/ClipboardService.h"

#include <QMessageBox>

ClipboardAccessibilityAlert::ClipboardAccessibilityAlert(ClipboardService& service, QObject* parent)
    : QObject(parent)
{
    connect(&service, &ClipboardService::accessibilityAlertRequested, this, &ClipboardAccessibilityAlert::show);
}

ClipboardAccessibilityAlert::~ClipboardAccessibilityAlert()
{
    // The box has no parent: one still open at quit would outlive the program's objects.
    delete m_box.data();
}

void ClipboardAccessibilityAlert::show(const QString& messageText, const QString& informativeText)
{
    // Closing the old box deletes it, so a new request replaces it instead of stacking.
    if (m_box)
        m_box->close();
    m_box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillvoice"), messageText, QMessageBox::Ok);
    m_box->setObjectName(QStringLiteral("clipboardAccessibilityAlert"));
    m_box->setInformativeText(informativeText);
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->open();
}

#include "moc_ClipboardAccessibilityAlert.cpp"
