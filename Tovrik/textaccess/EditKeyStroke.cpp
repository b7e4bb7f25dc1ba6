/*
 * Picks the letter stroke for a copy or paste by the application that will receive it, and gives
 * none for a terminal, known by its own flag or by its identifier in a fixed list.
 */
#include "Tovrik/textaccess/EditKeyStroke.h"

#include <QStringList>

namespace {

// Desktop-file ids and window classes of the terminal emulators found on Linux desktops, compared
// without regard to case.
const QStringList &terminals()
{
    static const QStringList list = {
        "org.gnome.Terminal",
        "gnome-terminal",
        "gnome-terminal-server",
        "org.gnome.Console",
        "kgx",
        "org.gnome.Ptyxis",
        "org.kde.konsole",
        "konsole",
        "xfce4-terminal",
        "org.xfce.terminal",
        "mate-terminal",
        "lxterminal",
        "qterminal",
        "terminator",
        "tilix",
        "com.gexperts.Tilix",
        "kitty",
        "Alacritty",
        "org.wezfurlong.wezterm",
        "foot",
        "terminology",
        "guake",
        "yakuake",
        "org.kde.yakuake",
        "deepin-terminal",
        "io.elementary.terminal",
        "cool-retro-term",
        "sakura",
        "st-256color",
        "xterm",
        "URxvt",
        "com.mitchellh.ghostty",
    };
    return list;
}

} // namespace

bool EditKeyStroke::isTerminal(const QString &appIdentifier)
{
    // The whole identifier must match, so "alacritty" finds "Alacritty" but "xterm-dev" does not
    // find "xterm"; an empty identifier matches nothing.
    return terminals().contains(appIdentifier, Qt::CaseInsensitive);
}

std::optional<EditKeyStroke> EditKeyStroke::forApplication(EditKey key, const FrontApp &app)
{
    // Either sign is enough: the flag covers terminals missing from the list.
    if (app.isTerminal || isTerminal(app.identifier))
        return std::nullopt;
    // Only copy is tested for; any other key value becomes 'v'.
    return EditKeyStroke{key == EditKey::copy ? 'c' : 'v', true, false};
}
