#pragma once

#include "ui/shell/ShellPages.h"

class AppServices;
class QWidget;

// The pages of the main window's destinations, built over the application's services. Each
// screen adds the line that builds its page here.
ShellPages mainWindowPages(AppServices& services);

// The main window's content: the shell over those pages.
QWidget* makeMainWindowContent(AppServices& services);
