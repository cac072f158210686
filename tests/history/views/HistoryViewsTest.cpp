/*
 * Drives the history page, the file-import page and the transcription list model through
 * GoogleTest and QTest. HistoryViewTest seeds three entries of different ages into the fixture's
 * store, then builds the view model and the page on top of the history manager. The page tests
 * then act through mouse clicks, key presses, accessibility actions and view-model calls.
 * TranscribeFileViewTest builds the import page with a sheet factory that counts how often it is
 * asked for an API-key sheet. TranscriptionListModelTest checks which model signals a refresh
 * emits, using a table of cases. Along the way, several tests save screenshots in the light and
 * dark appearance to an artefact folder.
 */
#include "ImportFixture.h"

#include "AwaitTask.h"
#include "history/DateRange.h"
#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/FilterChip.h"
#include "history/views/FullWidthTranscriptionCard.h"
#include "history/views/FullWidthTranscriptionListView.h"
#include "history/views/ProgressBar.h"
#include "ui/kit/GlassCapsuleButton.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftPillButton.h"
#include "history/SimpleAudioPlayerModel.h"
#include "history/views/DropZone.h"
#include "history/views/TidyUpDialogView.h"
#include "history/views/TranscribeFileView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "history/views/TranscriptionListModel.h"
#include "history/views/TranscriptionRowsView.h"
#include "platform/InMemoryAudioPlayer.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using historytest::ImportFixture;
using historytest::makeMedia;
using testsupport::waitUntil;

namespace {

// Builds a path inside the artefact folder that the build defines. The folder is created on every
// call, so a clean build folder works; mkpath also succeeds when the folder already exists.
QString artefactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    return QStringLiteral(QV_ARTEFACT_DIR "/") + name;
}

// Renders the widget in the light and the dark appearance.
void saveScreens(QWidget& widget, const QString& name)
{
    // A fixed size keeps the screenshots of each run comparable. Auto-fill makes grab() paint the
    // palette background instead of leaving it transparent.
    widget.resize(1020, 640);
    widget.setAutoFillBackground(true);
    // Events are processed after each appearance change so the restyled widget has repainted
    // before it is grabbed.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&widget, appearance);
        testsupport::processEvents();
        EXPECT_TRUE(widget.grab().save(artefactPath(name + (appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
    }
    // Light is restored so that checks made after a screenshot see the default appearance.
    KitAppearance::apply(&widget, Appearance::light);
}

// Fixture that seeds three history entries and shows the history page at the screenshot size. The
// member order matters: f is built before manager binds to its history, and vm is built before
// view, which takes it by reference.
class HistoryViewTest : public ::testing::Test {
protected:
    // The entries are added before the view model exists, so the model starts from an already
    // loaded list.
    HistoryViewTest()
        : manager(f.recognition.history)
    {
        // Only the first entry points at a file that exists. The tests below rely on that entry
        // alone offering play and save. The 3400 bytes just make the file non-empty.
        const QString audio = f.recordingsFolder() + QStringLiteral("/import-A-call.ogg");
        QDir().mkpath(f.recordingsFolder());
        QFile file(audio);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3400, 'o'));
        file.close();
        // The entries are 5 minutes, 2 days and 12 days old. "Today" therefore keeps only the
        // first, "Last 7 Days" keeps the first two, and "All Time" keeps all three. Rows are
        // listed newest first, so the dentist note is row 1.
        add(QStringLiteral("Quarterly budget review with the finance team. We agreed to move the launch by two weeks and keep the "
                           "marketing spend flat until the numbers for March are in."),
            5, audio);
        add(QStringLiteral("Remember to call the dentist."), 60 * 24 * 2, std::nullopt);
        add(QStringLiteral("Draft: thank-you note for the workshop speakers."), 60 * 24 * 12, std::nullopt);
        vm = std::make_unique<TranscriptionHistoryViewModel>(manager, f.recognition.env.time.clock());
        view = std::make_unique<TranscriptionHistoryView>(*vm, f.pasteboard, players);
        view->resize(1020, 640);
        view->show();
        // The list fills asynchronously after the view is shown, so the constructor waits for all
        // three rows.
        EXPECT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 3; }));
    }
    // Saves one entry straight into the store, then reloads the history and waits for the load to
    // finish. Each call therefore leaves the manager up to date. For example, 60 * 24 * 2 minutes
    // gives createdAt 172800 seconds before the fixture clock's now.
    void add(const QString& text, qint64 minutesAgo, std::optional<QString> audio)
    {
        LocalTranscription e;
        e.id = QUuid::createUuid();
        e.text = text;
        e.audioFileURL = audio;
        e.createdAt = f.recognition.env.time.now().addSecs(-60 * minutesAgo);
        e.updatedAt = e.createdAt;
        f.recognition.store.saveTranscription(e);
        const QFuture<void> loaded = f.recognition.history.loadTranscriptions();
        EXPECT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    }
    // Rectangle of a row in the list viewport's coordinates, which is the frame that the card's
    // controlRect and the mouse clicks use.
    QRect rowRect(int row) { return view->list().listView()->visualRect(view->list().model().index(row, 0)); }

    ImportFixture f;
    LocalTranscriptionManager& manager;
    InMemoryAudioPlayerFactory players;
    std::unique_ptr<TranscriptionHistoryViewModel> vm;
    std::unique_ptr<TranscriptionHistoryView> view;
};

