#pragma once

#include <QObject>
#include <QString>

class UserDefaults;

// The basic settings store over the user defaults. Creating one registers the eleven defaults and
// loads the ten settings; autoStart, the two permission flags and minimumRecordingDuration write
// themselves back the moment they are set. Instances do not know of each other: a value written by
// one reaches another only through the user defaults, when that other one is created.
class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(bool autoReturn READ autoReturn CONSTANT)
    Q_PROPERTY(QString apiKey READ apiKey CONSTANT)
    Q_PROPERTY(bool showKeyboardShortcuts READ showKeyboardShortcuts CONSTANT)
    Q_PROPERTY(bool copyToClipboard READ copyToClipboard CONSTANT)
    Q_PROPERTY(bool verbatimMode READ verbatimMode CONSTANT)
    Q_PROPERTY(bool streamingMode READ streamingMode CONSTANT)
    Q_PROPERTY(bool microphonePermissionChecked READ microphonePermissionChecked WRITE setMicrophonePermissionChecked NOTIFY microphonePermissionCheckedChanged)
    Q_PROPERTY(bool accessibilityPermissionChecked READ accessibilityPermissionChecked WRITE setAccessibilityPermissionChecked NOTIFY accessibilityPermissionCheckedChanged)
    Q_PROPERTY(double minimumRecordingDuration READ minimumRecordingDuration WRITE setMinimumRecordingDuration NOTIFY minimumRecordingDurationChanged)

public:
    explicit SettingsManager(UserDefaults& defaults, QObject* parent = nullptr);

    bool autoStart() const { return m_autoStart; }
    bool autoReturn() const { return m_autoReturn; }
    QString apiKey() const { return m_apiKey; }
    bool showKeyboardShortcuts() const { return m_showKeyboardShortcuts; }
    bool copyToClipboard() const { return m_copyToClipboard; }
    bool verbatimMode() const { return m_verbatimMode; }
    bool streamingMode() const { return m_streamingMode; }
    bool microphonePermissionChecked() const { return m_microphonePermissionChecked; }
    bool accessibilityPermissionChecked() const { return m_accessibilityPermissionChecked; }
    double minimumRecordingDuration() const { return m_minimumRecordingDuration; }

    void setAutoStart(bool value);
    void setMicrophonePermissionChecked(bool value);
    void setAccessibilityPermissionChecked(bool value);
    void setMinimumRecordingDuration(double value);

signals:
    void autoStartChanged(bool value);
    void microphonePermissionCheckedChanged(bool value);
    void accessibilityPermissionCheckedChanged(bool value);
    void minimumRecordingDurationChanged(double value);

private:
    UserDefaults& m_defaults;
    bool m_autoStart = true;
    bool m_autoReturn = true;
    QString m_apiKey;
    bool m_showKeyboardShortcuts = true;
    bool m_copyToClipboard = true;
    bool m_verbatimMode = true;
    bool m_streamingMode = false;
    bool m_microphonePermissionChecked = false;
    bool m_accessibilityPermissionChecked = false;
    double m_minimumRecordingDuration = 0.5;
};
