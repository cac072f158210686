#pragma once

class AppServices;
class QWidget;

// The help page "Hub" over the application's notes, tasks, tool settings and shortcuts, with a
// view-model of its own.
QWidget* makeHelpPage(AppServices& services, QWidget* parent = nullptr);

// The toolbar's share button with its popover.
QWidget* makeShareButton(AppServices& services, QWidget* parent);
