#pragma once

class AppServices;
class QWidget;

// The Styles page over the application's modes, icons, application search, key-ring and chat
// request.
QWidget* makeStylesPage(AppServices& services, QWidget* parent = nullptr);
