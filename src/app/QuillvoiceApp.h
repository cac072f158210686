#pragma once

#include "app/MainSceneWindow.h"

#include <QObject>

#include <memory>

class AppDelegate;
class AppServices;
class QMenuBar;
class StatusBarController;

// The application object: after the terms step (run by the entry point before anything else)
// it has the delegate made, builds the main scene with its menu, and lets launch finish once the
// event loop runs. The main scene hosts the screens of `parts`.
class QuillvoiceApp : public QObject {
    Q_OBJECT
public:
    QuillvoiceApp(AppServices& services, MainSceneParts parts, QObject* parent = nullptr);
    ~QuillvoiceApp() override;

    AppDelegate& delegate() const { return *m_delegate; }
    MainSceneWindow& scene() const { return *m_scene; }
    // The tray presence; none until launch has set it up.
    StatusBarController* statusBar() const { return m_statusBar.get(); }

    // The menu bar: the application menu (about, update check, preferences, hide, quit), "File"
    // with "Close", and an empty "View".
    static QMenuBar* buildMainMenu(AppDelegate& delegate, QWidget* window);

private:
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainSceneWindow> m_scene;
    std::unique_ptr<StatusBarController> m_statusBar;
};
