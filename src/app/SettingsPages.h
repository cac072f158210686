#pragma once

#include "settings/views/SettingsView.h"

#include <functional>

class AppServices;
class QWidget;

// Makes the main window's Settings page over the application's services: the settings content
// with its view-model, and the page of each settings tab (each screen adds its line in pages()).
// The page host owns what it is given; the page owns its view-model.
class SettingsPages {
public:
    // `applyDockVisibility` applies the stored taskbar choice to the main window at once.
    SettingsPages(AppServices& services, std::function<void()> applyDockVisibility);

    // The settings content, on the AI provider tab unless a pending tab says otherwise.
    QWidget* makeSettingsView(QWidget* parent) const;
    SettingsView::Pages pages() const;

private:
    AppServices& m_services;
    std::function<void()> m_applyDockVisibility;
};
