// The application and website in front as the modes see them, over doubles of the window system
// and the accessibility bus: which applications are browsers, where their address comes from,
// and the window-title patterns used when the accessibility bus gives none.
#include "TestSupport.h"

#include "modes/ContextManager.h"
#include "platform/FixedBrowserAddressReader.h"
#include "platform/FixedFrontmostApplication.h"

#include <gtest/gtest.h>

namespace {

using Identity = FrontmostApplication::Identity;

// Every identity has process id 4242, so the test can check which process the address reader was
// asked about.
Identity application(const QString& name, const QString& desktopId = {}, const QString& windowClass = {}, const QString& title = {})
{
    Identity identity;
    identity.localizedName = name;
    identity.desktopFileId = desktopId;
    identity.windowClass = windowClass;
    identity.windowTitle = title;
    identity.processId = 4242;
    return identity;
}

ModeContext read(ContextManager& manager)
{
    QFuture<ModeContext> context = manager.getCurrentContext();
    EXPECT_TRUE(testsupport::waitUntil([&] { return context.isFinished(); }));
    return context.isFinished() && context.resultCount() > 0 ? context.result() : ModeContext{QStringLiteral("<none>"), {}};
}

// Each case is matched exactly: lowercase "firefox esr" and "Firefox Nightly" are not browsers,
// while "Web" is one through its desktop id "chromium-browser".
TEST(ContextManager, BrowsersAreKnownByDesktopNameIdOrWindowClassExactly)
{
    const struct {
        Identity identity;
        bool browser;
    } cases[] = {
        {application("Firefox ESR", "firefox-esr", "Firefox-esr"), true},
        {application("Firefox Web Browser"), true},
        {application("Chromium"), true},
        {application("Web", "chromium-browser"), true},
        {application("Google Chrome"), true},
        {application("Microsoft Edge"), true},
        {application("Brave Web Browser", "brave-browser"), true},
        {application("Google-chrome", "", "Google-chrome"), true},
        {application("Firefox Nightly", "firefox-nightly", "firefox-nightly"), false},
        {application("firefox esr"), false},
        {application("Thunderbird", "thunderbird", "thunderbird"), false},
        {application(""), false},
    };
    // On failure the case is named by its localized name.
    for (const auto& c : cases)
        EXPECT_EQ(ContextManager::isBrowser(c.identity), c.browser) << c.identity.localizedName.toStdString();
}

// A URL with a scheme in any case gives its host, with the port and original case kept and the
// path dropped. Without a URL, the first dotted word is the host; "1.2" is not taken, and a title
// with no dotted word gives an empty string.
TEST(ContextManager, WindowTitlePatternsGiveTheHostOrTheFirstDottedWord)
{
    const struct {
        const char* title;
        const char* website;
    } cases[] = {
        {"https://github.com/quillvoice/pulls — Mozilla Firefox", "github.com"},
        {"Docs at HTTP://Docs.Example.org:8080/start", "Docs.Example.org:8080"},
        {"Inbox (3) - mail.example.com - Chromium", "mail.example.com"},
        {"Read news.ycombinator.com and lobste.rs", "news.ycombinator.com"},
        {"Version 1.2 notes — Mozilla Firefox", ""},
        {"New Tab — Mozilla Firefox", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextManager::websiteFromTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.website)) << c.title;
}

TEST(ContextManager, BrowserAddressComesFromAccessibilityElseFromTheTitle)
{
    FixedFrontmostApplication front;
    FixedBrowserAddressReader browser;
    ContextManager manager(front, browser);

    // The title also holds a host, so the expected full address shows that the accessibility
    // answer wins over the title.
    front.application = application("Firefox ESR", "firefox-esr", "Firefox-esr", "Pull requests · github.com — Mozilla Firefox");
    browser.address = QStringLiteral("https://github.com/pulls?q=is%3Aopen");
    EXPECT_EQ(read(manager), (ModeContext{"Firefox ESR", "https://github.com/pulls?q=is%3Aopen"}));
    // The reader is asked once, with the frontmost process id.
    EXPECT_EQ(browser.askedProcesses, QList<qint64>{4242});
    EXPECT_EQ(manager.currentApp(), QStringLiteral("Firefox ESR"));
    EXPECT_EQ(manager.currentWebsite(), QStringLiteral("https://github.com/pulls?q=is%3Aopen"));

    // An empty address from the reader makes the manager fall back to the host in the title.
    browser.address.clear();
    EXPECT_EQ(read(manager), (ModeContext{"Firefox ESR", "github.com"}));

    // Not a browser: the accessibility bus is not asked and the title is not searched.
    front.application = application("Text Editor", "org.gnome.TextEditor", "gnome-text-editor", "notes.txt");
    EXPECT_EQ(read(manager), (ModeContext{"Text Editor", ""}));
    // The count stays at the two browser reads above.
    EXPECT_EQ(browser.askedProcesses.size(), 2);
    EXPECT_EQ(manager.currentWebsite(), QString());

    // With no frontmost application, both the application and the website are empty.
    front.application.reset();
    EXPECT_EQ(read(manager), (ModeContext{"", ""}));
    EXPECT_EQ(manager.currentApp(), QString());
}

} // namespace
