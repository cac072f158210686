#include "capture/TerminalApplications.h"

#include <QHash>
#include <QString>

namespace TerminalApplications {

namespace {

// Every terminal by the names it is known by: the names the other desktop platform shows, X11
// window classes, X11 instance names and desktop-file names.
const QHash<QString, PasteKey>& terminals()
{
    static const QHash<QString, PasteKey> table = [] {
        QHash<QString, PasteKey> names;
        const auto add = [&names](PasteKey key, std::initializer_list<const char*> list) {
            for (const char* name : list)
                names.insert(QString::fromLatin1(name), key);
        };
        add(PasteKey::controlShiftV,
            {// the other desktop platform's names and bundle identifiers
             "Terminal", "iTerm2", "iTerm", "Hyper", "Alacritty", "Kitty", "Warp", "Tabby", "Terminus", "Ghostty",
             "com.apple.Terminal", "com.googlecode.iterm2", "co.zeit.hyper", "io.alacritty", "net.kovidgoyal.kitty",
             "dev.warp.Warp-Stable", "org.tabby", "com.eugeny.tabby", "gg.ghostty",
             // GNOME Terminal, Console, Ptyxis
             "Gnome-terminal", "gnome-terminal-server", "gnome-terminal", "kgx", "Kgx", "org.gnome.Console", "Ptyxis",
             "ptyxis",
             // Konsole, Yakuake, QTerminal
             "konsole", "Konsole", "Yakuake", "QTerminal", "qterminal",
             // LXTerminal, Xfce Terminal, MATE Terminal, Tilix, Terminator, Guake, Sakura
             "Lxterminal", "lxterminal", "LXTerminal", "Xfce4-terminal", "xfce4-terminal", "Mate-terminal",
             "mate-terminal", "Tilix", "tilix", "Terminator", "terminator", "Guake", "Sakura", "Deepin-terminal",
             // kitty, foot, WezTerm, Ghostty, Terminology, Cool Retro Term, Termite, Alacritty, Tabby
             "kitty", "foot", "wezterm", "org.wezfurlong.wezterm", "com.mitchellh.ghostty", "ghostty", "terminology",
             "Cool-retro-term", "Termite", "alacritty", "tabby"});
        add(PasteKey::shiftInsert,
            {// xterm and uxterm
             "XTerm", "xterm", "UXTerm", "uxterm",
             // rxvt-unicode, rxvt, aterm, Eterm
             "URxvt", "urxvt", "rxvt-unicode", "Rxvt", "rxvt", "Aterm", "aterm", "Eterm",
             // st
             "st-256color", "St"});
        return names;
    }();
    return table;
}

} // namespace

std::optional<PasteKey> pasteKey(const std::optional<FrontmostApplication::Identity>& application)
{
    if (!application)
        return std::nullopt;
    for (const QString* name : {&application->localizedName, &application->windowClass, &application->bundleIdentifier}) {
        const auto found = terminals().constFind(*name);
        if (!name->isEmpty() && found != terminals().constEnd())
            return *found;
    }
    return std::nullopt;
}

bool isTerminal(const std::optional<FrontmostApplication::Identity>& application)
{
    return pasteKey(application).has_value();
}

KeystrokeSender::Chord pasteChord(const std::optional<FrontmostApplication::Identity>& application)
{
    const std::optional<PasteKey> key = pasteKey(application);
    if (!key)
        return KeystrokeSender::Chord::paste;
    return *key == PasteKey::shiftInsert ? KeystrokeSender::Chord::primaryPaste : KeystrokeSender::Chord::terminalPaste;
}

} // namespace TerminalApplications
