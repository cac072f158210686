#pragma once

#include "onboarding/AutomaticUpdatesSetting.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/ModelDownloadStatus.h"
#include "onboarding/PermissionStatus.h"
#include "onboarding/WelcomeButtonState.h"
#include "platform/NotificationCenter.h"
#include "storage/UnifiedModel.h"
#include "storage/WhisperModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ModelDownloader;
class PermissionService;
class Scheduler;
class UnifiedModelManager;

// The state of the welcome screen: the microphone and accessibility steps, the default speech
// model (found installed, downloaded with progress, or retried), the automatic-updates switch, and
// the one main button that always shows and performs the next step. When everything is in place
// the screen asks for completion, once, through completionRequested(); it stores nothing about
// onboarding itself.
//
// On Linux the microphone step means "an input device exists": without one the user is told so
// and may continue without a microphone. Accessibility means the accessibility bus answers; the
// user may continue without auto-paste.
//
// The model reaches the screen only through the downloader's notifications, observed from the
// first download until the model is ready or the screen goes. Main thread only.
class WelcomeViewModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        PermissionService& permissions;
        ModelDownloader& downloader;
        NotificationCenter& notifications;
        UnifiedModelManager& modelManager;
        Scheduler& scheduler;
    };

    static constexpr qint64 modelCheckDelayMs = 500;
    static constexpr qint64 completionDelayMs = 1000;

    // `defaultModels` is the catalogue's default local-model list (its first entry is downloaded),
    // `speechModels` the registry's speech-model list (its first entry is selected when ready).
    WelcomeViewModel(Services services, DefaultModelCheck modelCheck, QList<WhisperModel> defaultModels,
                     QList<UnifiedModel> speechModels, AutomaticUpdatesSetting updates, QObject* parent = nullptr);
    ~WelcomeViewModel() override;

    PermissionStatus microphoneStatus() const { return m_microphoneStatus; }
    PermissionStatus accessibilityStatus() const { return m_accessibilityStatus; }
    ModelDownloadStatus modelDownloadStatus() const { return m_modelDownloadStatus; }
    // 0 to 1, whatever the downloader reported.
    double downloadProgress() const { return m_downloadProgress; }
    bool autoUpdatesEnabled() const { return m_autoUpdatesEnabled; }
    bool accessibilitySkipped() const { return m_accessibilitySkipped; }
    bool microphoneSkipped() const { return m_microphoneSkipped; }
    WelcomeButtonState buttonState() const { return m_buttonState; }
    bool hasRequestedCompletion() const { return m_completionRequested; }

    bool isMicrophoneReady() const { return m_microphoneStatus == PermissionStatus::granted; }
    bool isMicrophoneSettled() const { return isMicrophoneReady() || m_microphoneSkipped; }
    bool isAccessibilitySettled() const { return m_accessibilityStatus == PermissionStatus::granted || m_accessibilitySkipped; }
    bool isModelReady() const { return m_modelDownloadStatus == ModelDownloadStatus::completed; }

    QString primaryButtonTitle() const;
    // A symbol name, empty when the title stands alone.
    QString primaryButtonSymbol() const;
    bool isPrimaryButtonEnabled() const;
    bool isPrimaryButtonLoading() const { return m_buttonState == WelcomeButtonState::requesting; }
    // "Continue without auto-paste".
    bool isSkipAccessibilityOffered() const;
    // "Continue without a microphone", once the request found no input device.
    bool isSkipMicrophoneOffered() const;
    QString microphoneDescription() const;
    QString updatesDescription() const;
    QString modelStatusLine() const;
    QString downloadPercentText() const;

    // The screen appeared: reads the updates setting and looks for the model half a second later.
    void appeared();
    // The application became active: reads both permissions afresh (a status is only ever raised).
    void refreshPermissions();
    void handlePrimaryAction();
    QCoro::Task<> requestMicrophoneAccess();
    QCoro::Task<> requestAccessibilityAccess();
    void skipAccessibility();
    void skipMicrophone();
    void setAutoUpdatesEnabled(bool enabled);
    void checkCompletion();

    void checkExistingModel();
    void startModelDownload();

signals:
    void changed();
    // Emitted once: the user is done with the screen.
    void completionRequested();

private:
    void requestCompletion();
    void setButtonState(WelcomeButtonState state);
    void setModelStatus(ModelDownloadStatus status);
    void observeDownloads();
    void stopObservingDownloads();
    void handleDownloadProgress(const Notification& notification);
    void handleDownloadCompleted(const Notification& notification);
    void handleDownloadFailed(const Notification& notification);
    void modelBecameReady();
    void selectDefaultModel();
    QString defaultModelId() const;

    Services m_services;
    DefaultModelCheck m_modelCheck;
    QList<WhisperModel> m_defaultModels;
    QList<UnifiedModel> m_speechModels;
    AutomaticUpdatesSetting m_updates;

    PermissionStatus m_microphoneStatus = PermissionStatus::pending;
    PermissionStatus m_accessibilityStatus = PermissionStatus::pending;
    ModelDownloadStatus m_modelDownloadStatus = ModelDownloadStatus::pending;
    double m_downloadProgress = 0;
    bool m_autoUpdatesEnabled = true;
    bool m_accessibilitySkipped = false;
    bool m_microphoneSkipped = false;
    WelcomeButtonState m_buttonState = WelcomeButtonState::ready;
    bool m_completionScheduled = false;
    bool m_completionRequested = false;
    QList<NotificationCenter::ObserverToken> m_downloadObservers;
};
