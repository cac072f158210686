#pragma once

#include "platform/FrontmostApplication.h"
#include "platform/KeystrokeSender.h"

#include <optional>

// Terminal emulators: in them Control+V and Control+C are keys for the running program (Control+C
// interrupts it), so they are pasted with the key each one binds to a paste. Most bind
// Control+Shift+V to the clipboard; xterm and the rxvt family bind no key to the clipboard at all
// and paste the primary selection with Shift+Insert.
namespace TerminalApplications {

// How a terminal pastes.
enum class PasteKey {
    controlShiftV, // the clipboard, with Control+Shift+V
    shiftInsert,   // the primary selection, with Shift+Insert
};

// The terminal's paste key; nothing for an application that is no terminal. Matched exactly, case
// included, against the application's name, window class and instance name, which include the
// names the other desktop platform shows for the same terminals. Nothing in front is no terminal.
std::optional<PasteKey> pasteKey(const std::optional<FrontmostApplication::Identity>& application);
bool isTerminal(const std::optional<FrontmostApplication::Identity>& application);
// The chord that pastes into the application: Control+V outside terminals.
KeystrokeSender::Chord pasteChord(const std::optional<FrontmostApplication::Identity>& application);

} // namespace TerminalApplications