TEST_F(HistoryViewTest, SearchRangeAndRowControlsWork)
{
    // The screenshot is taken first, while all three entries and the "All Time" range are shown.
    saveScreens(*view, QStringLiteral("history-page"));

    // Only the entry with a recording on disk has play and save.
    auto& card = view->list().card();
    // An empty control rectangle means the card draws no such control for that row.
    EXPECT_FALSE(card.controlRect(rowRect(0), 0, FullWidthTranscriptionCard::Control::playPause).isEmpty());
    EXPECT_TRUE(card.controlRect(rowRect(1), 1, FullWidthTranscriptionCard::Control::playPause).isEmpty());

    // Clicking the centre of row 1's copy control must put exactly that entry's text on the
    // pasteboard.
    QTest::mouseClick(view->list().listView()->viewport(), Qt::LeftButton, {},
                      card.controlRect(rowRect(1), 1, FullWidthTranscriptionCard::Control::copy).center());
    EXPECT_EQ(f.pasteboard.text().value_or(QString()), QStringLiteral("Remember to call the dentist."));
    QTest::mouseClick(view->list().listView()->viewport(), Qt::LeftButton, {},
                      card.controlRect(rowRect(0), 0, FullWidthTranscriptionCard::Control::playPause).center());
    // The id is kept because filtering and reloading move rows, while the player is looked up by
    // entry.
    const QUuid first = view->list().model().entry(0).id;
    ASSERT_TRUE(view->list().player(first));
    EXPECT_TRUE(view->list().player(first)->isPlaying());

    // The uppercase query still finds the lowercase "dentist", so the search is case-insensitive.
    // The manager takes the text as soon as it is typed, while the rows narrow later, hence the
    // wait.
    QTest::keyClicks(&view->searchField(), QStringLiteral("DENTIST"));
    EXPECT_EQ(manager.searchText(), QStringLiteral("DENTIST"));
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 1; }));
    // The clear button is found by its object name and must bring back every row and empty the
    // field.
    view->findChild<QToolButton*>(QStringLiteral("historyView.clearSearch"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 3; }));
    EXPECT_TRUE(view->searchField().text().isEmpty());

    // The menu checks the range in force, and only that one.
    const auto checkedRanges = [&] {
        QStringList checked;
        for (QAction* action : view->dateRangeMenu().menu()->actions()) {
            if (action->isChecked())
                checked.append(action->text());
        }
        return checked;
    };
    EXPECT_EQ(view->dateRangeMenu().title(), QStringLiteral("All Time"));
    EXPECT_FALSE(view->dateRangeMenu().isActive());
    EXPECT_EQ(checkedRanges(), QStringList{QStringLiteral("All Time")});
    // Picking the range narrows the list to the 5-minute and 2-day entries, and it turns the
    // menu's title and active look to the new range.
    view->dateRangeMenu().menu()->actions().at(3)->trigger(); // Last 7 Days
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 2; }));
    EXPECT_EQ(view->dateRangeMenu().title(), QStringLiteral("Last 7 Days"));
    EXPECT_TRUE(view->dateRangeMenu().isActive());
    EXPECT_EQ(checkedRanges(), QStringList{QStringLiteral("Last 7 Days")});

    // Leaving the page pauses the players; coming back starts at "All Time".
    view->hide();
    EXPECT_FALSE(view->list().player(first)->isPlaying());
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 3; }));
    EXPECT_EQ(vm->selectedDateRange(), DateRange::all);
    EXPECT_EQ(checkedRanges(), QStringList{QStringLiteral("All Time")});

    // The subtitle takes the header row's width: one line at this size.
    KitLabel* subtitle = view->findChild<LoftPageHeader*>()->subtitleLabel();
    // A width at least the text's advance means the text did not wrap. A height under two line
    // spacings confirms it took a single line.
    EXPECT_GE(subtitle->width(), subtitle->fontMetrics().horizontalAdvance(subtitle->text()));
    EXPECT_LT(subtitle->height(), 2 * subtitle->fontMetrics().lineSpacing());
}

