#pragma once

#include "help/QuillvoiceSocialDestination.h"

#include <QString>

#include <optional>

class Pasteboard;
class UrlOpener;

// What the share popover's tiles do: put the link on the clipboard, open a destination's address,
// and the status line that follows. The popover keeps the status line; each action answers the
// line to show after it.
class QuillvoiceSharing {
public:
    static constexpr char moreOptionsStatus[] = "Message and link copied — paste them into any app.";
    static constexpr char moreOptionsTooltip[] = "Copy the message with the Quillvoice link to share it in any app on Linux";

    QuillvoiceSharing(Pasteboard& pasteboard, UrlOpener& opener);

    // A destination tile. Copy-first destinations put the message and the link on the clipboard
    // ("Link copied — …"); then the destination's address opens. A failed open gives its failure
    // line (the clipboard keeps its text); otherwise the line is `status`, or the copy line.
    std::optional<QString> share(QuillvoiceSocialDestination destination, const std::optional<QString>& status);
    // The copy-link tile: the bare link on the clipboard.
    QString copyWebsiteLink();
    // "More sharing options…": no share menu on this desktop, so the message with the link goes to
    // the clipboard for any application.
    QString copyMessageWithLink();

private:
    Pasteboard& m_pasteboard;
    UrlOpener& m_opener;
};
