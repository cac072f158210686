#pragma once

#include "appcore/AppcastItem.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class SoftwareUpdater;

// Shows what the updater found: a found release offers its download page (this application does
// not install itself), and a check the user asked for also reports "up to date" or its failure.
// The alerts are window-modal to nothing and never block the event loop; a new one replaces the
// one still open.
class UpdateAlertPresenter : public QObject {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `openUrl` defaults to the desktop's browser.
    explicit UpdateAlertPresenter(SoftwareUpdater& updater, UrlOpener openUrl = {}, QObject* parent = nullptr);
    ~UpdateAlertPresenter() override;

    // The alert on screen, if any (tests press its buttons).
    QMessageBox* currentAlert() const { return m_alert; }

private:
    void showUpdate(const AppcastItem& item);
    void showUpToDate(const QString& currentVersion);
    void showFailure(const QString& message);
    QMessageBox* replaceAlert();

    UrlOpener m_openUrl;
    QPointer<QMessageBox> m_alert;
};
