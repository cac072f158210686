#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DetachedPanel;
class MainView;
class NotificationCenter;
class QAction;
class QMenu;
class QSystemTrayIcon;
class Scheduler;
class TrayPopover;
class UserDefaults;

// The application's presence in the desktop's system tray: one icon whose left click opens or
// closes the quick-controls popover (or brings the detached panel forward while the controls live
// in it), and whose right click shows a small menu: show, start or stop recording, the last
// transcription with a Copy submenu, quit. The "Last Transcription" item follows
// "TranscriptionReceived". When the detached panel was open at the last quit, it opens again a
// second after start.
//
// A desktop without a system tray shows no icon; the menu, popover and panel still work for
// whoever calls them. Main thread only.
class StatusBarController : public QObject {
    Q_OBJECT

public:
    // Makes a new quick-controls view (one for the popover, a fresh one for each panel).
    using MainViewFactory = std::function<MainView*()>;

    static constexpr int panelRestoreDelayMs = 1000;

    StatusBarController(NotificationCenter& notifications, UserDefaults& defaults, Scheduler& scheduler, MainViewFactory makeMainView,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* statusBarMenu() const { return m_menu; }
    QAction* transcriptionMenuItem() const { return m_transcriptionItem; }
    TrayPopover* popover() const { return m_popover; }
    DetachedPanel* panelWindow() const;
    bool isDetached() const { return m_isDetached; }

    // A left click on the icon.
    void handleStatusBarButtonAction();
    // "Show Quillvoice": the popover, or the panel while detached.
    void showPopover();
    // "Start / Stop Recording": posts "ToggleRecordingRequest" without user info.
    void toggleRecording();
    void quitApp();
    // Copies the whole last transcription (line breaks kept).
    void copyTranscription();
    // Moves the quick controls into their own floating panel at its saved frame.
    void showDetachedPanel();
    void updateLastTranscription(const QString& text);

private:
    void buildMenu();
    void panelClosing(const QRect& frame);

    NotificationCenter& m_notifications;
    UserDefaults& m_defaults;
    MainViewFactory m_makeMainView;
    QSystemTrayIcon* m_statusItem = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_transcriptionItem = nullptr;
    QString m_lastTranscription;
    TrayPopover* m_popover = nullptr;
    QPointer<DetachedPanel> m_panel;
    bool m_isDetached = false;
    quint64 m_transcriptionObserver = 0;
};
