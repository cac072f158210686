// An application's desktop file from the XDG data folders, as the list of installed applications
// reads it.
#include "FuzzSupport.h"

#include "platform/linux/XdgInstalledApplications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("org.example.Editor.desktop"), data, size);
    bool hidden = false;
    (void)XdgInstalledApplications::readDesktopFile(path, QStringLiteral("org.example.Editor"), &hidden);
    return 0;
}
