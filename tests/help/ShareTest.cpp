// The share popover's addresses and actions: the address of each destination, what goes on the
// clipboard, and the status line after each action (a desktop that opens nothing included).
#include "help/QuillvoiceSharing.h"
#include "help/QuillvoiceSocialDestination.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

using D = QuillvoiceSocialDestination;

TEST(ShareDestinations, AddressesKeepTheirQueryOrderAndEncodeTheLineFeed)
{
    // The message is written already percent-encoded because toEncoded() output is compared byte
    // for byte. Spaces become %20 while the comma stays as it is.
    const QString message = QStringLiteral("Free,%20private%20voice%20typing%20for%20Linux.");
    const struct {
        D destination;
        QString address;
    } cases[] = {
        {D::facebook, QStringLiteral("https://www.facebook.com/sharer/sharer.php?u=https://quillvoice.app/")},
        {D::x, QStringLiteral("https://x.com/intent/tweet?url=https://quillvoice.app/&text=") + message},
        {D::tiktok, QStringLiteral("https://www.tiktok.com/")},
        {D::instagram, QStringLiteral("https://www.instagram.com/")},
        {D::linkedin, QStringLiteral("https://www.linkedin.com/sharing/share-offsite/?url=https://quillvoice.app/")},
        {D::messenger, QStringLiteral("https://www.messenger.com/")},
        {D::mail, QStringLiteral("mailto:?subject=Quillvoice&body=") + message + QStringLiteral("%0Ahttps://quillvoice.app/")},
        {D::whatsapp, QStringLiteral("https://wa.me/?text=") + message + QStringLiteral("%0Ahttps://quillvoice.app/")},
    };
    QStringList names;
    for (const auto& c : cases) {
        SCOPED_TRACE(SocialDestinations::rawValue(c.destination).toStdString());
        const QUrl url = SocialDestinations::shareURL(c.destination);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(QString::fromLatin1(url.toEncoded()), c.address);
        // Each raw value maps back to its own destination.
        EXPECT_EQ(SocialDestinations::fromRawValue(SocialDestinations::rawValue(c.destination)), c.destination);
        names << SocialDestinations::displayName(c.destination);
    }
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Facebook,X,TikTok,Instagram,LinkedIn,Messenger,Mail,WhatsApp"));
    // A display name is not accepted as a raw value.
    EXPECT_EQ(SocialDestinations::fromRawValue(QStringLiteral("Facebook")), std::nullopt);
    EXPECT_EQ(SocialDestinations::tooltip(D::tiktok), QStringLiteral("Copy the Quillvoice link and open TikTok"));
    EXPECT_EQ(SocialDestinations::tooltip(D::x), QStringLiteral("Open the X sharing composer"));
    EXPECT_EQ(SocialDestinations::accessibilityLabel(D::messenger), QStringLiteral("Messenger, copy link and open"));
    EXPECT_EQ(SocialDestinations::accessibilityLabel(D::mail), QStringLiteral("Share Quillvoice on Mail"));
}

TEST(ShareDestinations, CopyFirstDestinationsFillTheClipboardAndFailuresNameTheDestination)
{
    // What copy-first destinations put on the clipboard: the message, a line feed, then the link.
    const QString messageWithLink = QStringLiteral("Free, private voice typing for Linux.\nhttps://quillvoice.app/");
    // A successful open of a non-copying destination returns this status unchanged. The tiktok,
    // instagram and messenger cases copy even when the opener fails. Failures name the
    // destination, except mail, which says "your mail app".
    const std::optional<QString> earlier = QStringLiteral("earlier line");
    const struct {
        D destination;
        bool opens;
        std::optional<QString> status;
        bool copies;
    } cases[] = {
        {D::facebook, true, earlier, false},
        {D::tiktok, true, QStringLiteral("Link copied — paste it into TikTok."), true},
        {D::instagram, false, QStringLiteral("Could not open Instagram. Copy the link and open the site in your browser."), true},
        {D::messenger, true, QStringLiteral("Link copied — paste it into Messenger."), true},
        {D::x, false, QStringLiteral("Could not open X. Copy the link and open the site in your browser."), false},
        {D::mail, false, QStringLiteral("Could not open your mail app. Copy the link and paste it into a message."), false},
        {D::whatsapp, true, earlier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SocialDestinations::rawValue(c.destination).toStdString());
        InMemoryPasteboard pasteboard;
        // Seeding the clipboard with other text shows whether share() replaced it.
        pasteboard.setText(QStringLiteral("user's text"));
        RecordingUrlOpener opener;
        opener.result = c.opens;
        QuillvoiceSharing sharing(pasteboard, opener);
        EXPECT_EQ(sharing.share(c.destination, earlier), c.status);
        // Exactly one address is opened per share, even when the opener reports failure.
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened.first(), SocialDestinations::shareURL(c.destination));
        EXPECT_EQ(pasteboard.text(), c.copies ? messageWithLink : QStringLiteral("user's text"));
    }

    InMemoryPasteboard pasteboard;
    RecordingUrlOpener opener;
    QuillvoiceSharing sharing(pasteboard, opener);
    EXPECT_EQ(sharing.copyWebsiteLink(), QStringLiteral("Quillvoice link copied."));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("https://quillvoice.app/"));
    EXPECT_EQ(sharing.copyMessageWithLink(), QString::fromUtf8(QuillvoiceSharing::moreOptionsStatus));
    EXPECT_EQ(pasteboard.text(), messageWithLink);
    // Neither copy action opens an address.
    EXPECT_TRUE(opener.opened.isEmpty());
}

} // namespace
