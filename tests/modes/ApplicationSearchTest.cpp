// Application names, search results and icons of the modes editor's picker, over installed
// applications the test sets.
#include "TestSupport.h"

#include "modes/AppDetectionService.h"
#include "modes/AppIconService.h"
#include "modes/UnifiedSearchService.h"
#include "platform/FixedInstalledApplications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Fills a DesktopApplication from its desktop id, display name, icon name and noDisplay flag; the
// icon defaults to empty and noDisplay to false, so most entries below pass only the first three.
DesktopApplication installed(const QString& id, const QString& name, const QString& icon = {}, bool noDisplay = false)
{
    DesktopApplication application;
    application.id = id;
    application.name = name;
    application.icon = icon;
    application.noDisplay = noDisplay;
    return application;
}

class ApplicationSearchTest : public ::testing::Test {
protected:
    ApplicationSearchTest()
    {
        // Two entries are noDisplay: "code-url-handler" repeats the name of "code", and
        // "Previewer" has no icon. The id "Notes" is named "Gnotes" while "notes" is named
        // "Notes", so a lookup of "Notes" can tell a desktop-id match from a name match.
        apps.installed = {
            installed("org.gnome.TextEditor", "Text Editor", "org.gnome.TextEditor"),
            installed("code", "Visual Studio Code", "vscode"),
            installed("zoom", "Zoom", "Zoom"),
            installed("kitty", "kitty", "kitty"),
            installed("code-url-handler", "Visual Studio Code", "vscode", true),
            installed("org.gnome.Evince-previewer", "Previewer", "", true),
            installed("Notes", "Gnotes", "notes-by-id"),
            installed("notes", "Notes", "notes-by-name"),
        };
        // Only these three icon names have files; "Zoom", "kitty" and "org.gnome.TextEditor" have
        // none, so lookups for those applications find no icon.
        apps.iconFiles = {{"vscode", "/icons/vscode.png"}, {"notes-by-id", "/icons/id.png"}, {"notes-by-name", "/icons/name.png"}};
    }

    // Members are built in declaration order, so each service gets objects that already exist; the
    // lists of apps, though, are filled in the constructor body, after all four members are built.
    FixedInstalledApplications apps;
    AppDetectionService detection{apps};
    AppIconService icons{apps};
    UnifiedSearchService search{detection, icons};
};

TEST_F(ApplicationSearchTest, InstalledAndCommonNamesOnceSortedCaseFirst)
{
    // Hidden entries are dropped and the duplicate name appears once. The order is by code point,
    // so "kitty" follows "Zoom" because lowercase letters sort after uppercase ones.
    EXPECT_EQ(detection.getInstalledApps(), (QStringList{"Gnotes", "Notes", "Text Editor", "Visual Studio Code", "Zoom", "kitty"}));
    // An empty filter also returns common application names that are not installed, such as
    // Firefox, each exactly once.
    const QStringList all = detection.installedApplications(QString());
    EXPECT_EQ(all.count(QStringLiteral("Text Editor")), 1);
    EXPECT_EQ(all.count(QStringLiteral("Firefox")), 1);
    EXPECT_FALSE(all.contains(QStringLiteral("Previewer")));
    EXPECT_LT(all.indexOf(QStringLiteral("Zoom")), all.indexOf(QStringLiteral("kitty")));
    // QString::compare is case-sensitive by default, so this checks the same code-point order as
    // the list above.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; }));

    // "CODE" matches "Visual Studio Code" whatever the case, and "libreoffice" finds three common
    // names although none is installed.
    EXPECT_EQ(detection.installedApplications(QStringLiteral("CODE")), QStringList{"Visual Studio Code"});
    EXPECT_EQ(detection.installedApplications(QStringLiteral("libreoffice")),
              (QStringList{"LibreOffice Calc", "LibreOffice Impress", "LibreOffice Writer"}));
}

TEST_F(ApplicationSearchTest, IconsAreFoundByDesktopIdFirstAndKeptOnceTheLoopRuns)
{
    QSignalSpy changes(&icons, &AppIconService::cacheChanged);
    // Before the event loop runs, every lookup returns an empty result, even a repeated one for
    // the same name.
    EXPECT_FALSE(icons.icon(QStringLiteral("Notes")));
    EXPECT_FALSE(icons.icon(QStringLiteral("Notes")));
    EXPECT_FALSE(icons.icon(QStringLiteral("Gedit")));
    EXPECT_FALSE(icons.icon(QStringLiteral("kitty")));
    testsupport::processEvents();
    // Resolved twice, stored twice; an unknown application and one without an icon file get none.
    EXPECT_EQ(changes.size(), 2);
    // "Notes" resolves through the entry whose desktop id is "Notes" (icon notes-by-id), not
    // through the entry named "Notes".
    EXPECT_EQ(icons.icon(QStringLiteral("Notes")), QStringLiteral("/icons/id.png"));
    EXPECT_FALSE(icons.cache().contains(QStringLiteral("Gedit")));
    EXPECT_FALSE(icons.cache().contains(QStringLiteral("kitty")));

    // The cache key keeps the ".desktop" suffix, yet the name resolves to the "code" entry and its
    // vscode icon.
    EXPECT_FALSE(icons.icon(QStringLiteral("code.desktop")));
    testsupport::processEvents();
    EXPECT_EQ(icons.cache().value(QStringLiteral("code.desktop")), QStringLiteral("/icons/vscode.png"));
}

TEST_F(ApplicationSearchTest, SearchPublishesResultsWithKnownIconsLater)
{
    // Two publications are expected: the results of "code" and the cleared list of the empty
    // query.
    QSignalSpy published(&search, &UnifiedSearchService::searchResultsChanged);
    // The search is asynchronous: it reports loading and keeps its results empty until the event
    // loop runs.
    search.search(QStringLiteral("code"));
    EXPECT_TRUE(search.isLoading());
    EXPECT_TRUE(search.searchResults().isEmpty());
    testsupport::processEvents();
    EXPECT_FALSE(search.isLoading());
    ASSERT_EQ(search.searchResults().size(), 1);
    EXPECT_EQ(search.searchResults()[0].name, QStringLiteral("Visual Studio Code"));
    // The icon was not known at the search; its lookup started and the next search carries it.
    EXPECT_FALSE(search.searchResults()[0].icon);
    const QList<UnifiedSearchService::SearchResult> again = search.appSearchResults(QStringLiteral("code"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].icon, QStringLiteral("/icons/vscode.png"));
    // The two results differ in both icon and id, so equality and qHash must disregard both
    // fields.
    EXPECT_EQ(again[0], search.searchResults()[0]);
    EXPECT_NE(again[0].id, search.searchResults()[0].id);
    EXPECT_EQ(qHash(again[0]), qHash(search.searchResults()[0]));

    // An empty query clears the results without waiting for the event loop.
    search.search(QString());
    EXPECT_TRUE(search.searchResults().isEmpty());
    EXPECT_EQ(published.size(), 2);
}

} // namespace
