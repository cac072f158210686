#pragma once

#include "platform/FrontmostApplication.h"

#include <optional>

// Terminal emulators: in them Control+V and Control+C are keys for the running program (Control+C
// interrupts it), so pasting and copying take Control+Shift+V and Control+Shift+C.
namespace TerminalApplications {

// Matched exactly, case included, against the window class and the instance name, which include
// the names the other desktop platform shows for the same terminals. Nothing in front is no terminal.
bool isTerminal(const std::optional<FrontmostApplication::Identity>& application);

} // namespace TerminalApplications
