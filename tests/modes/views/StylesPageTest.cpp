// The Styles page as a user meets it, on a real modes table, the loopback chat server and the
// desktop's clipboard: the list and its switch, edits stored at once on the style they were made
// for, the application picker with its duplicate check, the prompt tester, and the page rendered
// to PNG in light and dark.
#include "FakeChatServer.h"
#include "ScreenRender.h"
#include "StoreEnvironment.h"
#include "TestSupport.h"

#include "modes/AppDetectionService.h"
#include "modes/AppIconService.h"
#include "modes/FaviconService.h"
#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "modes/StylesModuleSwitch.h"
#include "modes/UnifiedSearchService.h"
#include "modes/views/ModesView.h"
#include "modes/views/StyleControls.h"
#include "modes/views/UnifiedSearchView.h"
#include "names/UserDefaultsKeys.h"
#include "platform/FixedInstalledApplications.h"
#include "platform/ManualScheduler.h"
#include "platform/UuidText.h"
#include "platform/linux/QtPasteboard.h"
#include "processing/OpenAIService.h"
#include "processing/TasksAPI.h"
#include "storage/KeychainManager.h"
#include "platform/InMemorySecretStore.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using testsupport::processEvents;
using testsupport::waitUntil;

namespace {

// The prompt is "Rewrite as " plus the name, so "message" gets "Rewrite as message". A nullopt
// trigger means no trigger at all, while an empty QString is a trigger that is set but empty; rows
// show "Style" for both.
Mode makeMode(const QString& name, QStringList apps = {}, std::optional<QString> trigger = std::nullopt)
{
    return Mode{UuidText::make(), name, QStringLiteral("Rewrite as ") + name, std::move(apps), {}, std::move(trigger)};
}

DesktopApplication installed(const QString& id, const QString& name)
{
    // Only id and name are filled; the picker in these tests matches on the name.
    DesktopApplication application;
    application.id = id;
    application.name = name;
    return application;
}

// The tester's request, as the application makes it; counts the runs whose reply came back. (A
// coroutine of its own: the page may be gone, with the function that started it, by then.)
QCoro::Task<std::optional<QString>> runTest(TasksAPI& api, QString text, QString instruction, int* ended)
{
    // Stays nullopt when editText throws or reports no success. The counter is raised after the
    // await either way, so waiting for testRunsEnded also works for a failed run; it points into
    // the fixture, which outlives the page.
    std::optional<QString> reply;
    try {
        const TasksAPI::TextEdit edit = co_await api.editText(std::move(text), std::move(instruction));
        if (edit.success)
            reply = edit.text;
    } catch (...) {
    }
    ++*ended;
    co_return reply;
}

class StylesPageTest : public ::testing::Test {
protected:
    // Members are built in declaration order: chat reads keychain and server.baseUrl(), and edits
    // reads chat, so those members are declared before them.
    StylesPageTest()
        : store(*env.database, env.defaults, env.time.clock())
        , keychain(env.defaults, std::make_unique<InMemorySecretStore>())
        , chat(env.defaults, OpenAIService::vaultKeySource(keychain), server.baseUrl())
        , edits(chat, env.defaults)
        , favicons([](QObject* parent) { return new QNetworkAccessManager(parent); },
                   FaviconService::Configuration{env.folder.filePath(QStringLiteral("favicons")), QStringLiteral("http"),
                                                 QUrl(QStringLiteral("http://127.0.0.1:9/favicons"))})
    {
        // Fourteen applications, ids tool0 to tool13, names padded to two digits with '0' (i = 3
        // gives "Toolbox 03"). Fourteen is more than the picker shows, which the picker test
        // relies on.
        for (int i = 0; i < 14; ++i)
            apps.installed.append(installed(QStringLiteral("tool%1").arg(i), QStringLiteral("Toolbox %1").arg(i, 2, 10, QLatin1Char('0'))));
    }

