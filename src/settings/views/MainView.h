#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class HotKeyCenter;
class ModeSelectionCoordinator;
class ModesViewModel;
class QLabel;
class QPushButton;
class QScrollArea;
class SettingsLauncher;

// The tray's quick controls: the text of the dictation that just finished with a Copy button,
// the recorders of the three global shortcuts, the mode override picker, the links to the
// desktop's sound and accessibility settings, and the button that brings up the main window.
// Shown in the tray popover and in the detached panel.
class MainView : public QWidget {
    Q_OBJECT

public:
    struct Services {
        HotKeyCenter& hotKeys;
        ModeSelectionCoordinator& modeSelection;
        ModesViewModel& modes;
        SettingsLauncher& settingsLauncher;
        // Brings up the main window; nothing happens without one.
        std::function<void()> openMainWindow;
    };

    static constexpr int fixedWidth = 340;
    static constexpr int fixedHeight = 520;

    explicit MainView(Services services, QWidget* parent = nullptr);

    // The text of the dictation that just finished, while the dictation is in that state;
    // nothing in every other state (the transcription block is hidden then).
    void setFinishedDictation(const std::optional<QString>& text);
    std::optional<QString> finishedDictation() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAppearance();

    Services m_services;
    std::optional<QString> m_text;
    QWidget* m_transcriptionBlock = nullptr;
    QLabel* m_transcriptionText = nullptr;
    QScrollArea* m_transcriptionScroll = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QList<QLabel*> m_symbols;
};
