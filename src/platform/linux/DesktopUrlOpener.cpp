/*
 * Opens a URL with the desktop's handler and logs a warning when nothing opens it.
 */
#include "platform/linux/DesktopUrlOpener.h"

#include "platform/PlatformLog.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl& url)
{
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcPlatform).noquote() << "Nothing on the desktop opened" << url.toDisplayString();
    return opened;
}