    // Builds the view model, the module switch and the page anew on each call; tests that open
    // twice reset page first. The switch's lookup counts a provider as having a key whenever
    // keychain.getAPIKey returns a value, an empty key included.
    ModesView& open(Appearance appearance = Appearance::light)
    {
        modes = std::make_unique<ModesViewModel>(store, [] { return QtFuture::makeReadyFuture(ModeContext{}); }, scheduler);
        moduleSwitch = std::make_unique<StylesModuleSwitch>(env.defaults, [this](const QStringList& ids) {
            QStringList withKey;
            for (const QString& id : ids) {
                if (keychain.getAPIKey(id))
                    withKey.append(id);
            }
            return QtFuture::makeReadyFuture(withKey);
        });
        // Tester runs go through runTest so the count of finished runs lives in the fixture, not
        // in the page.
        ModeDetailView::TestRequest run = [this](QString text, QString instruction) {
            return runTest(edits, std::move(text), std::move(instruction), &testRunsEnded);
        };
        const ModeDetailView::Services services{*modes, icons, favicons, search, scheduler, pasteboard, std::move(run)};
        // The sheet factory counts how often the page asks for the API key sheet and hands back a
        // plain dialog parented to the given widget.
        page = std::make_unique<ModesView>(services, *moduleSwitch, [this](QWidget* parent) {
            ++sheetsOpened;
            return new QDialog(parent);
        });
        KitAppearance::apply(page.get(), appearance);
        page->resize(1000, 860);
        page->show();
        // Lets the first load, selection and layout run before the test looks at the page.
        processEvents();
        return *page;
    }

    ModeDetailView& editor() { return *page->editor(); }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (LoftSidebarCard* row : page->rows())
            titles.append(row->text());
        return titles;
    }
    // Focus first so the key clicks reach the widget as a user's typing would; the events are
    // processed afterwards so stores and row updates have run.
    void type(QWidget* widget, const QString& text)
    {
        widget->setFocus();
        QTest::keyClicks(widget, text);
        processEvents();
    }
    // Types at the end of a field's text, as after a click behind it: a value shown from outside
    // has its caret at the start.
    void append(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        type(field, text);
    }
    std::optional<Mode> stored(const QUuid& id)
    {
        // Reads through a new ModeDatabase on the same database, so the result is what was
        // written, not state held by store or the view model.
        ModeDatabase reopened(*env.database, env.defaults, env.time.clock());
        const std::optional<ModeWithTimestamps> row = reopened.getMode(id);
        return row ? std::optional<Mode>(row->mode) : std::nullopt;
    }

    testsupport::StoreEnvironment env;
    ModeDatabase store;
    ManualScheduler scheduler;
    FakeChatServer server;
    KeychainManager keychain;
    OpenAIService chat;
    TasksAPI edits;
    FixedInstalledApplications apps;
    AppDetectionService detection{apps};
    AppIconService icons{apps};
    UnifiedSearchService search{detection, icons};
    FaviconService favicons;
    QtPasteboard pasteboard;
    std::unique_ptr<ModesViewModel> modes;
    std::unique_ptr<StylesModuleSwitch> moduleSwitch;
    std::unique_ptr<ModesView> page;
    // Counts calls of the sheet factory passed to ModesView.
    int sheetsOpened = 0;
    // Test runs whose reply came back; the editor takes it up as the run returns.
    int testRunsEnded = 0;
};

// The subtitle points to this desktop's tray icon, and says what to do on a desktop without one.
TEST_F(StylesPageTest, SubtitleNamesTheTrayIconAndWhatToDoWithoutOne)
{
    // The subtitle is chosen by tray availability alone; with a tray the text names the tray icon,
    // without one it tells the user to add a system tray.
    EXPECT_EQ(ModesView::subtitle(true),
              QStringLiteral("Auto-format speech with custom AI style prompts for specific apps, or override manually via the tray icon."));
    EXPECT_TRUE(ModesView::subtitle(false).contains(QStringLiteral("add a system tray")));
    ModesView& view = open();
    auto* header = view.findChild<LoftPageHeader*>();
    ASSERT_NE(header, nullptr);
    // The page itself asks the running desktop whether it has a tray, so this check holds on
    // either kind of desktop.
    EXPECT_EQ(header->subtitleLabel()->text(), ModesView::subtitle(QSystemTrayIcon::isSystemTrayAvailable()));
    for (const bool tray : {true, false})
        EXPECT_FALSE(ModesView::subtitle(tray).contains(QStringLiteral("menu bar"))) << tray;
}

