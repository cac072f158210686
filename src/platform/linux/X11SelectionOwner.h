#pragma once

#include <QClipboard>

#include <functional>

// Qt takes a selection (the clipboard, the primary selection) with the time of the last X event
// it has handled. When another program took the selection more recently, the X server refuses
// Qt's claim as out of date, while Qt goes on believing it holds the selection: the copy is
// silently lost. This puts such a claim right, and tells a refused claim from one that another
// program overtook right after it was made: the newer copy is the other program's, and stays.
namespace X11SelectionOwner {

enum class Write {
    // Qt's selection window owns the selection with the new content (off X11: Qt was given it).
    owned,
    // Another program took the selection after this write had begun: its copy is the newer one.
    takenAfter,
    // The selection could not be taken, or Qt's selection window was not found.
    failed,
};

// Hands the selection's new content to Qt through `give` (a QClipboard::setMimeData for
// `mode`) and sees the claim through. The X server reports every change of owner to a
// connection of this module's own, in the order it made them: when Qt's claim was taken, any
// change after it is another program's newer copy and stays. When it was refused, the selection
// is claimed once more for Qt's window with the time the write began, which the server refuses in
// turn when another program took the selection since; a change of owner that the server
// stamped with that time or later is likewise left alone. The selection-clear events of the
// claims before this one are then kept from Qt, which would otherwise drop the content it serves
// when it handles them.
Write write(QClipboard::Mode mode, const std::function<void()>& give);

// Whether the X server names another owner of the selection than Qt's selection window: someone
// else took it, which Qt learns only once it handles the news, or nobody holds it. False off X11
// and when Qt's selection window cannot be found.
bool ownedElsewhere(QClipboard::Mode mode);

} // namespace X11SelectionOwner
