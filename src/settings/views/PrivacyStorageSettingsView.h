#pragma once

#include "onboarding/views/AccessibilityHelperView.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AccentSwitchToggleStyle;
class KitLabel;
class PermissionStatusCard;
class PrivacyStorageViewModel;
class QComboBox;
class SettingsToggle;
class StyledButton;
class SymbolTile;

// The Privacy and storage page of the settings: the microphone and accessibility permissions,
// the login item, where the API keys are kept, the disk space of recordings and models with the
// automatic deletion of old recordings and the deletion of all audio, and the anonymous
// statistics switch. Showing the page checks the permissions and measures the folders again.
class PrivacyStorageSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyStorageSettingsView(PrivacyStorageViewModel& model, QWidget* parent = nullptr);

    PrivacyStorageViewModel& model() const { return m_model; }

    // The sheet, alert and confirmation while they are open (tests answer them).
    AccessibilityHelperView* accessibilityHelper() const { return m_accessibilityHelper; }
    QMessageBox* stopSyncAlert() const { return m_stopSyncAlert; }
    QMessageBox* deleteAudioConfirmation() const { return m_deleteConfirmation; }

    // The retention options in days, in the picker's order.
    static QList<int> retentionOptions() { return {7, 14, 30, 90}; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSystemAccess();
    QWidget* buildLaunchBehavior();
    QWidget* buildCredentialStorage();
    QWidget* buildStorage();
    QWidget* buildDataPrivacy();
    QWidget* section(const QString& title, QWidget* content, int bottomPadding);

    void showAccessibilityHelper();
    void showStopSyncAlert();
    void showDeleteAudioConfirmation();
    void refreshPermissions();
    void refreshLaunchAtLogin();
    void refreshSync();
    void refreshStorage();
    void refreshRetention();
    void refreshStats();

    PrivacyStorageViewModel& m_model;
    PermissionStatusCard* m_microphone = nullptr;
    PermissionStatusCard* m_accessibility = nullptr;
    AccentSwitchToggleStyle* m_launchAtLogin = nullptr;
    AccentSwitchToggleStyle* m_sync = nullptr;
    SymbolTile* m_syncIcon = nullptr;
    KitLabel* m_syncSubtitle = nullptr;
    QWidget* m_syncErrorRow = nullptr;
    KitLabel* m_syncError = nullptr;
    KitLabel* m_totalSize = nullptr;
    KitLabel* m_recordingCount = nullptr;
    KitLabel* m_modelCount = nullptr;
    SettingsToggle* m_autoDelete = nullptr;
    QWidget* m_retentionRow = nullptr;
    QComboBox* m_retention = nullptr;
    StyledButton* m_deleteAudio = nullptr;
    QWidget* m_deleteMessageRow = nullptr;
    KitLabel* m_deleteMessage = nullptr;
    AccentSwitchToggleStyle* m_stats = nullptr;
    QPointer<AccessibilityHelperView> m_accessibilityHelper;
    QPointer<QMessageBox> m_stopSyncAlert;
    QPointer<QMessageBox> m_deleteConfirmation;
};
