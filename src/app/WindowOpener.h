#pragma once

#include <functional>

// The process-wide action that shows the main window, opening it when none exists. The
// application fills it when its main scene appears; the menu-bar popover, the coordinator's
// alerts and the delegate's showMainWindow run it.
class WindowOpener {
public:
    static std::function<void()>& open();
};