TEST_F(HistoryViewTest, RowsAndTheirButtonsReachScreenReadersAndTheKeyboard)
{
    // The list view and its accessible tree are checked together: each row is a list item named by
    // its entry text, and each of its buttons is a child of that item.
    QAbstractItemView* rows = view->list().listView();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Transcriptions"));
    ASSERT_EQ(list->childCount(), 3);
    // Only the entry with a recording on disk has play and save.
    const QList<QStringList> buttons{{"Copy", "Play", "Save"}, {"Copy"}, {"Copy"}};
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* item = list->child(row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), view->list().model().entry(row).text);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), row);
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i) {
            QAccessibleInterface* button = item->child(i);
            EXPECT_EQ(button->role(), QAccessible::Button);
            EXPECT_EQ(button->parent(), item);
            EXPECT_EQ(item->indexOfChild(button), i);
            // button->rect() is in global coordinates. Mapping its centre back into the viewport
            // checks that the accessible buttons sit where the card paints them.
            EXPECT_TRUE(rows->viewport()->rect().contains(rows->viewport()->mapFromGlobal(button->rect().center())));
            names.append(button->text(QAccessible::Name));
        }
        EXPECT_EQ(names, buttons.at(row)) << row;
    }

    // Pressing a button through the screen reader does what a click does.
    list->child(1)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.pasteboard.text().value_or(QString()), QStringLiteral("Remember to call the dentist."));
    QAccessibleInterface* play = list->child(0)->child(1);
    // Pressing Play starts the player, and the same accessible button then reports itself as
    // Pause.
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    const QUuid first = view->list().model().entry(0).id;
    ASSERT_TRUE(view->list().player(first));
    EXPECT_TRUE(view->list().player(first)->isPlaying());
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("Pause"));

    // Tab from the search field reaches the list; the arrows move between its rows.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->searchField().setFocus();
    // Up to six Tabs are tried; the loop stops as soon as the list has focus, whatever the number
    // of widgets in between.
    for (int i = 0; i < 6 && !rows->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(rows->hasFocus());
    rows->setCurrentIndex(view->list().model().index(0, 0));
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->currentIndex().row(), 1);
    EXPECT_EQ(list->focusChild(), list->child(1));
    EXPECT_TRUE(list->child(1)->state().focused);

    // Right reaches the row's buttons, Left goes back to the row, Return presses the button.
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Right);
    QTest::keyClick(rows, Qt::Key_Right); // the row has no other button
    EXPECT_EQ(list->focusChild(), list->child(2)->child(0));
    EXPECT_TRUE(list->child(2)->child(0)->state().focused);
    // Return presses the focused button, so row 2's text ends up on the pasteboard.
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(f.pasteboard.text().value_or(QString()), view->list().model().entry(2).text);
    QTest::keyClick(rows, Qt::Key_Left);
    EXPECT_EQ(list->focusChild(), list->child(2));
    // Home returns to row 0. Three Rights step through Copy and Play to Save. Left goes back to
    // Play, now named Pause, and Space presses it, which stops the player.
    QTest::keyClick(rows, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(rows, Qt::Key_Right);
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name), QStringLiteral("Save"));
    QTest::keyClick(rows, Qt::Key_Left);
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_FALSE(view->list().player(first)->isPlaying());
}

