#pragma once

#include <QPushButton>
#include <QString>

class HotKeyCenter;

// The control that records one global shortcut: it shows the shortcut stored under its name;
// clicked, it waits for a key combination and stores it under that name (the shortcut centre
// applies it at once). Escape gives up recording, Backspace or Delete clears the shortcut.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT

public:
    ShortcutRecorder(HotKeyCenter& hotKeys, QString shortcutName, QWidget* parent = nullptr);

    QString shortcutName() const { return m_name; }
    bool isRecording() const { return m_recording; }
    void startRecording();
    // What the shortcut is for ("Recording Smartkey"); screen readers announce it with the shortcut.
    void setTitle(const QString& title);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stopRecording();
    void showStoredShortcut();

    HotKeyCenter& m_hotKeys;
    QString m_name;
    QString m_title;
    bool m_recording = false;
};
