#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class Scheduler;
class UserDefaults;

// The screen between onboarding and work: the application's logo fading in (and pulsing when
// animated) and, until the user ticks "Don't show this again" and presses Continue, a short
// tutorial that shows the recording shortcut as key caps and how dictation works.
class LoadingView : public QWidget {
    Q_OBJECT

public:
    // Tutorial timeline, from the screen's appearance.
    static constexpr int tutorialDelayMs = 2000;
    static constexpr int hotkeyDelayMs = 2300;
    static constexpr int instructionDelayMs = 3000;
    static constexpr int buttonDelayMs = 3500;

    // `keyCaps` are the recording shortcut's caps; `onComplete` runs on Continue. The tutorial's
    // timeline runs on `scheduler`.
    LoadingView(UserDefaults& defaults, Scheduler& scheduler, QStringList keyCaps, bool useAnimation, std::function<void()> onComplete,
                QWidget* parent = nullptr);

    bool hasSeenTutorial() const;
    bool isTutorialShown() const;
    QPushButton* continueButton() const { return m_continue; }
    QCheckBox* dontShowAgainBox() const { return m_dontShowAgain; }

    // Shows the whole tutorial at once, without its timeline (for a still picture of the screen).
    void showTutorialNow();

    // Continue: stores the tick when given, then runs the completion.
    void continueToApplication();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setLogoSize(int side);
    void styleContinueButton();

    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    bool m_useAnimation;
    std::function<void()> m_onComplete;
    bool m_appeared = false;
    QLabel* m_logo;
    QWidget* m_tutorial;
    QWidget* m_caps;
    QWidget* m_instruction;
    QWidget* m_buttonRow;
    QPushButton* m_continue;
    QCheckBox* m_dontShowAgain;
};
