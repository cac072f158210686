/*
 * Carries out the share popover's actions through the clipboard and URL opener it is given. Each
 * action returns the status line to show next.
 */
#include "help/QuillvoiceSharing.h"

#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"

QuillvoiceSharing::QuillvoiceSharing(Pasteboard& pasteboard, UrlOpener& opener)
    : m_pasteboard(pasteboard)
    , m_opener(opener)
{
}

std::optional<QString> QuillvoiceSharing::share(QuillvoiceSocialDestination destination, const std::optional<QString>& status)
{
    // The caller's status is kept unless this destination copies first, in which case the paste
    // hint replaces it.
    std::optional<QString> line = status;
    const QString name = SocialDestinations::displayName(destination);
    if (SocialDestinations::copiesLinkFirst(destination)) {
        m_pasteboard.setText(SocialDestinations::messageWithLink());
        line = QStringLiteral("Link copied — paste it into ") + name + QLatin1Char('.');
    }
    // The copy happens before the open, so after a failed open the clipboard still holds the
    // message for the manual route that the failure line suggests. Mail gets its own wording.
    if (m_opener.open(SocialDestinations::shareURL(destination)))
        return line;
    if (destination == QuillvoiceSocialDestination::mail)
        return QStringLiteral("Could not open your mail app. Copy the link and paste it into a message.");
    return QStringLiteral("Could not open ") + name + QStringLiteral(". Copy the link and open the site in your browser.");
}

QString QuillvoiceSharing::copyWebsiteLink()
{
    m_pasteboard.setText(SocialDestinations::websiteLink());
    return QStringLiteral("Quillvoice link copied.");
}

// Puts the same text on the clipboard as a copy-first share does, and returns a fixed status.
QString QuillvoiceSharing::copyMessageWithLink()
{
    m_pasteboard.setText(SocialDestinations::messageWithLink());
    return QString::fromUtf8(moreOptionsStatus);
}
