#pragma once

#include "platform/SettingsLauncher.h"

#include <QString>

#include <qcoro/qcorotask.h>

// One of the two guidance alerts shown when a permission is missing.
struct PermissionAlert {
    QString messageText;
    QString informativeText;
    QString openSettingsButton;
    QString cancelButton;
    // The settings page the first button opens.
    SettingsLauncher::Page page = SettingsLauncher::Page::Sound;

    static PermissionAlert microphone();
    static PermissionAlert accessibility();
};

// Shows a guidance alert to the user and answers, once it is closed, whether the user chose to
// open the settings. The views supply the window; tests a double.
class PermissionAlertPresenter {
public:
    virtual ~PermissionAlertPresenter() = default;
    virtual QCoro::Task<bool> present(PermissionAlert alert) = 0;
};
