#pragma once

#include <QString>
#include <QUrl>

// Every web address the help page and the share popover open or share, in one place.
namespace HelpLinks {

// The product's website, its root; every shared link is this address.
inline constexpr char website[] = "https://quillvoice.app/";
// Its support page, for bug reports.
inline constexpr char supportPage[] = "https://quillvoice.app/support.html";
// The invite to the product's community server.
inline constexpr char communityInvite[] = "https://discord.gg/quillvoice";

// The acknowledgments' links.
inline constexpr char ffmpegReleases[] = "https://ffmpeg.org/releases/";
inline constexpr char lgpl21[] = "https://www.gnu.org/licenses/lgpl-2.1.html";
inline constexpr char opusSite[] = "https://opus-codec.org/";

// The hosts of the share destinations.
inline constexpr char facebookHost[] = "www.facebook.com";
inline constexpr char xHost[] = "x.com";
inline constexpr char tiktokHost[] = "www.tiktok.com";
inline constexpr char instagramHost[] = "www.instagram.com";
inline constexpr char linkedinHost[] = "www.linkedin.com";
inline constexpr char messengerHost[] = "www.messenger.com";
inline constexpr char whatsappHost[] = "wa.me";

inline QUrl url(const char* address)
{
    return QUrl(QString::fromLatin1(address), QUrl::StrictMode);
}

// A link's label: the address without its scheme and without a trailing slash
// ("ffmpeg.org/releases").
inline QString label(const char* address)
{
    const QUrl link = url(address);
    QString text = link.host() + link.path();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace HelpLinks