TEST_F(StylesPageTest, RowsShowNameTriggerAndSymbolAndTheSelectionDrivesTheEditor)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("VOICE"), {}, QStringLiteral("say it")), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Voice Notes"), {}, QString()), 1));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("message")), 2));
    ModesView& view = open();
    // Rows keep the order of the saved positions 0, 1, 2.
    ASSERT_EQ(rowTitles(), (QStringList{"VOICE", "Voice Notes", "message"}));
    const QList<LoftSidebarCard*> rows = view.rows();
    EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("say it"));
    EXPECT_EQ(rows[1]->subtitle(), QStringLiteral("Style")) << "an empty trigger";
    EXPECT_EQ(rows[2]->subtitle(), QStringLiteral("Style"));
    // Per the expectations, "VOICE" gets the waveform symbol while "Voice Notes" gets the generic
    // one, so a name that only begins with a matching word does not count.
    EXPECT_EQ(rows[0]->symbol(), QStringLiteral("waveform"));
    EXPECT_EQ(rows[1]->symbol(), QStringLiteral("square.2.layers.3d.top.filled")) << "the whole name must match";
    EXPECT_EQ(rows[2]->symbol(), QStringLiteral("bubble.left"));
    EXPECT_EQ(ModesView::iconName(makeMode(QStringLiteral("Default"))), QStringLiteral("circle"));
    // On open the first row is selected and the editor is bound to it.
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_EQ(editor().nameField()->text(), QStringLiteral("VOICE"));

    // Selecting another row rebinds the editor, which then shows that style's name, prompt and
    // (absent) trigger.
    QTest::mouseClick(rows[2], Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(view.rows()[2]->isSelected());
    EXPECT_FALSE(view.rows()[0]->isSelected());
    EXPECT_EQ(editor().nameField()->text(), QStringLiteral("message"));
    EXPECT_EQ(editor().promptEditor()->text(), QStringLiteral("Rewrite as message"));
    EXPECT_TRUE(editor().triggerField()->text().isEmpty());
}

