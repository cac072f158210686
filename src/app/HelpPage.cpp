/*
 * Builds the help page and the toolbar's share button from the application's services.
 * makeHelpPage gives the view its own view-model and the ffmpeg path found at the moment the page
 * is built.
 */
#include "app/HelpPage.h"

#include "app/AppServices.h"
#include "help/HelpViewModel.h"
#include "help/views/HelpView.h"
#include "help/views/QuillvoiceShareButton.h"
#include "platform/AppPaths.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/QtPasteboard.h"
#include "recognition/FFmpegService.h"

#include <memory>
#include <stdexcept>

QWidget* makeHelpPage(AppServices& services, QWidget* parent)
{
    auto model = std::make_unique<HelpViewModel>(services.notes(), services.tasks(), services.toolSettings(), services.hotKeys(),
                                                 services.databaseWorker());
    QString ffmpeg;
    // locateBinary throws when no binary is found; the path then stays empty and the page is still
    // built.
    try {
        ffmpeg = services.ffmpeg().locateBinary();
    } catch (const std::exception&) {
        // The acknowledgments say that none was found.
    }
    // The view-model is moved into the view, which owns it from here on.
    return new HelpView(std::move(model),
                        HelpView::Services{services.notificationCenter(), services.userDefaults(), services.urlOpener(),
                                           AppPaths::resourcesFolder(), ffmpeg},
                        parent);
}

QWidget* makeShareButton(AppServices& services, QWidget* parent)
{
    return new QuillvoiceShareButton(services.pasteboard(), services.urlOpener(), parent);
}
