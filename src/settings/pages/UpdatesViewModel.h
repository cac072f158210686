#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

class SoftwareUpdater;
class UpdateManager;

// The Updates page's state: the page's own check and what the updater answered to it (nothing
// new, a newer release, or why the check failed), and the automatic-checks switch.
//
// A check ends when the updater has answered, never earlier: the page shows "up to date" only
// after the feed was read and held nothing newer. A release found by a background check while the
// page is open is shown as well.
class UpdatesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCheckingForUpdates READ isCheckingForUpdates NOTIFY statusChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)

public:
    UpdatesViewModel(UpdateManager& updateManager, Clock clock = {}, QObject* parent = nullptr);

    // Takes the updater's automatic-checks setting and starts a check (every time the page shows).
    void appear();
    // The page's check: asks the update manager and shows the answer on the page alone. Does nothing
    // while a check of the page runs.
    void checkForUpdates();
    // The found release's install action: the update manager's check, whose alert offers the
    // release's download page.
    void installUpdate();

    bool isCheckingForUpdates() const { return m_checking; }
    bool hasChecked() const { return m_lastCheckDate.isValid(); }
    // Set when the last check failed; empty otherwise.
    QString checkError() const { return m_checkError; }
    bool updateAvailable() const { return m_updateAvailable; }
    QString latestVersion() const { return m_latestVersion; }
    QUrl downloadPage() const { return m_downloadPage; }
    // When the updater last answered a check of this page; invalid before.
    QDateTime lastCheckDate() const { return m_lastCheckDate; }

    bool automaticallyChecksForUpdates() const { return m_automaticallyChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled);

    // The running program's version for people ("0.4" of "0.4.12") and its build ("12"); "Unknown"
    // when the program has none. A version of fewer than three parts has no build number.
    static QString appVersion();
    static QString buildNumber();

signals:
    void statusChanged();
    void automaticallyChecksForUpdatesChanged(bool enabled);

private:
    void finishCheck();

    UpdateManager& m_updateManager;
    SoftwareUpdater& m_updater;
    Clock m_clock;
    bool m_checking = false;
    QString m_checkError;
    bool m_updateAvailable = false;
    QString m_latestVersion;
    QUrl m_downloadPage;
    QDateTime m_lastCheckDate;
    bool m_automaticallyChecks = true;
};
