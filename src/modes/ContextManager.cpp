/*
 * Decides the context that selects a mode: the application in front and, for a browser, the
 * address of its front tab. getCurrentContext reads the front window and passes it to
 * getCurrentWebsite, which checks it against the browser table and asks the address reader,
 * falling back to the window title when the reader answers empty. publish then stores the pair and
 * signals only on a change. refreshContext runs the same query later, from the event loop.
 */
#include "modes/ContextManager.h"

#include "platform/BrowserAddressReader.h"

#include <QRegularExpression>
#include <QStringList>
#include <QFuture>

namespace {

struct Browser {
    // Names of its desktop file, in the languages they are commonly installed with.
    QStringList names;
    QStringList desktopIds;
    QStringList windowClasses;
};

const QList<Browser>& browsers()
{
    // Built once, on the first call. Each entry lists display names, desktop ids and window
    // classes, and a match on any one of them makes an application a browser.
    static const QList<Browser> table{
        {{"Firefox", "Firefox ESR", "Firefox Web Browser"},
         {"firefox", "firefox-esr", "org.mozilla.firefox"},
         {"firefox", "Firefox", "firefox-esr", "Firefox-esr"}},
        {{"Chromium", "Chromium Web Browser"},
         {"chromium", "chromium-browser", "org.chromium.Chromium"},
         {"Chromium", "chromium", "Chromium-browser"}},
        {{"Google Chrome"}, {"google-chrome", "com.google.Chrome"}, {"Google-chrome"}},
        {{"Microsoft Edge"}, {"microsoft-edge", "com.microsoft.Edge"}, {"Microsoft-edge"}},
        {{"Brave", "Brave Web Browser"}, {"brave-browser", "com.brave.Browser"}, {"Brave-browser"}},
    };
    return table;
}

} // namespace

ContextManager::ContextManager(const FrontmostApplication& front, BrowserAddressReader& browser, QObject* parent)
    : QObject(parent)
    , m_front(front)
    , m_browser(browser)
{
}

bool ContextManager::isBrowser(const FrontmostApplication::Identity& application)
{
    for (const Browser& browser : browsers()) {
        // Empty ids and classes are skipped, so an application that reports none cannot match
        // through them. No entry in the table holds an empty name.
        if (browser.names.contains(application.localizedName)
            || (!application.desktopFileId.isEmpty() && browser.desktopIds.contains(application.desktopFileId))
            || (!application.windowClass.isEmpty() && browser.windowClasses.contains(application.windowClass)))
            return true;
    }
    return false;
}

QString ContextManager::websiteFromTitle(const QString& title)
{
    static const QRegularExpression withScheme(QStringLiteral("https?://([^/\\s]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dottedWord(QStringLiteral("([a-zA-Z0-9.-]+\\.[a-zA-Z]{2,})"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&withScheme, &dottedWord}) {
        const QRegularExpressionMatch match = pattern->match(title);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

QFuture<QString> ContextManager::getCurrentWebsite(const std::optional<FrontmostApplication::Identity>& application)
{
    // With nothing in front or no browser, the result is an already finished future holding an
    // empty address, and the reader is never asked.
    if (!application || !isBrowser(*application))
        return QtFuture::makeReadyFuture(QString());
    return m_browser.frontDocumentAddress(application->processId)
        .then(QtFuture::Launch::Sync, [title = application->windowTitle](const QString& address) {
            return address.isEmpty() ? websiteFromTitle(title) : address;
        });
}

QFuture<ModeContext> ContextManager::getCurrentContext()
{
    const std::optional<FrontmostApplication::Identity> application = m_front.frontmost();
    const QString app = application ? application->localizedName : QString();
    // Passing this as the context runs the continuation on this object's thread, so m_currentApp
    // and m_currentWebsite are only written there.
    return getCurrentWebsite(application).then(this, [this, app](const QString& website) {
        const ModeContext context{app, website};
        publish(context);
        return context;
    });
}

void ContextManager::refreshContext()
{
    // The call is queued, so the read starts only after the caller has returned to the event loop.
    // The future is dropped, and only the effect of publish remains.
    QMetaObject::invokeMethod(this, [this] { getCurrentContext(); }, Qt::QueuedConnection);
}

void ContextManager::publish(const ModeContext& context)
{
    // When both the app and the website are unchanged, no signal is sent, so repeated refreshes of
    // the same context stay silent.
    if (context.app == m_currentApp && context.website == m_currentWebsite)
        return;
    m_currentApp = context.app;
    m_currentWebsite = context.website;
    emit contextChanged();
}

#include "moc_ContextManager.cpp"
