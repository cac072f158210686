#pragma once

#include <QWidget>

class AccentSwitchToggleStyle;
class AccentSymbolButton;
class KitLabel;
class ProgressSpinner;
class UpdatesViewModel;

// The Updates page of the settings: the application's name and version, the status of the
// page's update check (checking, the failure, a newer release with its install button, or up to
// date with the time of the check) with the check button, and the automatic-checks switch. Every
// showing of the page starts a check.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesSettingsView(UpdatesViewModel& model, QWidget* parent = nullptr);

    UpdatesViewModel& model() const { return m_model; }

    // "Last checked: " and the time, in the user's locale.
    static QString lastCheckedText(const QDateTime& date);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildApplicationCard();
    QWidget* buildStatusCard();
    QWidget* buildPreferencesCard();
    void refreshStatus();

    UpdatesViewModel& m_model;
    ProgressSpinner* m_headerSpinner = nullptr;
    QWidget* m_checkingRow = nullptr;
    QWidget* m_failureRow = nullptr;
    KitLabel* m_failureText = nullptr;
    QWidget* m_updateRow = nullptr;
    KitLabel* m_updateVersion = nullptr;
    QWidget* m_upToDateRow = nullptr;
    KitLabel* m_lastChecked = nullptr;
    AccentSymbolButton* m_checkButton = nullptr;
    AccentSwitchToggleStyle* m_automaticChecks = nullptr;
};
