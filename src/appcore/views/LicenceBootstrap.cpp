/*
 * Runs the start-up terms step. run() is skipped in a test host unless the full app was asked for;
 * otherwise it loads the terms. An unreadable text is reported and ends with status 1. A stored
 * acceptance that still matches proceeds at once. Otherwise the user is asked through the Prompt,
 * and the answer is recorded before the step proceeds or ends with status 0. windowPrompt()
 * supplies the Prompt that uses the real window and alert.
 */
#include "appcore/views/LicenceBootstrap.h"

#include "appcore/AppCoreLog.h"
#include "appcore/LicenceTerms.h"
#include "appcore/ServiceEndpoints.h"
#include "appcore/views/LicenceAgreementDialog.h"
#include "platform/AppLog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

LicenceBootstrap::Prompt LicenceBootstrap::windowPrompt()
{
    Prompt prompt;
    prompt.askForAcceptance = [](const LicenceDocument& document) {
        LicenceAgreementDialog dialog(document);
        // Centres the dialog's frame on the primary screen's available area; with no screen, Qt's
        // default placement stays.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = dialog.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            dialog.move(frame.topLeft());
        }
        // exec() shows it as the application's modal window and activates it.
        const bool accepted = dialog.exec() == QDialog::Accepted;
        dialog.hide();
        return accepted;
    };
    // The detail is only logged, by run(); the alert shows a fixed text built around the web site
    // domain.
    prompt.reportUnavailable = [](const QString&) {
        QMessageBox alert(QMessageBox::Critical, QString(), QStringLiteral("Quillvoice licence unavailable"));
        alert.setInformativeText(QStringLiteral("The licence could not be read. Please download Quillvoice again from ") + ServiceEndpoints::webSiteDomain()
                                 + QStringLiteral(". The app cannot continue without its licence."));
        alert.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
        alert.activateWindow();
        alert.exec();
    };
    return prompt;
}

LicenceBootstrap::Outcome LicenceBootstrap::run(const QString& resourcesFolder, UserDefaults& defaults, bool testHost, bool fullAppInTests,
                                                const Prompt& prompt)
{
    // An empty Outcome means proceed, with exit code 0.
    if (testHost && !fullAppInTests)
        return {};
    LicenceDocument document;
    try {
        document = LicenceTerms::loadLicenceDocument(resourcesFolder);
    } catch (const LicenceError& error) {
        const QString detail = QString::fromStdString(error.what());
        AppLog::write(lcAppCore(), "runLicenceBootstrap()", detail);
        qCritical("%s", qPrintable(detail));
        // A Prompt without reportUnavailable still ends with status 1, silently apart from the
        // log.
        if (prompt.reportUnavailable)
            prompt.reportUnavailable(detail);
        return {false, 1};
    }
    if (LicenceTerms::isLicenceAccepted(document, defaults))
        return {};
    // A Prompt without askForAcceptance counts as a decline, and that decline is recorded like any
    // other.
    const bool accepted = prompt.askForAcceptance && prompt.askForAcceptance(document);
    // The decision is recorded for either answer, together with the terms' version and
    // fingerprint, before the outcome is returned.
    LicenceTerms::recordLicenceDecision(accepted, document.version, document.fingerprint, defaults);
    if (!accepted)
        return {false, 0};
    return {};
}
