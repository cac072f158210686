#include "capture/TerminalApplications.h"

#include <QStringList>

namespace {

const QStringList terminalNames{
    // names as the other desktop platform shows them
    QStringLiteral("Terminal"), QStringLiteral("iTerm2"), QStringLiteral("iTerm"), QStringLiteral("Hyper"),
    QStringLiteral("Alacritty"), QStringLiteral("Kitty"), QStringLiteral("Warp"), QStringLiteral("Tabby"),
    QStringLiteral("Terminus"), QStringLiteral("Ghostty"),
    // X11 window classes
    QStringLiteral("Gnome-terminal"), QStringLiteral("kgx"), QStringLiteral("Kgx"), QStringLiteral("org.gnome.Console"),
    QStringLiteral("Ptyxis"), QStringLiteral("konsole"), QStringLiteral("Konsole"), QStringLiteral("Xfce4-terminal"),
    QStringLiteral("Mate-terminal"), QStringLiteral("Lxterminal"), QStringLiteral("QTerminal"), QStringLiteral("Tilix"),
    QStringLiteral("Terminator"), QStringLiteral("Guake"), QStringLiteral("Yakuake"), QStringLiteral("XTerm"),
    QStringLiteral("UXTerm"), QStringLiteral("URxvt"), QStringLiteral("kitty"), QStringLiteral("foot"),
    QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("st-256color"),
    QStringLiteral("terminology"), QStringLiteral("Cool-retro-term"), QStringLiteral("Deepin-terminal"),
    QStringLiteral("Sakura"), QStringLiteral("Termite")};
const QStringList terminalIdentifiers{
    QStringLiteral("com.apple.Terminal"), QStringLiteral("com.googlecode.iterm2"), QStringLiteral("co.zeit.hyper"),
    QStringLiteral("io.alacritty"), QStringLiteral("net.kovidgoyal.kitty"), QStringLiteral("dev.warp.Warp-Stable"),
    QStringLiteral("org.tabby"), QStringLiteral("com.eugeny.tabby"), QStringLiteral("gg.ghostty"),
    // X11 instance names
    QStringLiteral("gnome-terminal-server"), QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
    QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"), QStringLiteral("lxterminal"),
    QStringLiteral("qterminal"), QStringLiteral("tilix"), QStringLiteral("terminator"), QStringLiteral("xterm"),
    QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("alacritty"), QStringLiteral("Alacritty"),
    QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("wezterm"), QStringLiteral("ghostty"),
    QStringLiteral("ptyxis"), QStringLiteral("kgx"), QStringLiteral("tabby"), QStringLiteral("terminology")};

} // namespace

namespace TerminalApplications {

bool isTerminal(const std::optional<FrontmostApplication::Identity>& application)
{
    if (!application)
        return false;
    return terminalNames.contains(application->localizedName) || terminalNames.contains(application->windowClass)
        || terminalIdentifiers.contains(application->bundleIdentifier);
}

} // namespace TerminalApplications
