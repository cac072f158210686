#pragma once

class AppServices;
class QWidget;

// Makes the Tasks page (the task board) over the application's services, taking the
// coordinator's pending task text once the dictation coordinator exists.
QWidget* makeTasksPage(AppServices& services, QWidget* parent = nullptr);