TEST_F(HistoryViewTest, DeleteAllAsksFirstAndDeletesEveryEntry)
{
    // The confirmation is a message box held by the view. Cancelling it must leave all three
    // entries in the manager.
    view->deleteAllButton().click();
    QMessageBox* confirmation = view->deleteAllConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Are you sure you want to delete all transcriptions? This action cannot be undone."));
    for (QAbstractButton* button : confirmation->buttons()) {
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    }
    testsupport::processEvents();
    EXPECT_EQ(manager.transcriptions().size(), 3);

    // With "Today" only one row is shown, yet confirming must empty the manager. Delete-all is
    // expected to remove every entry, not just the visible ones.
    view->dateRangeMenu().menu()->actions().at(1)->trigger(); // Today
    view->deleteAllButton().click();
    ASSERT_TRUE(view->deleteAllConfirmation());
    view->deleteAllConfirmation()->findChild<QPushButton*>(QStringLiteral("historyView.confirmDeleteAll"))->click();
    // Deletion runs asynchronously, so the wait is longer: up to 20000 ms.
    ASSERT_TRUE(waitUntil([&] { return manager.transcriptions().isEmpty() && view->list().model().rowCount() == 0; }, 20000));
    saveScreens(*view, QStringLiteral("history-page-empty"));
    // Nothing to scroll: no scroll bar.
    EXPECT_FALSE(view->list().listView()->verticalScrollBar()->isVisible());
}

// Fixture that shows the import page for the fixture's view model. The page gets a sheet factory
// that counts calls and returns an empty dialog parented to the page. apiKeySheets is declared
// before view, so the counter is initialised before the page can call the factory.
class TranscribeFileViewTest : public ::testing::Test {
protected:
    TranscribeFileViewTest()
        : view(*f.viewModel, [this](QWidget* parent) -> QDialog* {
            ++apiKeySheets;
            auto* sheet = new QDialog(parent);
            sheet->setObjectName(QStringLiteral("apiKeyRequired"));
            return sheet;
        })
    {
        view.resize(1020, 640);
        view.show();
        testsupport::processEvents();
    }
    // Generates a two-second 440 Hz sine as an mp3 with the fixture's media tool, sets the text
    // that the scripted transcription will return, and hands the file to the view model. An ASSERT
    // failure here only leaves this helper; the calling test goes on.
    void import(const QString& text)
    {
        const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
        QDir().mkpath(QFileInfo(mp3).absolutePath());
        ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
        f.script->text = text;
        f.viewModel->handleChosenFile(mp3);
        ASSERT_TRUE(f.waitForImport());
    }

    ImportFixture f;
    int apiKeySheets = 0;
    TranscribeFileView view;
};

