#pragma once

class AppServices;
class ContentView;
class QWidget;

// The meetings page of the main window, over the shared library, the open meetings and the
// presentation designs; it tells the shell while a meeting's workspace is open.
QWidget* makeMeetingsPage(AppServices& services, ContentView& shell);
