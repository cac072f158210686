#pragma once

#include "settings/providers/views/ProviderPageServices.h"

#include <QWidget>

class APIKeyRequiredView;
class AuthService;
class SettingsToolRow;
class SettingsToolsViewModel;

// The Tools page: the voice tools with a switch each (in this build, AI Edit). Shown on its own
// as the main window's Tools page, with its header in a scroll area, or embedded in the providers
// page as the rows alone. Switching AI Edit on without a verified provider shows the
// "API Key Required" sheet instead. It keeps the account service it is given without reading
// from it.
class SettingsToolsView : public QWidget {
    Q_OBJECT
public:
    SettingsToolsView(const ProviderPageServices& services, AuthService& authService, bool embedded, QWidget* parent = nullptr);

    bool isEmbedded() const { return m_embedded; }
    AuthService& authService() const { return m_authService; }
    SettingsToolsViewModel& viewModel() const { return *m_model; }
    QList<SettingsToolRow*> rows() const { return m_rows; }
    // The sheet while it is shown.
    APIKeyRequiredView* apiKeySheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAPIKeySheet(const QString& providerName, const QString& providerId);

    ProviderPageServices m_services;
    AuthService& m_authService;
    bool m_embedded;
    SettingsToolsViewModel* m_model;
    QList<SettingsToolRow*> m_rows;
    APIKeyRequiredView* m_sheet = nullptr;
};
