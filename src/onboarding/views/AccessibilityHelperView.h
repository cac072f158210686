#pragma once

#include <QDialog>

#include <functional>

class QAbstractButton;

// The sheet that explains how to give Quillvoice the accessibility access that pasting at the
// cursor needs on this desktop: the accessibility bus (AT-SPI) switched on for applications, and
// the X11 input extension that sends the paste keystroke. It holds no logic: "Open System
// Settings" and "Skip for Now" run the presenter's actions.
class AccessibilityHelperView : public QDialog {
    Q_OBJECT

public:
    AccessibilityHelperView(std::function<void()> onOpenSystemSettings, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // The four steps, in order.
    static QStringList steps();

    QAbstractButton* openSettingsButton() const { return m_open; }
    QAbstractButton* skipButton() const { return m_skip; }

private:
    std::function<void()> m_onOpenSystemSettings;
    std::function<void()> m_onDismiss;
    QAbstractButton* m_open;
    QAbstractButton* m_skip;
};