TEST_F(TranscribeFileViewTest, ControlsFollowTheImport)
{
    saveScreens(view, QStringLiteral("import-page"));
    // Before any import, every action on a result is disabled, translation is hidden and speaker
    // identification can be chosen.
    EXPECT_FALSE(view.copyButton().isEnabled());
    EXPECT_FALSE(view.formatButton().isEnabled());
    EXPECT_FALSE(view.createNoteButton().isEnabled());
    EXPECT_FALSE(view.resetButton().isEnabled());
    EXPECT_FALSE(view.translateOption().isVisibleTo(&view));
    EXPECT_TRUE(view.identifySpeakersOption().isEnabled());

    // Choosing the item whose data is "fr" must reach the view model as the source language.
    view.languagePicker().setCurrentIndex(view.languagePicker().findData(QStringLiteral("fr")));
    EXPECT_EQ(f.viewModel->selectedSourceLanguage(), QStringLiteral("fr"));

    import(QStringLiteral("Speaker 1: welcome everyone. Speaker 2: thanks, glad to be here."));
    EXPECT_EQ(view.transcript().toPlainText(), f.viewModel->transcribedText());
    EXPECT_TRUE(view.completionBar().isVisibleTo(&view));
    EXPECT_FALSE(view.progressPanel().isVisibleTo(&view));
    EXPECT_TRUE(view.copyButton().isEnabled() && view.formatButton().isEnabled() && view.createNoteButton().isEnabled());
    saveScreens(view, QStringLiteral("import-page-result"));

    view.copyButton().click();
    // The copy button confirms the copy by changing its own text.
    EXPECT_EQ(view.copyButton().text(), QStringLiteral("Copied!"));

    // Format with speaker labels opens the dialog; Return applies.
    view.formatButton().click();
    ASSERT_TRUE(waitUntil([&] { return view.tidyUpDialog() != nullptr; }));
    TidyUpDialogView* dialog = view.tidyUpDialog();
    ASSERT_TRUE(dialog->nameField(QStringLiteral("Speaker 2")));
    // Each typed key is passed on, so the view model holds "Ana" as soon as the typing ends.
    QTest::keyClicks(dialog->nameField(QStringLiteral("Speaker 2")), QStringLiteral("Ana"));
    EXPECT_EQ(f.viewModel->speakerName(QStringLiteral("Speaker 2")), QStringLiteral("Ana"));
    EXPECT_TRUE(dialog->grab().save(artefactPath(QStringLiteral("tidy-up-dialog-light.png"))));
    // The server's reply is set before Return, because Return starts the tidy-up request at once.
    f.server.replyWith(QStringLiteral("Welcome\n\nAna: thanks, glad to be here."));
    QTest::keyClick(dialog->nameField(QStringLiteral("Speaker 2")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.viewModel->isTidyingUp() && view.transcript().toPlainText().startsWith(QStringLiteral("Welcome")); }));
    // The first request's first message must contain the rename rule built from the speaker name.
    EXPECT_TRUE(f.server.requests().first().messageContent(0).contains(QStringLiteral("- Replace \"Speaker 2\" with \"Ana\"")));

    // A failed tidy-up shows its alert until OK.
    f.server.setHandler([](const FakeChatServer::Request&) { return FakeChatServer::Response{401, "application/json", R"({"error":{"message":"bad key"}})"}; });
    view.formatButton().click();
    ASSERT_TRUE(waitUntil([&] { return view.tidyUpFailedAlert() != nullptr; }));
    EXPECT_EQ(view.tidyUpFailedAlert()->text(), QStringLiteral("Format failed: API Error (401): bad key"));
    view.tidyUpFailedAlert()->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.viewModel->tidyUpError(); }));

    // Without a verified key the sheet is shown instead.
    f.openAIVerified = false;
    view.formatButton().click();
    ASSERT_TRUE(waitUntil([&] { return view.apiKeySheet() != nullptr; }));
    EXPECT_EQ(apiKeySheets, 1);
    view.apiKeySheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !f.viewModel->showAPIKeyModal(); }));

    // Reset empties the transcript and hides the completion bar again.
    view.resetButton().click();
    EXPECT_TRUE(view.transcript().toPlainText().isEmpty());
    EXPECT_FALSE(view.completionBar().isVisibleTo(&view));
}

TEST_F(TranscribeFileViewTest, AnErrorShowsInTheActionRowAndLeavingThePageStopsTheRun)
{
    // A dropped file that does not exist never starts a run. It shows the error in the action row,
    // with the full message in the tooltip.
    f.viewModel->handleDroppedItem(QUrl::fromLocalFile(f.mediaPath(QStringLiteral("missing.mp3"))));
    EXPECT_TRUE(view.errorLabel().isVisibleTo(&view));
    EXPECT_EQ(view.errorLabel().toolTip(), QStringLiteral("Can't find missing.mp3 — it may have moved or been deleted."));
    saveScreens(view, QStringLiteral("import-page-error"));

    // ffmpeg waits on a pipe whose writing end the test holds open.
    const QString fifo = f.mediaPath(QStringLiteral("stream.wav"));
    QDir().mkpath(QFileInfo(fifo).absolutePath());
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int writer = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // While the run is going, the progress panel shows, choosing another file is disabled and
    // reset is offered.
    f.viewModel->startTranscription(fifo);
    EXPECT_TRUE(view.progressPanel().isVisibleTo(&view));
    EXPECT_FALSE(view.dropZone().chooseFileButton().isEnabled());
    EXPECT_TRUE(view.resetButton().isEnabled());
    // Advancing the fixture's scheduler by 5000 moves the progress past half.
    f.scheduler.advance(5000);
    // The bar's fill follows the progress over its own short movement.
    testsupport::advanceAnimations(ProgressBar::moveMs);
    auto* bar = view.findChild<ProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->shownProgress(), f.viewModel->progress());
    EXPECT_GT(bar->shownProgress(), 0.5);
    saveScreens(view, QStringLiteral("import-page-running"));
    // Hiding the page must stop transcribing at once. The run itself may take up to 20000 ms to
    // wind down.
    view.hide();
    EXPECT_FALSE(f.viewModel->isTranscribing());
    EXPECT_TRUE(waitUntil([&] { return !f.viewModel->hasRunInFlight(); }, 20000));
    ::close(writer);
}

} // namespace

