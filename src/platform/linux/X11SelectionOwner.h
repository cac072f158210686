#pragma once

#include <QClipboard>

// Qt takes a selection (the clipboard, the primary selection) with the time of the last X event
// it has handled. When another program took the selection more recently and Qt has not handled
// the news yet, the X server refuses Qt's claim as out of date, while Qt goes on believing it
// holds the selection: the copy is silently lost. This puts such a claim right.
namespace X11SelectionOwner {

// After Qt was given content for `mode`: when the X server does not count Qt's selection window
// as the owner, claims the selection for it again with the server's current time. True when Qt's
// window owns the selection afterwards; true off X11, where there is nothing to put right. The
// selection-clear events of the claims before this one are then kept from Qt, which would
// otherwise drop the content it serves when it handles them.
bool confirm(QClipboard::Mode mode);

// Whether the X server names another owner of the selection than Qt's selection window: someone
// else took it, which Qt learns only once it handles the news, or nobody holds it. False off X11
// and when Qt's selection window cannot be found.
bool ownedElsewhere(QClipboard::Mode mode);

} // namespace X11SelectionOwner
