// The update feed as the server sends it: the RSS items, their versions and addresses, and the
// newest release picked from them against a few running versions.
#include "FuzzSupport.h"

#include "appcore/AppcastFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const std::optional<QList<AppcastItem>> items = AppcastFeed::parse(fuzzsupport::bytes(data, size), &error);
    if (!items)
        return 0;
    for (const char* running : {"0", "1.2.9", "2.0-beta", "99999999999999999999"})
        (void)AppcastFeed::newestUpdate(*items, QString::fromLatin1(running));
    return 0;
}
