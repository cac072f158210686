/*
 * Turns the updater's three outcome signals into non-blocking message boxes. Each signal is
 * filtered on userInitiated and the updater's outcomeWantsAlert(). Every show method goes through
 * replaceAlert, so at most one alert exists at a time. The download button hands the release page
 * to the injected URL opener.
 */
#include "appcore/views/UpdateAlertPresenter.h"

#include "appcore/SoftwareUpdater.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

UpdateAlertPresenter::UpdateAlertPresenter(SoftwareUpdater& updater, UrlOpener openUrl, QObject* parent)
    : QObject(parent)
    , m_openUrl(openUrl ? std::move(openUrl) : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
{
    // A check a page started is reported on that page alone; a found release of a background
    // check and every outcome of a menu's check come here.
    SoftwareUpdater* source = &updater;
    connect(&updater, &SoftwareUpdater::updateFound, this, [this, source](const AppcastItem& item, bool userInitiated) {
        // A background check (userInitiated false) always shows the release; a user check shows it
        // only when outcomeWantsAlert() is true.
        if (!userInitiated || source->outcomeWantsAlert())
            showUpdate(item);
    });
    connect(&updater, &SoftwareUpdater::noUpdateFound, this, [this, source](const QString& version, bool userInitiated) {
        // "Up to date" and failures are never shown for background checks; they follow the same
        // outcomeWantsAlert() test as user checks.
        if (userInitiated && source->outcomeWantsAlert())
            showUpToDate(version);
    });
    connect(&updater, &SoftwareUpdater::checkFailed, this, [this, source](const QString& message, bool userInitiated) {
        if (userInitiated && source->outcomeWantsAlert())
            showFailure(message);
    });
}

UpdateAlertPresenter::~UpdateAlertPresenter()
{
    // m_alert is a QPointer: once a closed alert has deleted itself (WA_DeleteOnClose), the
    // pointer reads null and this delete does nothing.
    delete m_alert;
}

QMessageBox* UpdateAlertPresenter::replaceAlert()
{
    // Removes any alert still open before making the new one, so a second outcome replaces the
    // first alert instead of stacking.
    delete m_alert;
    // The alert has no parent, so it is a top-level window. It is freed by its own close, by the
    // next replace, or by the destructor.
    auto* alert = new QMessageBox();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(QStringLiteral("updates.alert"));
    m_alert = alert;
    return alert;
}

void UpdateAlertPresenter::showUpdate(const AppcastItem& item)
{
    QMessageBox* alert = replaceAlert();
    alert->setIcon(QMessageBox::Information);
    alert->setWindowTitle(QStringLiteral("Software Update"));
    alert->setText(QStringLiteral("A new version of Quillvoice is available!"));
    alert->setInformativeText(QStringLiteral("Quillvoice %1 is now available. Open its download page to get it?").arg(item.displayVersion));
    QPushButton* download = alert->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
    download->setObjectName(QStringLiteral("updates.download"));
    alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("updates.later"));
    alert->setDefaultButton(download);
    // The URL is copied into the lambda so that it outlives the signal's item.
    const QUrl page = item.downloadPage;
    // buttonClicked fires for either button, and only the download button opens the page. Both
    // buttons close the alert, which then deletes itself.
    connect(alert, &QMessageBox::buttonClicked, this, [this, download, page](QAbstractButton* button) {
        if (button == download)
            m_openUrl(page);
    });
    // open() shows the alert without a nested event loop, so the method returns at once.
    alert->open();
}

void UpdateAlertPresenter::showUpToDate(const QString& currentVersion)
{
    QMessageBox* alert = replaceAlert();
    alert->setIcon(QMessageBox::Information);
    alert->setWindowTitle(QStringLiteral("Software Update"));
    alert->setText(QStringLiteral("You're up to date!"));
    alert->setInformativeText(QStringLiteral("Quillvoice %1 is currently the newest version available.").arg(currentVersion));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->open();
}

void UpdateAlertPresenter::showFailure(const QString& message)
{
    QMessageBox* alert = replaceAlert();
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Software Update"));
    alert->setText(QStringLiteral("Update Error!"));
    alert->setInformativeText(message);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->open();
}

#include "moc_UpdateAlertPresenter.cpp"