namespace {

// Entries named by a letter; an apostrophe after the letter gives the entry other text.
QList<LocalTranscription> entries(const QString& names)
{
    QList<LocalTranscription> list;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == QLatin1Char('\''))
            continue;
        LocalTranscription e;
        e.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(names.at(i).unicode(), 2, 16, QLatin1Char('0')));
        e.text = QString(names.at(i));
        if (i + 1 < names.size() && names.at(i + 1) == QLatin1Char('\''))
            e.text += QStringLiteral(" changed");
        list.append(e);
    }
    return list;
}

// Each case gives the counts of rowsRemoved, rowsInserted and dataChanged signals, or a reset,
// that a refresh must emit. For example, "abcde" to "xyace" removes b and d as two separate runs
// and inserts x and y as one run. "ab'xde" removes c, inserts x and edits b. An empty list on
// either side, or a reordering such as "baced", is expected as a single reset.
TEST(TranscriptionListModelTest, FollowsARefreshRowByRow)
{
    struct Case {
        const char* before;
        const char* after;
        int removals;
        int insertions;
        int changes;
        bool reset;
    };
    const QList<Case> cases{
        {"abcde", "abcde", 0, 0, 0, false},
        {"abcde", "xabcde", 0, 1, 0, false},
        {"abcde", "ace", 2, 0, 0, false},
        {"abcde", "ab'xde", 1, 1, 1, false},
        {"abcde", "xyace", 2, 1, 0, false},
        {"abcde", "", 0, 0, 0, true},
        {"", "abc", 0, 0, 0, true},
        {"abcde", "baced", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        TranscriptionListModel model;
        // The tester aborts the test on any inconsistency between the signals and the model's
        // rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setTranscriptions(entries(QString::fromLatin1(c.before)));
        // The counters are connected only after the starting list is set, so the initial fill is
        // not counted.
        int removals = 0;
        int insertions = 0;
        int changes = 0;
        int resets = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        const QList<LocalTranscription> after = entries(QString::fromLatin1(c.after));
        // The change is worked out from the model's own current entries and the new list, as it
        // would be before a refresh is applied.
        const HistoryListChange change = HistoryListChange::between(model.entries(), after);
        model.applyTranscriptions(after, change);
        const std::string name = std::string(c.before) + " -> " + c.after;
        EXPECT_EQ(model.entries(), after) << name;
        EXPECT_EQ(removals, c.removals) << name;
        EXPECT_EQ(insertions, c.insertions) << name;
        EXPECT_EQ(changes, c.changes) << name;
        EXPECT_EQ(resets, c.reset ? 1 : 0) << name;
        // A change worked out from another list, even an equal one, is worked out again.
        const QList<LocalTranscription> other = entries(QStringLiteral("qa"));
        // A change worked out between two other lists must not be trusted blindly: whatever it
        // says, the model must end up holding exactly the new list.
        model.applyTranscriptions(other, HistoryListChange::between(entries(QString::fromLatin1(c.after)), other));
        EXPECT_EQ(model.entries(), other) << name;
    }
}

TEST_F(HistoryViewTest, TheRowsFollowASearchAndANewEntryWithoutLosingTheirPlace)
{
    // The 60 extra entries are 100 to 159 minutes old. This is enough to need a scroll bar, and
    // since newest comes first, Entry 0 comes first among them.
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("Entry %1 with a few words about the budget").arg(i), 100 + i, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 63; }));
    auto* rows = view->list().listView();
    // Every row is measured in the end; no two rows overlap and each sits below the one before.
    ASSERT_TRUE(waitUntil([&] { return view->list().rows().isFullyMeasured(); }));
    EXPECT_TRUE(rows->verticalScrollBar()->isVisible());
    // The list is scrolled to the middle, and the row at the top of the viewport, with its y
    // position, is recorded.
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum() / 2);
    const QModelIndex top = rows->indexAt(QPoint(10, 5));
    ASSERT_TRUE(top.isValid());
    const QUuid topId = view->list().model().entry(top.row()).id;
    const int topY = rows->visualRect(top).top();
    // Each row must start one pixel below the previous row's bottom: no gap and no overlap.
    for (int row = 1; row < view->list().model().rowCount(); ++row)
        EXPECT_EQ(rows->visualRect(view->list().model().index(row, 0)).top(), rows->visualRect(view->list().model().index(row - 1, 0)).bottom() + 1);

    // An older entry arriving below keeps the first row on screen where it was.
    add(QStringLiteral("A much older entry"), 60 * 24 * 300, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 64; }));
    EXPECT_EQ(view->list().model().entry(rows->indexAt(QPoint(10, 5)).row()).id, topId);
    EXPECT_EQ(rows->visualRect(view->list().model().index(view->list().model().rowOf(topId), 0)).top(), topY);

    // A search keeps exactly the matching rows, in order; clearing it brings every row back.
    vm->setSearchText(QStringLiteral("Entry 1"));
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 11; }));
    QStringList texts;
    for (const LocalTranscription& e : view->list().model().entries())
        texts.append(e.text.section(QLatin1Char(' '), 0, 1));
    EXPECT_EQ(texts, (QStringList{"Entry 1", "Entry 10", "Entry 11", "Entry 12", "Entry 13", "Entry 14", "Entry 15", "Entry 16", "Entry 17",
                                  "Entry 18", "Entry 19"}));
    vm->setSearchText(QString());
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 64; }));
    // After clearing the search, the list model must hold exactly the view model's visible
    // entries, in the same order.
    EXPECT_EQ(view->list().model().entries(), vm->visibleTranscriptions());
}

