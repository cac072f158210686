/*
 * Turns the recording shortcut into the labels the tutorial draws. keyText looks a key code up in
 * a fixed table. caps falls back to the first-launch shortcut when none is given. It then appends
 * the modifier labels in a fixed order, followed by the key label.
 */
#include "onboarding/TutorialKeyCaps.h"

#include <QHash>

QString TutorialKeyCaps::keyText(int carbonKeyCode)
{
    // This static table is built once. Codes absent from it, such as 10 or 52, fall through to the
    // generic text.
    static const QHash<int, QString> names{
        {0, QStringLiteral("A")}, {1, QStringLiteral("S")}, {2, QStringLiteral("D")}, {3, QStringLiteral("F")},
        {4, QStringLiteral("H")}, {5, QStringLiteral("G")}, {6, QStringLiteral("Z")}, {7, QStringLiteral("X")},
        {8, QStringLiteral("C")}, {9, QStringLiteral("V")}, {11, QStringLiteral("B")}, {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")}, {14, QStringLiteral("E")}, {15, QStringLiteral("R")}, {16, QStringLiteral("Y")},
        {17, QStringLiteral("T")}, {18, QStringLiteral("1")}, {19, QStringLiteral("2")}, {20, QStringLiteral("3")},
        {21, QStringLiteral("4")}, {22, QStringLiteral("6")}, {23, QStringLiteral("5")}, {24, QStringLiteral("=")},
        {25, QStringLiteral("9")}, {26, QStringLiteral("7")}, {27, QStringLiteral("-")}, {28, QStringLiteral("8")},
        {29, QStringLiteral("0")}, {30, QStringLiteral("]")}, {31, QStringLiteral("O")}, {32, QStringLiteral("U")},
        {33, QStringLiteral("[")}, {34, QStringLiteral("I")}, {35, QStringLiteral("P")}, {36, QStringLiteral("Return")},
        {37, QStringLiteral("L")}, {38, QStringLiteral("J")}, {39, QStringLiteral("'")}, {40, QStringLiteral("K")},
        {41, QStringLiteral(";")}, {42, QStringLiteral("\\")}, {43, QStringLiteral(",")}, {44, QStringLiteral("/")},
        {45, QStringLiteral("N")}, {46, QStringLiteral("M")}, {47, QStringLiteral(".")}, {48, QStringLiteral("Tab")},
        {49, QStringLiteral("Space")}, {50, QStringLiteral("`")}, {51, QStringLiteral("Backspace")}, {53, QStringLiteral("Esc")},
        {96, QStringLiteral("F5")}, {97, QStringLiteral("F6")}, {98, QStringLiteral("F7")}, {99, QStringLiteral("F3")},
        {100, QStringLiteral("F8")}, {101, QStringLiteral("F9")}, {103, QStringLiteral("F11")}, {109, QStringLiteral("F10")},
        {111, QStringLiteral("F12")}, {118, QStringLiteral("F4")}, {120, QStringLiteral("F2")}, {122, QStringLiteral("F1")},
        {123, QStringLiteral("←")}, {124, QStringLiteral("→")}, {125, QStringLiteral("↓")}, {126, QStringLiteral("↑")},
    };
    // Known codes return their label, for example 47 gives ".". Any other code gives "Key"
    // followed by the number, for example 200 gives "Key 200".
    return names.value(carbonKeyCode, QStringLiteral("Key %1").arg(carbonKeyCode));
}

QStringList TutorialKeyCaps::caps(const std::optional<GlobalShortcut>& shortcut)
{
    // With no stored shortcut, the period key with the command modifier is shown.
    const GlobalShortcut shown =
        shortcut.value_or(GlobalShortcut{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier});
    QStringList caps;
    // The command bit and the control bit both produce a single "Ctrl" cap. When both are set, one
    // "Ctrl" is still shown. For example, command plus shift on code 40 gives Ctrl, Shift, K.
    if (shown.carbonModifiers & (GlobalShortcut::commandModifier | GlobalShortcut::controlModifier))
        caps.append(QStringLiteral("Ctrl"));
    if (shown.carbonModifiers & GlobalShortcut::optionModifier)
        caps.append(QStringLiteral("Alt"));
    if (shown.carbonModifiers & GlobalShortcut::shiftModifier)
        caps.append(QStringLiteral("Shift"));
    // The key label always comes last, whatever modifiers are set.
    caps.append(keyText(shown.carbonKeyCode));
    return caps;
}
