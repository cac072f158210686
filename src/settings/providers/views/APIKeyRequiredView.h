#pragma once

#include <QDialog>

class NotificationCenter;
class QLabel;
class UserDefaults;
class ProviderActionButton;
class QPushButton;

// The "API Key Required" sheet: says which provider's key is missing and offers one way out,
// "Open Providers Settings", which closes the sheet and sends the user to that provider's page in
// the settings. Every AI feature that finds its provider not verified shows it over its window.
class APIKeyRequiredView : public QDialog {
    Q_OBJECT
public:
    APIKeyRequiredView(const QString& providerName, const QString& providerId, UserDefaults& defaults,
                       NotificationCenter& notifications, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    ProviderActionButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_message;
    ProviderActionButton* m_open;
    QPushButton* m_cancel;
};
