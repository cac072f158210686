#pragma once

#include "platform/Clock.h"
#include "storage/WhisperModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ActivityManager;
class LocalStorageManager;
class LocalTranscriptionDatabase;
class LocalTranscriptionManager;
class NotificationCenter;
class UnifiedModelManager;
class UserDefaults;
class WhisperService;

// The shared state of local (on-device) transcription: whether local mode is on and local setup
// is complete, the current local model, mirrors of the dictation's recording and processing
// phases and the local-transcription view to show. It answers whether a local transcription can
// run now, saves every finished transcription to the history with its statistics, and marks the
// default model in the model table. Lives on the main thread.
class LocalTranscriptionCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLocalModeEnabled READ isLocalModeEnabled WRITE setLocalModeEnabled NOTIFY isLocalModeEnabledChanged)
    Q_PROPERTY(bool hasCompletedLocalSetup READ hasCompletedLocalSetup NOTIFY hasCompletedLocalSetupChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing WRITE setProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(LocalTranscriptionView selectedView READ selectedView NOTIFY selectedViewChanged)

public:
    enum class LocalTranscriptionView { transcriptionHistory, modelManagement, settings, miniRecorder };
    Q_ENUM(LocalTranscriptionView)

    static QString rawValue(LocalTranscriptionView view);
    static std::optional<LocalTranscriptionView> viewFromRawValue(const QString& text);
    static QList<LocalTranscriptionView> allViews();

    // `modelManager` answers the speech-model choice (created on its first call); it is asked
    // half a second after creation so that the choice is restored even when nothing else asks.
    // `usageSync` starts the usage sync after a save (not in demo mode or test runs).
    LocalTranscriptionCoordinator(LocalTranscriptionDatabase& database, LocalTranscriptionManager& transcriptionManager,
                                  LocalStorageManager& storageManager, WhisperService& whisper, ActivityManager& activity,
                                  UserDefaults& defaults, NotificationCenter& notifications,
                                  std::function<UnifiedModelManager*()> modelManager, std::function<void()> usageSync = {},
                                  Clock clock = systemClock(), QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LocalTranscriptionCoordinator& shared();

    bool isLocalModeEnabled() const { return m_isLocalModeEnabled; }
    void setLocalModeEnabled(bool enabled);
    bool hasCompletedLocalSetup() const { return m_hasCompletedLocalSetup; }
    const std::optional<WhisperModel>& currentLocalModel() const { return m_currentLocalModel; }
    bool isRecording() const { return m_isRecording; }
    void setRecording(bool recording);
    bool isProcessing() const { return m_isProcessing; }
    void setProcessing(bool processing);
    bool showMiniRecorder() const { return false; }
    bool showModelManagement() const { return false; }
    std::optional<QString> recordingError() const { return std::nullopt; }
    LocalTranscriptionView selectedView() const { return m_selectedView; }
    LocalStorageManager& storageManager() const { return m_storageManager; }

    // Local mode is on and the selected local model is installed. Reads state only.
    bool isLocalTranscriptionReady() const;
    void showView(LocalTranscriptionView view);
    // Makes the model the only default row of the model table, publishes it and selects it in the
    // recogniser front. Throws the database's error when the model's own row cannot be stored.
    QCoro::Task<> setCurrentLocalModel(WhisperModel model);
    // Stores one history entry (`remote`: the text did not come from the on-device recogniser;
    // `language`: the code of the spoken language), counts it in the statistics and starts the
    // usage sync. Throws the history store's error; nothing is counted then.
    QCoro::Task<> saveTranscription(QString text, std::optional<QString> audioFile, bool remote, double duration,
                                    QString language = QStringLiteral("en"));

signals:
    void isLocalModeEnabledChanged();
    void hasCompletedLocalSetupChanged();
    void currentLocalModelChanged();
    void isRecordingChanged();
    void isProcessingChanged();
    void selectedViewChanged();

private:
    void loadSettings();
    void checkSetup();

    LocalTranscriptionDatabase& m_database;
    LocalTranscriptionManager& m_transcriptionManager;
    LocalStorageManager& m_storageManager;
    WhisperService& m_whisper;
    ActivityManager& m_activity;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    std::function<UnifiedModelManager*()> m_modelManager;
    std::function<void()> m_usageSync;
    Clock m_clock;

    bool m_isLocalModeEnabled = false;
    bool m_hasCompletedLocalSetup = false;
    std::optional<WhisperModel> m_currentLocalModel;
    bool m_isRecording = false;
    bool m_isProcessing = false;
    LocalTranscriptionView m_selectedView = LocalTranscriptionView::transcriptionHistory;
};
