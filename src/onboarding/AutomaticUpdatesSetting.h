#pragma once

#include <functional>

// The update checker's automatic-checks setting, read and written by the screens that show its
// switch; the application core supplies both.
struct AutomaticUpdatesSetting {
    std::function<bool()> read;
    std::function<void(bool)> write;
};