TEST_F(StylesPageTest, EditsAreStoredAtOnceOnTheirStyleAndSurviveARestart)
{
    const Mode first = makeMode(QStringLiteral("Email"));
    const Mode second = makeMode(QStringLiteral("Chat"));
    ASSERT_TRUE(store.saveMode(first, 0));
    ASSERT_TRUE(store.saveMode(second, 1));
    ModesView& view = open();
    QTest::mouseClick(view.rows()[1], Qt::LeftButton);
    processEvents();

    append(editor().nameField(), QStringLiteral(" 2"));
    EXPECT_EQ(stored(second.id)->name, QStringLiteral("Chat 2")) << "each keystroke is stored";
    EXPECT_EQ(view.rows()[1]->text(), QStringLiteral("Chat 2"));
    // The trigger is stored as typed, leading spaces included; the restored value below is still "
    // casual".
    append(editor().triggerField(), QStringLiteral("  casual"));
    EXPECT_EQ(view.rows()[1]->subtitle(), QStringLiteral("  casual"));
    editor().promptEditor()->selectAll();
    type(editor().promptEditor(), QStringLiteral("Keep it short"));
    // The search is typed in lower case and still finds "Toolbox 03"; waitUntil is needed because
    // the results arrive asynchronously.
    type(editor().applicationSearch()->field(), QStringLiteral("toolbox 03"));
    ASSERT_TRUE(waitUntil([&] { return editor().applicationSearch()->rows().size() == 1; }));
    QTest::mouseClick(editor().applicationSearch()->rows().first(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(editor().shownApps(), QStringList{"Toolbox 03"});

    // A restart: the table read again by a new store.
    env.reopenDatabase();
    const std::optional<Mode> restored = stored(second.id);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name, QStringLiteral("Chat 2"));
    EXPECT_EQ(restored->voiceTrigger, QStringLiteral("  casual"));
    EXPECT_EQ(restored->prompt, QStringLiteral("Keep it short"));
    EXPECT_EQ(restored->apps, QStringList{"Toolbox 03"});
    EXPECT_EQ(stored(first.id)->name, QStringLiteral("Email")) << "the other style is untouched";
    EXPECT_EQ(stored(first.id)->prompt, first.prompt);
}

TEST_F(StylesPageTest, ClearingTheTriggerRemovesItAndAnEditForADeletedStyleGoesNowhere)
{
    const Mode first = makeMode(QStringLiteral("Email"), {}, QStringLiteral("x"));
    const Mode second = makeMode(QStringLiteral("Chat"));
    ASSERT_TRUE(store.saveMode(first, 0));
    ASSERT_TRUE(store.saveMode(second, 1));
    open();
    editor().triggerField()->setFocus();
    QTest::keyClick(editor().triggerField(), Qt::Key_End);
    // Removing the last character of the trigger "x" leaves no trigger stored at all, not an empty
    // one.
    QTest::keyClick(editor().triggerField(), Qt::Key_Backspace);
    processEvents();
    EXPECT_FALSE(stored(first.id)->voiceTrigger);

    // The editor stays bound to the first style while it is deleted behind it (as by another
    // window): the next keystroke lands on no style, not on the one now in its place.
    ASSERT_TRUE(store.deleteMode(first.id));
    // loadModes gives the view model the list without the first style; bind(first.id) then ties
    // the editor to the deleted id on purpose.
    modes->loadModes();
    editor().bind(first.id);
    type(editor().nameField(), QStringLiteral("!"));
    // The keystroke changed no style: one style remains, under its old name, both in the view
    // model and in the table.
    EXPECT_EQ(modes->modes().size(), 1);
    EXPECT_EQ(modes->modes().first().name, QStringLiteral("Chat"));
    EXPECT_EQ(stored(second.id)->name, QStringLiteral("Chat"));
    EXPECT_FALSE(stored(first.id)) << "a deleted style is not written back";
}

TEST_F(StylesPageTest, CreateAndDeleteWithTheEmptyState)
{
    ModesView& view = open();
    EXPECT_FALSE(view.isEditorShown());
    // With no styles the empty state shows and no editor does.
    EXPECT_TRUE(view.emptyState()->isVisible());
    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    processEvents();
    // The create button adds a style named "Mode 1", selects it and shows the editor.
    ASSERT_EQ(rowTitles(), QStringList{"Mode 1"});
    EXPECT_TRUE(view.rows()[0]->isSelected());
    EXPECT_TRUE(view.isEditorShown());

    QTest::mouseClick(editor().deleteButton(), Qt::LeftButton);
    processEvents();
    ASSERT_TRUE(view.deleteAlert());
    EXPECT_EQ(rowTitles(), QStringList{"Mode 1"}) << "the button alone deletes nothing";
    // The alert's delete button is found by its object name; only this click removes the style.
    view.deleteAlert()->findChild<QPushButton*>(QStringLiteral("styles.deleteAlert.delete"))->click();
    processEvents();
    EXPECT_TRUE(rowTitles().isEmpty());
    EXPECT_TRUE(store.getAllModes().isEmpty());
    EXPECT_FALSE(view.isEditorShown());
    // After the deletion the view model no longer asks for the alert.
    EXPECT_FALSE(modes->showDeleteAlert());
}

TEST_F(StylesPageTest, SwitchingOnWithoutAVerifiedProviderOpensTheSheet)
{
    const QString key = QLatin1String(UserDefaultsKeys::stylesModuleEnabled);
    ModesView& view = open();
    EXPECT_FALSE(view.moduleToggle()->isChecked());
    QTest::mouseClick(view.moduleToggle(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(sheetsOpened, 1);
    // Switching on without a verified provider writes nothing: the key stays absent rather than
    // becoming false.
    EXPECT_FALSE(env.defaults.hasStoredValue(key));
    EXPECT_FALSE(view.moduleToggle()->isChecked());
    view.apiKeySheet()->reject();
    processEvents();

    // The vault entry for anthropic has an empty key, which the switch's lookup still counts
    // because getAPIKey returns a value.
    ASSERT_TRUE(keychain.saveVault({{QStringLiteral("anthropic"), QString()}})) << "an empty key counts";
    env.defaults.setBool(QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + QStringLiteral("anthropic"), true);
    QTest::mouseClick(view.moduleToggle(), Qt::LeftButton);
    processEvents();
    // Still one sheet: with a flag and a key the switch turns on directly and stores true.
    EXPECT_EQ(sheetsOpened, 1);
    EXPECT_TRUE(env.defaults.boolValue(key));
    EXPECT_TRUE(view.moduleToggle()->isChecked());
}

TEST_F(StylesPageTest, PickerShowsTwelveMatchesAndRefusesAnApplicationOfAnotherStyle)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Edited")), 0));
    // Two styles list "Toolbox 01"; the alert below names "Owner", not "Later".
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Owner"), {QStringLiteral("Toolbox 01")}), 1));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Later"), {QStringLiteral("Toolbox 01")}), 2));
    open();
    UnifiedSearchView* picker = editor().applicationSearch();
    // The query is in capitals and still matches all fourteen names.
    type(picker->field(), QStringLiteral("TOOLBOX"));
    ASSERT_TRUE(waitUntil([&] { return !search.isLoading(); }));
    EXPECT_EQ(search.searchResults().size(), 14);
    // Fourteen results, but the picker shows only maxRows of them, starting with "Toolbox 00".
    EXPECT_EQ(picker->rows().size(), UnifiedSearchView::maxRows);
    EXPECT_EQ(picker->rows().first()->text(), QStringLiteral("Toolbox 00"));
    EXPECT_TRUE(picker->dropDown()->isVisible());

    // Row 1 is "Toolbox 01", already used by another style. The pick is refused: the alert shows,
    // nothing is added, and the field is cleared and the drop-down closed.
    QTest::mouseClick(picker->rows().at(1), Qt::LeftButton);
    processEvents();
    ASSERT_TRUE(editor().duplicateAlert());
    EXPECT_EQ(editor().duplicateAlert()->text(), QStringLiteral("App Already in Use"));
    EXPECT_EQ(editor().duplicateAlert()->informativeText(),
              QStringLiteral("The app \"Toolbox 01\" is already configured in the \"Owner\" mode. Each app can only be used in one mode to avoid "
                             "conflicts."));
    EXPECT_TRUE(editor().shownApps().isEmpty());
    EXPECT_TRUE(picker->field()->text().isEmpty());
    EXPECT_FALSE(picker->dropDown()->isVisible());
    editor().duplicateAlert()->accept();
    processEvents();

    // Its own application again: nothing is added and nothing is said. Case tells names apart.
    editor().addApp(QStringLiteral("Toolbox 02"));
    editor().addApp(QStringLiteral("Toolbox 02"));
    // Differs from Owner's "Toolbox 01" only in case, so it counts as a different application and
    // is added without an alert.
    editor().addApp(QStringLiteral("toolbox 01"));
    processEvents();
    EXPECT_FALSE(editor().duplicateAlert());
    EXPECT_EQ(editor().shownApps(), (QStringList{"Toolbox 02", "toolbox 01"}));
    editor().removeApp(QStringLiteral("Toolbox 02"));
    editor().removeApp(QStringLiteral("toolbox 01"));
    processEvents();
    // Once no application is left, the area of entries is hidden.
    EXPECT_FALSE(editor().entriesArea()->isVisible()) << "no rows left";
}

