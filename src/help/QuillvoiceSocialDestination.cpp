/*
 * Describes each share destination: its raw text, display name, tooltip, accessibility label and
 * the address that opens it. shareURL builds https addresses whose query items carry the website
 * link and the share message. Mail uses a mailto address instead. copiesLinkFirst picks out the
 * destinations whose address is only a site root. The tooltip, the label and QuillvoiceSharing's
 * copy step all read that one rule.
 */
#include "help/QuillvoiceSocialDestination.h"

#include "help/HelpLinks.h"

#include <QUrlQuery>

namespace SocialDestinations {

const QList<QuillvoiceSocialDestination>& allCases()
{
    using D = QuillvoiceSocialDestination;
    // The tiles' order. fromRawValue scans this list, so a destination left out here can never be
    // parsed back.
    static const QList<D> all{D::facebook, D::x, D::tiktok, D::instagram, D::linkedin, D::messenger, D::mail, D::whatsapp};
    return all;
}

// Raw values are lower-case, and fromRawValue compares them with exact case.
QString rawValue(QuillvoiceSocialDestination destination)
{
    switch (destination) {
    case QuillvoiceSocialDestination::facebook: return QStringLiteral("facebook");
    case QuillvoiceSocialDestination::x: return QStringLiteral("x");
    case QuillvoiceSocialDestination::tiktok: return QStringLiteral("tiktok");
    case QuillvoiceSocialDestination::instagram: return QStringLiteral("instagram");
    case QuillvoiceSocialDestination::linkedin: return QStringLiteral("linkedin");
    case QuillvoiceSocialDestination::messenger: return QStringLiteral("messenger");
    case QuillvoiceSocialDestination::mail: return QStringLiteral("mail");
    case QuillvoiceSocialDestination::whatsapp: return QStringLiteral("whatsapp");
    }
    return QString();
}

// A linear scan over the eight cases. "X", or any unknown text, gives nothing.
std::optional<QuillvoiceSocialDestination> fromRawValue(const QString& text)
{
    for (const QuillvoiceSocialDestination destination : allCases()) {
        if (rawValue(destination) == text)
            return destination;
    }
    return std::nullopt;
}

QString displayName(QuillvoiceSocialDestination destination)
{
    switch (destination) {
    case QuillvoiceSocialDestination::facebook: return QStringLiteral("Facebook");
    case QuillvoiceSocialDestination::x: return QStringLiteral("X");
    case QuillvoiceSocialDestination::tiktok: return QStringLiteral("TikTok");
    case QuillvoiceSocialDestination::instagram: return QStringLiteral("Instagram");
    case QuillvoiceSocialDestination::linkedin: return QStringLiteral("LinkedIn");
    case QuillvoiceSocialDestination::messenger: return QStringLiteral("Messenger");
    case QuillvoiceSocialDestination::mail: return QStringLiteral("Mail");
    case QuillvoiceSocialDestination::whatsapp: return QStringLiteral("WhatsApp");
    }
    return QString();
}

// These three are the only destinations whose shareURL is a bare root carrying neither the link
// nor the message. For them, the clipboard is the only way the link arrives.
bool copiesLinkFirst(QuillvoiceSocialDestination destination)
{
    return destination == QuillvoiceSocialDestination::tiktok || destination == QuillvoiceSocialDestination::instagram
        || destination == QuillvoiceSocialDestination::messenger;
}

// The constant is parsed in strict mode and printed back, so the shared text is QUrl's form of the
// address.
QString websiteLink()
{
    return HelpLinks::url(HelpLinks::website).toString();
}

// The message and the link go on separate lines. This text feeds the clipboard actions and the
// mail body and is one destination's query value.
QString messageWithLink()
{
    return QLatin1String(shareMessage) + QLatin1Char('\n') + websiteLink();
}

namespace {

// No query is set when items is empty, so root addresses end in "/" with no "?". Values go through
// QUrlQuery rather than being concatenated into the address.
QUrl https(const char* host, const QString& path, const QList<std::pair<QString, QString>>& items = {})
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(host));
    url.setPath(path);
    if (!items.isEmpty()) {
        QUrlQuery query;
        query.setQueryItems(items);
        url.setQuery(query);
    }
    return url;
}

} // namespace

// Destinations that take a link get the bare website link. One of them also gets the message as a
// separate parameter, and two others get the message with its link in one parameter.
QUrl shareURL(QuillvoiceSocialDestination destination)
{
    const QString link = websiteLink();
    const QString message = QLatin1String(shareMessage);
    switch (destination) {
    case QuillvoiceSocialDestination::facebook:
        return https(HelpLinks::facebookHost, QStringLiteral("/sharer/sharer.php"), {{QStringLiteral("u"), link}});
    case QuillvoiceSocialDestination::x:
        return https(HelpLinks::xHost, QStringLiteral("/intent/tweet"), {{QStringLiteral("url"), link}, {QStringLiteral("text"), message}});
    case QuillvoiceSocialDestination::tiktok: return https(HelpLinks::tiktokHost, QStringLiteral("/"));
    case QuillvoiceSocialDestination::instagram: return https(HelpLinks::instagramHost, QStringLiteral("/"));
    case QuillvoiceSocialDestination::linkedin:
        return https(HelpLinks::linkedinHost, QStringLiteral("/sharing/share-offsite/"), {{QStringLiteral("url"), link}});
    case QuillvoiceSocialDestination::messenger: return https(HelpLinks::messengerHost, QStringLiteral("/"));
    // A mailto address has no host or path here. The subject is the product name, and the body is
    // the message with its link.
    case QuillvoiceSocialDestination::mail: {
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        QUrlQuery query;
        query.setQueryItems({{QStringLiteral("subject"), QLatin1String(productName)}, {QStringLiteral("body"), messageWithLink()}});
        url.setQuery(query);
        return url;
    }
    case QuillvoiceSocialDestination::whatsapp:
        return https(HelpLinks::whatsappHost, QStringLiteral("/"), {{QStringLiteral("text"), messageWithLink()}});
    }
    // Reached only for a value outside the declared enumerators, which gets an empty QUrl.
    return QUrl();
}

// The wording follows copiesLinkFirst, so the tooltip announces a copy only where share() performs
// one.
QString tooltip(QuillvoiceSocialDestination destination)
{
    if (copiesLinkFirst(destination))
        return QStringLiteral("Copy the Quillvoice link and open ") + displayName(destination);
    return QStringLiteral("Open the ") + displayName(destination) + QStringLiteral(" sharing composer");
}

QString accessibilityLabel(QuillvoiceSocialDestination destination)
{
    if (copiesLinkFirst(destination))
        return displayName(destination) + QStringLiteral(", copy link and open");
    return QStringLiteral("Share Quillvoice on ") + displayName(destination);
}

} // namespace SocialDestinations
