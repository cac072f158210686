#pragma once

#include "ui/shell/ShellPages.h"

#include <functional>

class AppServices;
class QWidget;

// The pages of the main window's destinations, built over the application's services. Each
// screen adds the line that builds its page here. `applyDockVisibility` applies the stored
// taskbar choice to the main window (the Preferences page calls it when the choice changes).
ShellPages mainWindowPages(AppServices& services, std::function<void()> applyDockVisibility = {});

// The main window's content: the shell over those pages.
QWidget* makeMainWindowContent(AppServices& services, std::function<void()> applyDockVisibility = {});