TEST_F(StylesPageTest, TesterSendsTheTrimmedSampleAndShowsResultErrorsAndCopy)
{
    ASSERT_TRUE(keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-test")}}));
    Mode tested = makeMode(QStringLiteral("Formal"));
    // The prompt's spaces are kept; the request below carries "  be formal " unchanged inside the
    // instruction.
    tested.prompt = QStringLiteral("  be formal ");
    ASSERT_TRUE(store.saveMode(tested, 0));
    open();
    ModeDetailView& e = editor();
    e.testInput()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(e.runButton()->isEnabled()) << "white space only";
    // The sample "  \n\nhello there\n\n " reaches the server as "hello there": the white space
    // around it is trimmed.
    e.testInput()->setPlainText(QStringLiteral("  \n\nhello there\n\n "));
    ASSERT_TRUE(e.runButton()->isEnabled());

    // The reply carries quotes around the text; the output shows it without them.
    server.replyWith(QStringLiteral("\"Greetings.\""));
    QTest::mouseClick(e.runButton(), Qt::LeftButton);
    // Checked right after the click, before the reply: the testing bar replaces the run button
    // while the request is out.
    EXPECT_TRUE(e.testingBar()->isVisible());
    EXPECT_FALSE(e.runButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return e.resultArea()->isVisible(); }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().messageContent(1),
              QStringLiteral("Text: hello there\n\nInstruction: Process the input text according to this instruction:   be formal . IMPORTANT: "
                             "Only return the processed version of the input text. Do NOT engage in conversation or respond as a chatbot."));
    EXPECT_EQ(e.testOutput()->text(), QStringLiteral("Greetings."));

    // Copy Output: the clipboard holds the output alone, "Copied!" for 1.5 s after each press.
    QTest::mouseClick(e.copyButton(), Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("Greetings."));
    EXPECT_EQ(e.copyButton()->text(), QStringLiteral("Copied!"));
    EXPECT_EQ(e.copyButton()->symbol(), QStringLiteral("checkmark.circle.fill"));
    // Traced on the manual clock: the press at 0 schedules a reset at 1500; the press at 1000
    // would reset at 2500. At 1499 the label still says "Copied!", and at 1500 the first press's
    // reset restores "Copy Output".
    scheduler.advance(1000);
    QTest::mouseClick(e.copyButton(), Qt::LeftButton);
    scheduler.advance(499);
    EXPECT_EQ(e.copyButton()->text(), QStringLiteral("Copied!"));
    scheduler.advance(1);
    EXPECT_EQ(e.copyButton()->text(), QStringLiteral("Copy Output")) << "the first press's reset ends it";

    // An empty prompt: the line shows and the earlier result stays.
    e.promptEditor()->clear();
    processEvents();
    // No request is sent for an empty prompt (the server's count stays 1), and the earlier result
    // stays visible under the error.
    QTest::mouseClick(e.runButton(), Qt::LeftButton);
    EXPECT_EQ(e.testErrorLabel()->text(), QStringLiteral("Please add a custom prompt to this mode first."));
    EXPECT_TRUE(e.resultArea()->isVisible());
    EXPECT_EQ(server.requests().size(), 1);

    // A failure after a result: the result goes at once and does not come back.
    type(e.promptEditor(), QStringLiteral("x"));
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 500;
        response.body = R"({"error":{"message":"down"}})";
        return response;
    });
    QTest::mouseClick(e.runButton(), Qt::LeftButton);
    // The old result is hidden as soon as the run starts, before the failure comes back.
    EXPECT_FALSE(e.resultArea()->isVisible());
    EXPECT_TRUE(e.testOutput()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return e.runButton()->isVisible(); }));
    EXPECT_EQ(e.testErrorLabel()->text(), QStringLiteral("Failed to process test. Please try again."));
    EXPECT_FALSE(e.resultArea()->isVisible());
}

