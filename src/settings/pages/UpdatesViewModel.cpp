/*
 * Connects the software updater's signals to the Updates page's state. checkForUpdates sets
 * m_checking and passes the request to the update manager. The updateFound, noUpdateFound and
 * checkFailed handlers fill in the result and call finishCheck, which clears m_checking, stamps
 * the time from the injected clock and emits statusChanged. The automatic-checks value is copied
 * from the updater on appear and on the updater's change signal, and the setter writes it back.
 */
#include "settings/pages/UpdatesViewModel.h"

#include "appcore/AppcastItem.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"

#include <QCoreApplication>

#include <utility>

namespace {

// The program's version is "short.build" when it has three parts or more ("1.4.27").
std::pair<QString, QString> versionParts()
{
    const QString version = QCoreApplication::applicationVersion();
    // Example: "1.4.27" has two dots, so lastDot is 3 and the parts are "1.4" and "27". "1.4" has
    // one dot, so lastDot is -1 and the whole text becomes the short version with an empty build.
    const qsizetype lastDot = version.count(QLatin1Char('.')) >= 2 ? version.lastIndexOf(QLatin1Char('.')) : -1;
    if (lastDot > 0)
        return {version.left(lastDot), version.mid(lastDot + 1)};
    return {version, QString()};
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

} // namespace

UpdatesViewModel::UpdatesViewModel(UpdateManager& updateManager, Clock clock, QObject* parent)
    : QObject(parent)
    , m_updateManager(updateManager)
    , m_updater(*updateManager.updaterController())
    , m_clock(clock ? std::move(clock) : systemClock())
{
    connect(&m_updater, &SoftwareUpdater::updateFound, this, [this](const AppcastItem& item, bool userInitiated) {
        m_updateAvailable = true;
        // The display version is shown when present; otherwise the raw version is used.
        m_latestVersion = item.displayVersion.isEmpty() ? item.version : item.displayVersion;
        m_downloadPage = item.downloadPage;
        m_checkError.clear();
        // A found release ends a check only when one was asked for or the page's check is running.
        // A background find just refreshes the page and leaves m_checking and the check date as
        // they are.
        if (userInitiated || m_checking)
            finishCheck();
        else
            emit statusChanged();
    });
    // The updater reports "nothing new" and failures only for checks someone asked for.
    connect(&m_updater, &SoftwareUpdater::noUpdateFound, this, [this](const QString&, bool userInitiated) {
        if (!userInitiated)
            return;
        m_updateAvailable = false;
        m_latestVersion.clear();
        m_downloadPage.clear();
        m_checkError.clear();
        finishCheck();
    });
    connect(&m_updater, &SoftwareUpdater::checkFailed, this, [this](const QString& message, bool userInitiated) {
        if (!userInitiated)
            return;
        // An empty failure text is replaced, so checkError is never empty after a failure; the
        // page uses an empty checkError to mean success.
        m_checkError = message.isEmpty() ? QStringLiteral("The update check failed.") : message;
        finishCheck();
    });
    connect(&m_updater, &SoftwareUpdater::automaticallyChecksForUpdatesChanged, this, [this](bool enabled) {
        if (m_automaticallyChecks == enabled)
            return;
        m_automaticallyChecks = enabled;
        emit automaticallyChecksForUpdatesChanged(enabled);
    });
}

void UpdatesViewModel::appear()
{
    const bool enabled = m_updater.automaticallyChecksForUpdates();
    if (m_automaticallyChecks != enabled) {
        m_automaticallyChecks = enabled;
        emit automaticallyChecksForUpdatesChanged(enabled);
    }
    // A check is started on each appear; while one is already running, the guard in
    // checkForUpdates makes this call do nothing.
    checkForUpdates();
}

void UpdatesViewModel::checkForUpdates()
{
    if (m_checking)
        return;
    m_checking = true;
    m_checkError.clear();
    emit statusChanged();
    // The updater may answer at once (it is not running in demo mode): the state above is set
    // before it can. The page shows the outcome itself, so no alert repeats it.
    m_updateManager.checkForUpdates(SoftwareUpdater::Requester::page);
}

void UpdatesViewModel::installUpdate()
{
    m_updateManager.checkForUpdates();
}

void UpdatesViewModel::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (m_automaticallyChecks != enabled) {
        m_automaticallyChecks = enabled;
        emit automaticallyChecksForUpdatesChanged(enabled);
    }
    // The value is also written when the updater has no recorded choice, so the first toggle
    // records a choice even if it matches the current setting.
    if (m_updater.automaticallyChecksForUpdates() != enabled || !m_updater.hasAutomaticChecksChoice())
        m_updater.setAutomaticallyChecksForUpdates(enabled);
}

QString UpdatesViewModel::appVersion()
{
    return orUnknown(versionParts().first);
}

QString UpdatesViewModel::buildNumber()
{
    return orUnknown(versionParts().second);
}

// Only the updater's answer handlers call this, so lastCheckDate marks an answer and never the
// start of a request.
void UpdatesViewModel::finishCheck()
{
    m_checking = false;
    m_lastCheckDate = m_clock();
    emit statusChanged();
}

#include "moc_UpdatesViewModel.cpp"
