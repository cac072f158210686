#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The places the share popover recommends the application to, in the order of its tiles.
enum class QuillvoiceSocialDestination { facebook, x, tiktok, instagram, linkedin, messenger, mail, whatsapp };

namespace SocialDestinations {

// The message shared with the link, and the product's name (mail subject and title).
inline constexpr char shareMessage[] = "Free, private voice typing for Linux.";
inline constexpr char productName[] = "Quillvoice";

// Every destination, in tile order.
const QList<QuillvoiceSocialDestination>& allCases();
// "facebook", "x", "tiktok", …
QString rawValue(QuillvoiceSocialDestination destination);
// Only the exact raw values name a destination.
std::optional<QuillvoiceSocialDestination> fromRawValue(const QString& text);
// "Facebook", "X", "TikTok", …
QString displayName(QuillvoiceSocialDestination destination);
// TikTok, Instagram and Messenger have no sharing address: the link goes to the clipboard first
// and the site opens at its home page.
bool copiesLinkFirst(QuillvoiceSocialDestination destination);
// The address that opens the destination's composer (or its home page).
QUrl shareURL(QuillvoiceSocialDestination destination);
// The website link shared everywhere.
QString websiteLink();
// The message, a line feed and the link: what copy-first destinations put on the clipboard.
QString messageWithLink();

QString tooltip(QuillvoiceSocialDestination destination);
QString accessibilityLabel(QuillvoiceSocialDestination destination);

} // namespace SocialDestinations