TEST_F(StylesPageTest, AReplyAfterThePageIsGoneIsDropped)
{
    ASSERT_TRUE(keychain.saveVault({{QStringLiteral("openai"), QStringLiteral("sk-test")}}));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Formal")), 0));
    open();
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("late"));
        // hold keeps the reply back until releaseHeld, so the page can be destroyed while the
        // request is still out.
        response.hold = true;
        return response;
    });
    type(editor().testInput(), QStringLiteral("hello"));
    QTest::mouseClick(editor().runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Destroys the page, and with it the editor that started the run, before the reply is let
    // through.
    page.reset();
    server.releaseHeld();
    // Under the address sanitizer a write into the destroyed editor would end the run here.
    ASSERT_TRUE(waitUntil([&] { return testRunsEnded == 1; }));
}

TEST_F(StylesPageTest, RendersInLightAndDark)
{
    Mode voice = makeMode(QStringLiteral("Voice"), {QStringLiteral("Toolbox 01")}, QStringLiteral("use voice"));
    voice.websites = {QStringLiteral("mail.example.org")};
    ASSERT_TRUE(store.saveMode(voice, 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Message")), 1));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Mode 1")), 2));
    open(Appearance::light);
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("styles-light.png")));
    // Each rendering gets a freshly built page; resetting first leaves no second page alive next
    // to the new one.
    page.reset();
    open(Appearance::dark);
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("styles-dark.png")));
    page.reset();
    // Removes the style with the website, then every other style, so the last rendering shows the
    // empty state.
    ASSERT_TRUE(store.deleteMode(voice.id));
    for (const Mode& mode : store.getAllModes())
        ASSERT_TRUE(store.deleteMode(mode.id));
    open(Appearance::dark);
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("styles-empty-dark.png")));
}

} // namespace
