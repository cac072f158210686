/*
 * Maps Qt key presses to the stored shortcut form and stored shortcuts back to readable text,
 * through one table of Qt key, stored code and name. fromKeyPress looks the key up by its Qt
 * value, requires Control or Alt unless the key is F1 to F12, and sets the stored modifier bits.
 * displayText looks the code up and builds the modifier prefix from those bits. Both lookups scan
 * the table in order and take the first match.
 */
#include "platform/GlobalShortcutKeys.h"

#include <array>
#include <utility>

namespace {

// One table row: the Qt key constant, its stored code and the name displayText shows.
struct KeyEntry {
    int qtKey;
    int carbonKeyCode;
    const char* name;
};

// Qt key -> stored key code (US ANSI key positions) and its name.
constexpr std::array<KeyEntry, 72> keyTable{{
    {Qt::Key_A, 0, "A"}, {Qt::Key_S, 1, "S"}, {Qt::Key_D, 2, "D"}, {Qt::Key_F, 3, "F"}, {Qt::Key_H, 4, "H"},
    {Qt::Key_G, 5, "G"}, {Qt::Key_Z, 6, "Z"}, {Qt::Key_X, 7, "X"}, {Qt::Key_C, 8, "C"}, {Qt::Key_V, 9, "V"},
    {Qt::Key_B, 11, "B"}, {Qt::Key_Q, 12, "Q"}, {Qt::Key_W, 13, "W"}, {Qt::Key_E, 14, "E"}, {Qt::Key_R, 15, "R"},
    {Qt::Key_Y, 16, "Y"}, {Qt::Key_T, 17, "T"}, {Qt::Key_1, 18, "1"}, {Qt::Key_2, 19, "2"}, {Qt::Key_3, 20, "3"},
    {Qt::Key_4, 21, "4"}, {Qt::Key_6, 22, "6"}, {Qt::Key_5, 23, "5"}, {Qt::Key_Equal, 24, "="}, {Qt::Key_9, 25, "9"},
    {Qt::Key_7, 26, "7"}, {Qt::Key_Minus, 27, "-"}, {Qt::Key_8, 28, "8"}, {Qt::Key_0, 29, "0"},
    {Qt::Key_BracketRight, 30, "]"}, {Qt::Key_O, 31, "O"}, {Qt::Key_U, 32, "U"}, {Qt::Key_BracketLeft, 33, "["},
    {Qt::Key_I, 34, "I"}, {Qt::Key_P, 35, "P"}, {Qt::Key_Return, 36, "Return"}, {Qt::Key_L, 37, "L"},
    {Qt::Key_J, 38, "J"}, {Qt::Key_Apostrophe, 39, "'"}, {Qt::Key_K, 40, "K"}, {Qt::Key_Semicolon, 41, ";"},
    {Qt::Key_Backslash, 42, "\\"}, {Qt::Key_Comma, 43, ","}, {Qt::Key_Slash, 44, "/"}, {Qt::Key_N, 45, "N"},
    {Qt::Key_M, 46, "M"}, {Qt::Key_Period, 47, "."}, {Qt::Key_Tab, 48, "Tab"}, {Qt::Key_Space, 49, "Space"},
    {Qt::Key_QuoteLeft, 50, "`"}, {Qt::Key_Backspace, 51, "Backspace"}, {Qt::Key_Escape, 53, "Esc"},
    {Qt::Key_F1, 122, "F1"}, {Qt::Key_F2, 120, "F2"}, {Qt::Key_F3, 99, "F3"}, {Qt::Key_F4, 118, "F4"},
    {Qt::Key_F5, 96, "F5"}, {Qt::Key_F6, 97, "F6"}, {Qt::Key_F7, 98, "F7"}, {Qt::Key_F8, 100, "F8"},
    {Qt::Key_F9, 101, "F9"}, {Qt::Key_F10, 109, "F10"}, {Qt::Key_F11, 103, "F11"}, {Qt::Key_F12, 111, "F12"},
    {Qt::Key_Home, 115, "Home"}, {Qt::Key_End, 119, "End"}, {Qt::Key_PageUp, 116, "Page Up"},
    {Qt::Key_PageDown, 121, "Page Down"}, {Qt::Key_Left, 123, "Left"}, {Qt::Key_Right, 124, "Right"},
    {Qt::Key_Down, 125, "Down"}, {Qt::Key_Up, 126, "Up"},
}};

// Linear search; nullptr for a Qt key without a row, such as Qt::Key_Insert.
const KeyEntry* entryForQtKey(int qtKey)
{
    for (const KeyEntry& entry : keyTable) {
        if (entry.qtKey == qtKey)
            return &entry;
    }
    return nullptr;
}

const KeyEntry* entryForCode(int code)
{
    for (const KeyEntry& entry : keyTable) {
        if (entry.carbonKeyCode == code)
            return &entry;
    }
    return nullptr;
}

bool isFunctionKey(int qtKey)
{
    // Qt numbers F1 through F12 consecutively, so one range check covers all twelve.
    return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12;
}

} // namespace

std::optional<GlobalShortcut> GlobalShortcutKeys::fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const KeyEntry* entry = entryForQtKey(qtKey);
    if (!entry)
        return std::nullopt;
    // Shift alone is not enough: Shift+A is refused, while F5 with no modifier passes.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && !isFunctionKey(qtKey))
        return std::nullopt;
    GlobalShortcut shortcut;
    shortcut.carbonKeyCode = entry->carbonKeyCode;
    // Only Control, Shift and Alt are copied; the Command bit is never set here and Meta is
    // dropped. Ctrl+Shift+period gives code 47 and modifiers 4096 | 512 = 4608.
    if (modifiers & Qt::ControlModifier)
        shortcut.carbonModifiers |= GlobalShortcut::controlModifier;
    if (modifiers & Qt::ShiftModifier)
        shortcut.carbonModifiers |= GlobalShortcut::shiftModifier;
    if (modifiers & Qt::AltModifier)
        shortcut.carbonModifiers |= GlobalShortcut::optionModifier;
    return shortcut;
}

QString GlobalShortcutKeys::displayText(const GlobalShortcut& shortcut)
{
    // A code with no row, such as 10 or 52, gives empty text rather than a bare modifier prefix.
    const KeyEntry* entry = entryForCode(shortcut.carbonKeyCode);
    if (!entry)
        return {};
    QString text;
    // Command and Control both print a single Ctrl+, and the prefixes always come as Ctrl, Alt,
    // Shift; code 47 with 4608 reads "Ctrl+Shift+.".
    if (shortcut.carbonModifiers & (GlobalShortcut::controlModifier | GlobalShortcut::commandModifier))
        text += QStringLiteral("Ctrl+");
    if (shortcut.carbonModifiers & GlobalShortcut::optionModifier)
        text += QStringLiteral("Alt+");
    if (shortcut.carbonModifiers & GlobalShortcut::shiftModifier)
        text += QStringLiteral("Shift+");
    return text + QLatin1String(entry->name);
}
