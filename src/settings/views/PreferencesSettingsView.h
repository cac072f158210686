#pragma once

#include <QWidget>

class HotKeyCenter;
class PreferencesViewModel;
class QComboBox;
class QScrollArea;
class SettingsToggle;
class ShortcutRecorder;

// The Preferences page of the settings: the recorders of the three global shortcuts, the
// secondary dictation language, and the three output switches (keep the text on the clipboard,
// clean up dictation, leave the taskbar). Every control writes its setting at once; the page
// shows the stored values each time it is built.
class PreferencesSettingsView : public QWidget {
    Q_OBJECT
public:
    PreferencesSettingsView(PreferencesViewModel& viewModel, HotKeyCenter& hotKeys, QWidget* parent = nullptr);

    PreferencesViewModel& viewModel() const { return m_model; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QComboBox* languagePicker() const { return m_language; }
    // The recorder of a shortcut name (holdToRecord, triggerTalvoEdit,
    // holdToRecordSecondaryLanguage); none for another name.
    ShortcutRecorder* recorder(const QString& shortcutName) const;
    SettingsToggle* keepOnClipboardToggle() const { return m_keepOnClipboard; }
    SettingsToggle* cleanUpToggle() const { return m_cleanUp; }
    SettingsToggle* hideFromTaskbarToggle() const { return m_hideFromTaskbar; }

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildShortcutCard(QWidget* parent, HotKeyCenter& hotKeys);
    QWidget* buildOutputCard(QWidget* parent);
    void showLanguage();

    PreferencesViewModel& m_model;
    QScrollArea* m_scroll;
    QComboBox* m_language = nullptr;
    QList<ShortcutRecorder*> m_recorders;
    SettingsToggle* m_keepOnClipboard = nullptr;
    SettingsToggle* m_cleanUp = nullptr;
    SettingsToggle* m_hideFromTaskbar = nullptr;
};