TEST_F(HistoryViewTest, AnEntryWhoseTextChangedWhileHiddenIsMeasuredAgainWhenItComesBack)
{
    // A 30-minute-old short note is added; its row is found by text and its height at one line is
    // recorded.
    add(QStringLiteral("Short note."), 30, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return view->list().rows().isFullyMeasured(); }));
    int shortRow = 0;
    while (view->list().model().entry(shortRow).text != QStringLiteral("Short note."))
        ++shortRow;
    LocalTranscription note = view->list().model().entry(shortRow);
    const int shortHeight = rowRect(shortRow).height();

    // Hidden by a search, the note gets a text of many lines; the search is then cleared.
    vm->setSearchText(QStringLiteral("budget"));
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 1; }));
    note.text = QStringLiteral("A long note that wraps. ").repeated(60);
    const QFuture<void> saved = manager.saveTranscription(note);
    // The save is done only when its future has finished and the manager has stopped reloading.
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished() && !manager.isLoading(); }));
    vm->setSearchText(QString());
    ASSERT_TRUE(waitUntil([&] { return view->list().model().rowCount() == 4 && view->list().rows().isFullyMeasured(); }));

    const int row = view->list().model().rowOf(note.id);
    ASSERT_EQ(view->list().model().entry(row).text, note.text);
    // The size hint needs the viewport width in the option to wrap the text. A height of 0 leaves
    // the card to compute the height.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, view->list().listView()->viewport()->width(), 0);
    const int measured = view->list().card().sizeHint(option, view->list().model().index(row, 0)).height();
    EXPECT_GT(measured, shortHeight);
    // The laid-out row must have the new measured height, not the height cached while the note was
    // short.
    EXPECT_EQ(rowRect(row).height(), measured);
    // The rows still follow one another without a gap.
    for (int r = 1; r < view->list().model().rowCount(); ++r)
        EXPECT_EQ(rowRect(r).top(), rowRect(r - 1).bottom() + 1);
}

} // namespace
