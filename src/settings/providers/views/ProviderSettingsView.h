#pragma once

#include "settings/providers/views/ProviderPageServices.h"

#include <QWidget>

class AuthService;
class ProviderDetailView;
class ProviderRow;
class ProviderSettingsViewModel;
class QPushButton;
class QStackedWidget;
class SettingsToolsView;

// The providers page of the settings ("AI Assistant"): the OpenAI card with its status, which
// opens the provider's detail page, the AI Edit switch (the Tools list, embedded) and the restore
// of a key left in the keyring. The detail page is pushed over the page and made afresh each time.
// A deep link (pendingProviderSelection) opens the detail page when the page is shown. The
// account service only goes on to the embedded Tools list.
class ProviderSettingsView : public QWidget {
    Q_OBJECT
public:
    ProviderSettingsView(const ProviderPageServices& services, AuthService& authService, QWidget* parent = nullptr);

    ProviderSettingsViewModel& viewModel() const { return *m_model; }
    ProviderRow* openAIRow() const { return m_row; }
    SettingsToolsView* tools() const { return m_tools; }
    QPushButton* restoreButton() const { return m_restore; }
    // The detail page while it is pushed.
    ProviderDetailView* detail() const { return m_detail; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void navigate(bool toDetail);

    ProviderPageServices m_services;
    ProviderSettingsViewModel* m_model;
    QStackedWidget* m_stack;
    ProviderRow* m_row;
    SettingsToolsView* m_tools;
    QPushButton* m_restore;
    ProviderDetailView* m_detail = nullptr;
};
