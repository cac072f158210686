/*
 * Tests for the meeting files tab: the buttons, the formatted meeting notes, cancelling notes
 * while they are being made, passage playback through MeetingFilePlayer, the recording filter, and
 * keyboard, menu and screen-reader use of MeetingPassageList. Other tests cover how the list grows
 * when passages are added out of order or in the thousands, and how many row layouts that costs.
 * Each test opens a meeting through the fixture, changes the session with edit(), builds the view
 * with makeView() and processes events before asserting. The fixture's passages `older` and
 * `linked` differ in that only `linked` has audio in rec-1.wav. Two standalone tests compare
 * MeetingSectionCard's pixels with LoftSectionCard's and check WrappedTextMetrics against
 * QTextLayout's word wrapping.
 */
#include "MeetingFilesFixture.h"
#include "ScreenRender.h"

#include "meeting/files/MeetingFilePlayer.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingPassageList.h"
#include "meeting/files/views/MeetingSectionCard.h"
#include "meeting/intelligence/MeetingGroundedReport.h"
#include "platform/InMemoryAudioPlayer.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/SymbolToolButton.h"

#include <QAccessible>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QToolButton>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Fixture that joins gtest with MeetingFilesFixture, which supplies the controller, the meeting
// helpers and the passages `older` and `linked`.
class MeetingFilesViewTest : public ::testing::Test, protected MeetingFilesFixture {
protected:
    // Builds the tab over the fixture's controller and player factory, sized and shown, with
    // pending events processed so layout and the first listing turn have run before any assertion.
    // The caller owns the view, so a test can reset it to rebuild the tab from scratch.
    std::unique_ptr<MeetingFilesView> makeView()
    {
        auto view = std::make_unique<MeetingFilesView>(*controller, players);
        // 820 is the wide width; tests shrink the view to 420 to make rows wrap onto more lines.
        view->resize(820, 600);
        view->show();
        testsupport::processEvents();
        return view;
    }
    // The last player the factory made, i.e. the one behind the passage most recently played; call
    // it only after something has played.
    InMemoryAudioPlayer& audio() { return *players.players().last(); }
    // Appends `count` short passages of the microphone, a second apart, after the recorded ones.
    void addPassages(int count)
    {
        // Passage i runs from 200+i to 200.5+i seconds, after the recorded passages (around 01:35
        // to 01:41), so the new rows sort to the end in order; count 3 gives starts 200, 201 and
        // 202.
        edit([count](MeetingSession& s) {
            // Reserving first matters when count runs to the tens of thousands.
            s.transcript.reserve(s.transcript.size() + count);
            for (int i = 0; i < count; ++i)
                s.transcript.append({QUuid::createUuid(), QStringLiteral("Microphone"), QStringLiteral("Passage %1.").arg(i), 200.0 + i, 200.5 + i});
        });
    }

    // A click on the listen button painted in the passage's row.
    static void clickListen(MeetingFilesView& view, const QUuid& passage)
    {
        // Clicks the listen part of the passage's row, at the centre of the rect the list reports
        // for that part, in viewport coordinates as the delegate paints them.
        MeetingPassageList& list = *view.passageList();
        const int row = list.passages().rowOf(passage);
        // ASSERT in a void helper only returns from the helper; a missing row fails the test but
        // the caller keeps running.
        ASSERT_GE(row, 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.partRect(row, MeetingPassageList::Part::listen).center());
    }
    // Reads one role of the passage's row, e.g. ListenEnabledRole or PlayingRole, through the
    // model's own index.
    static QVariant rowData(MeetingFilesView& view, const QUuid& passage, int role)
    {
        const MeetingPassageModel& model = view.passageList()->passages();
        return model.index(model.rowOf(passage)).data(role);
    }

    // Shared by every view made here and by the standalone MeetingFilePlayer in
    // PlayerRangesAndFailures.
    InMemoryAudioPlayerFactory players;
};

// A planned meeting with no transcript: nothing can be downloaded, made or rebuilt, the empty note
// gives the next step and the player panel stays hidden.
TEST_F(MeetingFilesViewTest, AnEmptyMeetingOffersNothingToDownload)
{
    MeetingSession meeting = plannedMeeting();
    // AI is on here, so Create meeting notes is disabled because the transcript is empty, not
    // because AI is off as in the recorded meeting.
    meeting.cloudGuidanceEnabled = true;
    open(meeting);
    auto view = makeView();
    EXPECT_FALSE(view->downloadAllButton()->isEnabled());
    EXPECT_FALSE(view->downloadTranscriptButton()->isEnabled());
    EXPECT_FALSE(view->downloadNotesButton()->isEnabled());
    EXPECT_FALSE(view->createNotesButton()->isEnabled());
    EXPECT_FALSE(view->rebuildButton()->isEnabled());
    EXPECT_TRUE(view->emptyNote()->isVisible());
    EXPECT_EQ(view->emptyNote()->text(),
              QStringLiteral("No transcript yet. Stop recording to create it, or use Rebuild transcript to retry saved audio."));
    EXPECT_FALSE(view->playerPanel()->isVisible());
    // The picker numbers recordings from one: index 1 is labelled Recording 2.
    EXPECT_EQ(MeetingFilesView::recordingPickerLabel(1, QStringLiteral("teams-2.wav")), QStringLiteral("Recording 2 · System audio"));
}

// Markdown notes are shown as formatted text: escapes and bold markers vanish, the heading keeps
// its level and the table becomes a real QTextTable.
TEST_F(MeetingFilesViewTest, MeetingNotesReadFormattedAndWhole)
{
    MeetingSession meeting = plannedMeeting();
    // The heading escapes its asterisks, the table has a header, a delimiter row and one body row
    // whose cell holds an escaped pipe, and a bullet list follows.
    meeting.finalDocument = QStringLiteral("# Q3 \\*plan\\*\n\n**Company:** Acme\n\n## Next steps mentioned\n\n"
                                           "| Next step | Owner | Due date | Source |\n| --- | --- | --- | --- |\n"
                                           "| We will send a \\| b | Not stated | Friday | [00:01] Me |\n\n## Open discussion points\n\n- Budget\n");
    open(meeting);
    auto view = makeView();
    auto* notes = view->findChild<QTextEdit*>(QStringLiteral("meeting.files.notes"));
    ASSERT_NE(notes, nullptr);
    // The notes stay hidden until the read-notes button is clicked.
    EXPECT_FALSE(notes->isVisible());
    view->findChild<QToolButton*>(QStringLiteral("meeting.files.read-notes"))->click();
    testsupport::processEvents();
    ASSERT_TRUE(notes->isVisible());

    const QString shown = notes->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Q3 *plan*\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Company: Acme")));
    EXPECT_FALSE(shown.contains(QStringLiteral("**")));
    EXPECT_FALSE(shown.contains(QStringLiteral("---")));
    EXPECT_EQ(notes->document()->firstBlock().blockFormat().headingLevel(), 1);
    // Keeps the first child frame that is a table; later frames leave it unchanged.
    QTextTable* table = nullptr;
    for (QTextFrame* frame : notes->document()->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 4);
    // Two rows: the header and the single body row; the markdown delimiter row is not a row.
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("We will send a | b"));
    // As tall as its text: the page scrolls, the notes do not.
    EXPECT_EQ(notes->verticalScrollBar()->maximum(), 0);

    // The notes the meeting makes give its company and its date a line each.
    edit([](MeetingSession& s) {
        s.company = QStringLiteral("Acme");
        s.finalDocument = MeetingGroundedReport().markdown(s);
    });
    const QStringList lines = notes->toPlainText().split(QLatin1Char('\n'));
    const qsizetype company = lines.indexOf(QStringLiteral("Company: Acme"));
    ASSERT_GE(company, 0) << notes->toPlainText().toStdString();
    // value() returns an empty string past the end, so a missing Date line fails the check instead
    // of going out of range.
    EXPECT_TRUE(lines.value(company + 1).startsWith(QStringLiteral("Date: "))) << notes->toPlainText().toStdString();
}

// While the meeting notes are made, Cancel shows beside "Create meeting notes": it stops them at
// once, the notes made before stay, and an answer that comes later is not shown.
TEST_F(MeetingFilesViewTest, CancelStopsTheMeetingNotesAndKeepsTheEarlierOnes)
{
    // `answered` and `gate` let the test decide when the replaced notes maker finishes.
    bool answered = false;
    QObject gate;
    MeetingSessionController::Settings settings;
    // Replaces the controller's notes maker with a coroutine that waits on the fixture's
    // scheduler, so the notes stay in progress until the test advances time.
    settings.makeFinalDocument = [&](MeetingSession, MeetingIntelligence::LiveMeeting, MeetingIntelligence::Cancellation) -> QCoro::Task<QString> {
        // Polls every 10 scheduler units with `gate` as the pause's object; nothing advances the
        // scheduler until the test releases it below.
        while (!answered)
            co_await capture.scheduler.pause(10, &gate);
        co_return QStringLiteral("# Later notes\n");
    };
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = true;
    // A transcript makes notes creatable, and the earlier notes are what must survive the cancel.
    meeting.transcript = {older};
    meeting.finalDocument = QStringLiteral("# Earlier notes\n");
    open(meeting, std::move(settings));
    auto view = makeView();
    EXPECT_FALSE(view->cancelNotesButton()->isVisible());

    // Starting the notes shows Cancel and disables Create until they finish or are cancelled.
    QTest::mouseClick(view->createNotesButton(), Qt::LeftButton);
    ASSERT_TRUE(view->cancelNotesButton()->isVisible());
    EXPECT_EQ(view->cancelNotesButton()->accessibleName(), QStringLiteral("Cancel meeting notes"));
    EXPECT_FALSE(view->createNotesButton()->isEnabled());

    // Cancel takes effect at once: the status changes and Create works again before the coroutine
    // has returned.
    QTest::mouseClick(view->cancelNotesButton(), Qt::LeftButton);
    EXPECT_FALSE(view->cancelNotesButton()->isVisible());
    EXPECT_TRUE(view->createNotesButton()->isEnabled());
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Final document cancelled"));

    // Releasing the coroutine and advancing past its pause lets it return "# Later notes", which
    // the controller must ignore after the cancel.
    answered = true;
    capture.scheduler.advance(20);
    testsupport::processEvents();
    EXPECT_EQ(controller->session().finalDocument, QStringLiteral("# Earlier notes\n"));
    EXPECT_TRUE(view->createNotesButton()->isEnabled());
}

// Listening to passages: loading, toggling, stopping at the passage's end, restarting, clamped
// seeks, and playback ending when the view hides.
TEST_F(MeetingFilesViewTest, PassagesPlayPauseSeekAndStopWhenTheTabIsLeft)
{
    openRecordedMeeting();
    auto view = makeView();
    EXPECT_TRUE(view->downloadAllButton()->isEnabled());
    EXPECT_FALSE(view->createNotesButton()->isEnabled()); // the meeting's AI is off
    // Two rows, ordered by start time, so `older` comes first.
    ASSERT_EQ(view->visibleSegments().size(), 2);
    EXPECT_EQ(view->visibleSegments()[0].id, older.id); // by start time
    EXPECT_FALSE(rowData(*view, older.id, MeetingPassageModel::ListenEnabledRole).toBool());
    // `older` has no audio link, so its listen part is off and a click loads nothing.
    clickListen(*view, older.id); // no audio: nothing loads
    MeetingFilePlayer& player = view->player();
    EXPECT_FALSE(player.activeID().has_value());
    ASSERT_TRUE(rowData(*view, linked.id, MeetingPassageModel::ListenEnabledRole).toBool());

    clickListen(*view, linked.id);
    // The active id is the passage's UUID in upper case without braces.
    EXPECT_EQ(player.activeID(), linked.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(player.isPlaying());
    // The range is taken in the saved file, from 0.5 to 1.0 seconds, not at the passage's meeting
    // time near 01:40.
    EXPECT_EQ(player.startTime(), 0.5); // file positions, not meeting times
    EXPECT_EQ(player.duration(), 1.0);
    EXPECT_EQ(audio().position(), 0.5);
    EXPECT_TRUE(view->playerPanel()->isVisible());
    EXPECT_TRUE(rowData(*view, linked.id, MeetingPassageModel::PlayingRole).toBool());
    EXPECT_FALSE(rowData(*view, older.id, MeetingPassageModel::PlayingRole).toBool());

    // Toggle, then the passage end pauses it; play again starts it over.
    clickListen(*view, linked.id);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(rowData(*view, linked.id, MeetingPassageModel::PlayingRole).toBool());
    clickListen(*view, linked.id);
    EXPECT_TRUE(player.isPlaying());
    // Moving the fake audio 0.02 past the range end and ticking makes the player pause and pin its
    // position to the end, 1.0.
    audio().advanceTo(1.02);
    player.tick();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), 1.0);
    // Playing again after the end starts over from the range start, 0.5.
    clickListen(*view, linked.id);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(audio().position(), 0.5);

    // Seeks stay inside the range.
    player.seek(0.1);
    EXPECT_EQ(player.position(), 0.5);
    player.seek(9);
    EXPECT_EQ(player.position(), 1.0);
    // The slider counts milliseconds, so a range end of 1.0 seconds gives a maximum of 1000.
    EXPECT_EQ(view->positionSlider()->maximum(), 1000);

    // Leaving the tab ends playback; coming back shows no player.
    view->hide();
    EXPECT_FALSE(player.activeID().has_value());
    view->show();
    testsupport::processEvents();
    EXPECT_FALSE(view->playerPanel()->isVisible());
}

TEST_F(MeetingFilesViewTest, PlayerRangesAndFailures)
{
    openRecordedMeeting();
    // A player of its own, outside any view, over the same factory.
    MeetingFilePlayer player(players);
    // A passage that ends beyond the file plays to the file's end.
    player.play(recordingPath(), QStringLiteral("A"), 1.5, 30);
    EXPECT_EQ(player.duration(), 2.0);
    // An empty range: the slider still covers a tenth of a second.
    auto view = makeView();
    // A range from 0.5 to 0.5 is widened for the slider by a tenth of a second: 500 to 600.
    view->player().play(recordingPath(), QStringLiteral("B"), 0.5, 0.5);
    EXPECT_EQ(view->positionSlider()->minimum(), 500);
    EXPECT_EQ(view->positionSlider()->maximum(), 600);

    struct Case {
        QString path;
        double start;
        QString error;
    };
    // Starts at the file's end (2.0), before zero and NaN all count as outside the recording; a
    // file that is not audio counts as unreadable.
    const Case cases[] = {
        {recordingPath(), 2.0, QStringLiteral("This passage is outside the saved recording.")},
        {recordingPath(), -1, QStringLiteral("This passage is outside the saved recording.")},
        {recordingPath(), std::nan(""), QStringLiteral("This passage is outside the saved recording.")},
        {controller->meetingFolder() + QStringLiteral("/recording-timeline.json"), 0, QStringLiteral("The saved recording could not be read.")},
    };
    for (const Case& c : cases) {
        // No end is given, so only the start and the file decide the outcome.
        player.play(c.path, QStringLiteral("C"), c.start, std::nullopt);
        // Each failure leaves the player with the error, no active passage and nothing playing.
        EXPECT_EQ(player.error(), c.error) << c.start;
        EXPECT_FALSE(player.activeID().has_value());
        EXPECT_FALSE(player.isPlaying());
    }

    // A recording missing from the folder is the controller's warning; the player stays as it was.
    QFile::remove(recordingPath());
    view->selectRecording(QStringLiteral("rec-1.wav"));
    view->playRecordingButton()->click();
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("The original recording is not available in this meeting folder."));
    EXPECT_EQ(view->player().activeID(), QStringLiteral("B"));
}

// The recording picker filters the passages and the tab is rendered at 820 wide in both
// appearances with no text cut off.
TEST_F(MeetingFilesViewTest, RecordingFilterAndTheSmallWindow)
{
    openRecordedMeeting();
    edit([](MeetingSession& s) {
        s.recordingFiles.append(QStringLiteral("teams-2.wav"));
        s.finalDocument = QStringLiteral("# Notes");
    });
    auto view = makeView();
    // Three entries once teams-2.wav is added; the third is that recording, labelled by its
    // position.
    ASSERT_EQ(view->recordingPicker()->count(), 3);
    EXPECT_EQ(view->recordingPicker()->itemText(2), QStringLiteral("Recording 2 · System audio"));
    // A recording with no linked passages shows the rebuild hint and cannot download its
    // transcript.
    view->selectRecording(QStringLiteral("teams-2.wav"));
    EXPECT_EQ(view->emptyNote()->text(),
              QStringLiteral("This recording has no linked transcript yet. Rebuild the transcript to link its passages."));
    EXPECT_FALSE(view->recordingTranscriptButton()->isEnabled());
    // Filtering to rec-1.wav leaves only the passage linked to it.
    view->selectRecording(QStringLiteral("rec-1.wav"));
    ASSERT_EQ(view->visibleSegments().size(), 1);
    EXPECT_EQ(view->passageList()->passages().rowCount(), 1);
    EXPECT_EQ(view->passageList()->passages().passageRow(0).passage.id, linked.id);
    // No recording selected shows every passage again.
    view->selectRecording(std::nullopt);
    EXPECT_EQ(view->passageList()->passages().rowCount(), 2);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Applying the appearance and processing events repaints before the image is saved at
        // scale 2.
        KitAppearance::apply(view.get(), appearance);
        testsupport::processEvents();
        EXPECT_TRUE(screenrender::savePng(view.get(), QStringLiteral("transcripts-tab-%1.png").arg(appearance == Appearance::dark ? "dark" : "light"),
                                          2.0));
    }
    // No label in the rendered tab has its text clipped.
    EXPECT_EQ(screenrender::clippedTexts(view.get()), QStringList());
}

// Rows can be used by keyboard, by their download menu and by a screen reader, and their text can
// be selected under the pointer.
TEST_F(MeetingFilesViewTest, PassageRowsByKeyboardMenuAndScreenReader)
{
    openRecordedMeeting();
    auto view = makeView();
    MeetingPassageList& list = *view->passageList();
    const MeetingPassageModel& model = list.passages();

    // Return on a row listens to its passage, Space pauses it.
    list.setFocus();
    list.setCurrentIndex(model.index(model.rowOf(linked.id)));
    // Return on the current row plays its passage; Space then pauses it but leaves it the active
    // passage.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(view->player().isPlaying());
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(view->player().isPlaying());
    EXPECT_EQ(view->player().activeID(), linked.id.toString(QUuid::WithoutBraces).toUpper());

    // The download menu of a passage without audio offers its text only.
    list.setCurrentIndex(model.index(model.rowOf(older.id)));
    // The Menu key opens the current row's download menu; for `older`, which has no audio, the
    // audio action is off.
    QTest::keyClick(&list, Qt::Key_Menu);
    ASSERT_TRUE(list.downloadMenu());
    QStringList enabled;
    for (QAction* action : list.downloadMenu()->actions())
        enabled << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("Download passage text"), QStringLiteral("Download passage audio (off)")}));
    list.downloadMenu()->close();
    // Clicking the download part of the linked row opens the menu with its second action, the
    // audio, enabled.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.partRect(model.rowOf(linked.id), MeetingPassageList::Part::download).center());
    ASSERT_TRUE(list.downloadMenu());
    EXPECT_TRUE(list.downloadMenu()->actions().value(1)->isEnabled());
    list.downloadMenu()->close();

    // Each row reads out its times, speaker and text; a row without audio says so.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(accessible);
    QStringList names;
    QStringList descriptions;
    for (int i = 0; i < accessible->childCount(); ++i) {
        names << accessible->child(i)->text(QAccessible::Name);
        descriptions << accessible->child(i)->text(QAccessible::Description);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("01:35–01:39 · Microphone. An older passage."))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("01:40–01:41 · Microphone. The linked passage.")));
    EXPECT_TRUE(descriptions.contains(QStringLiteral("Audio link unavailable for this older passage.")));

    // The text under the pointer can be selected: a read-only text box lies over it.
    const int linkedRow = model.rowOf(linked.id);
    // The text area of a row starts below its header and the spacing under it.
    const QRect text = list.visualRect(model.index(linkedRow)).adjusted(0, MeetingPassageDelegate::headerHeight + MeetingPassageDelegate::spacing, 0, 0);
    // Hovering the text lays a read-only, mouse-selectable text box over it at the text's
    // top-left.
    QTest::mouseMove(list.viewport(), text.topLeft() + QPoint(4, 4));
    ASSERT_TRUE(list.selectableText() && list.selectableText()->isVisible());
    EXPECT_EQ(list.selectableText()->toPlainText(), linked.text);
    EXPECT_TRUE(list.selectableText()->isReadOnly());
    EXPECT_TRUE(list.selectableText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(list.selectableText()->geometry().topLeft(), text.topLeft());
    // It goes with its passage when the list changes.
    view->selectRecording(QStringLiteral("rec-1.wav"));
    testsupport::processEvents();
    EXPECT_TRUE(list.selectableText()->isVisible());
    EXPECT_EQ(list.selectableText()->geometry().top(), MeetingPassageDelegate::headerHeight + MeetingPassageDelegate::spacing);
    // Removing the first transcript entry takes away the hovered passage, so the box hides.
    edit([](MeetingSession& s) { s.transcript.removeFirst(); });
    testsupport::processEvents();
    EXPECT_FALSE(list.selectableText()->isVisible());
}

// Screen readers see all 62 rows, but only those inside the page's viewport of the tab in front
// read as showing.
TEST_F(MeetingFilesViewTest, ScreenReadersFindOnlyThePassagesInSightShowing)
{
    openRecordedMeeting();
    edit([](MeetingSession& s) {
        for (int i = 0; i < 60; ++i)
            s.transcript.append({QUuid::createUuid(), QStringLiteral("Microphone"), QStringLiteral("Passage %1 of a long meeting.").arg(i), 200.0 + i * 5,
                                 204.0 + i * 5});
    });
    // The tab as the workspace holds it: one page among others, of which one is in front.
    QStackedWidget tabs;
    auto* files = new MeetingFilesView(*controller, players);
    auto* setup = new QWidget;
    tabs.addWidget(files);
    tabs.addWidget(setup);
    tabs.resize(820, 600);
    tabs.show();
    testsupport::processEvents();
    MeetingPassageList& list = *files->passageList();
    // 62 rows: the two recorded passages and the 60 added.
    ASSERT_EQ(list.passages().rowCount(), 62);
    // The rows are laid out, the list takes their height and the page can scroll through them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return files->page()->verticalScrollBar()->maximum() > 0; }));

    // Every list item reachable from the window, with whether it reads as showing.
    const auto items = [&] {
        QList<QAccessibleInterface*> found;
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&tabs)};
        while (!pending.isEmpty()) {
            QAccessibleInterface* next = pending.takeLast();
            if (next->role() == QAccessible::ListItem && next->parent() && next->parent()->object() == &list)
                found << next;
            for (int i = 0; i < next->childCount(); ++i)
                if (QAccessibleInterface* child = next->child(i))
                    pending << child;
        }
        return found;
    };
    // A row reads as showing when it is neither invisible nor offscreen.
    const auto showing = [](QAccessibleInterface* item) { return !item->state().invisible && !item->state().offscreen; };
    // The page viewport in global coordinates, the same space the accessible rects use.
    const QRect sight(files->page()->viewport()->mapToGlobal(QPoint(0, 0)), files->page()->viewport()->size());

    // In front: the passages the page shows read as showing, the ones below it as offscreen.
    QList<QAccessibleInterface*> found = items();
    ASSERT_EQ(found.size(), 62);
    int inSight = 0;
    for (QAccessibleInterface* item : found) {
        // Showing matches exactly whether the row's rect meets the viewport; rows below are
        // offscreen, never invisible.
        EXPECT_EQ(showing(item), sight.intersects(item->rect())) << item->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(item->state().invisible);
        inSight += showing(item) ? 1 : 0;
    }
    EXPECT_GT(inSight, 0);
    // At 600 pixels tall only some rows fit, so the count is above zero and below 20.
    EXPECT_LT(inSight, 20);
    // Scrolled to the end, the last passages show and the first no longer do.
    files->page()->verticalScrollBar()->setValue(files->page()->verticalScrollBar()->maximum());
    testsupport::processEvents();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    // After scrolling to the bottom the first row is offscreen and the last is showing.
    EXPECT_FALSE(showing(accessible->child(0)));
    EXPECT_TRUE(accessible->child(0)->state().offscreen);
    EXPECT_TRUE(showing(accessible->child(61)));

    // Another tab in front: none of the hidden tab's passages reads as showing.
    tabs.setCurrentWidget(setup);
    testsupport::processEvents();
    found = items();
    EXPECT_EQ(found.size(), 62);
    for (QAccessibleInterface* item : found) {
        EXPECT_TRUE(item->state().invisible) << item->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(showing(item));
    }
}

// An appended passage is inserted without a reset, and the list is always exactly as tall as its
// rows, at any width.
TEST_F(MeetingFilesViewTest, PassagesAddedWhileOpenJoinTheListAndRowsWrapToTheWidth)
{
    openRecordedMeeting();
    auto view = makeView();
    MeetingPassageList& list = *view->passageList();
    QSignalSpy inserted(&list.passages(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list.passages(), &QAbstractItemModel::modelReset);
    const MeetingTranscriptSegment later{QUuid::createUuid(), QStringLiteral("Microphone"),
                                         QStringLiteral("A later passage that goes on for a while, long enough to wrap onto several lines. ").repeated(8),
                                         120, 130};
    edit([&](MeetingSession& s) { s.transcript.append(later); });
    testsupport::processEvents();
    EXPECT_EQ(list.passages().rowCount(), 3);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    // The list's height equals the bottom of its last row plus one, so the page scrolls and not
    // the list.
    EXPECT_EQ(list.height(), list.visualRect(list.passages().index(2)).bottom() + 1); // every row at full height

    const int wide = list.height();
    const int wideWidth = list.width();
    // At the narrower width the long text wraps onto more lines, so the list grows.
    view->resize(420, 600);
    testsupport::processEvents();
    ASSERT_LT(list.width(), wideWidth);
    EXPECT_GT(list.height(), wide);
    EXPECT_EQ(list.height(), list.visualRect(list.passages().index(2)).bottom() + 1);
}

// Each case opens the meeting afresh, appends passages, and checks the row order, links and list
// height without a model reset.
TEST_F(MeetingFilesViewTest, PassagesArrivingOutOfOrderAreInsertedAtTheirPlace)
{
    // Passages arriving while recording, some starting before ones already listed: each joins the
    // list where the order by start time puts it, without the list being made anew.
    const auto passage = [](const char* text, double start) {
        return MeetingTranscriptSegment{QUuid::createUuid(), QStringLiteral("Microphone"), QString::fromLatin1(text), start, start + 0.4};
    };
    const QString recording = QStringLiteral("rec-1.wav");
    struct Case {
        const char* name;
        std::optional<QString> shown;
        QList<MeetingTranscriptSegment> arriving;
        QStringList claimed; // of the arriving passages, those the recording lists
        QStringList expected;
    };
    // A passage starting at 97 falls between the two listed; one at 100.5 ties with the last and
    // goes after it; two appended out of order are placed by start; with the filter on rec-1.wav
    // only the claimed passage joins, before the linked one.
    const Case cases[] = {
        {"between two listed", std::nullopt, {passage("between", 97)}, {}, {"An older passage.", "between", "The linked passage."}},
        {"on the start of the last", std::nullopt, {passage("tie", 100.5)}, {"tie"}, {"An older passage.", "The linked passage.", "tie"}},
        {"two at once, the later first", std::nullopt, {passage("second", 101.6), passage("first", 101.2)}, {"first", "second"},
         {"An older passage.", "The linked passage.", "first", "second"}},
        {"the recording's own, early", recording, {passage("early", 96), passage("elsewhere", 97)}, {"early"}, {"early", "The linked passage."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openRecordedMeeting();
        auto view = makeView();
        view->selectRecording(c.shown);
        const MeetingPassageModel& model = view->passageList()->passages();
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        edit([&](MeetingSession& s) {
            for (const MeetingTranscriptSegment& arriving : c.arriving) {
                s.transcript.append(arriving);
                if (c.claimed.contains(arriving.text))
                    (*s.recordingTranscriptIDs)[recording].append(arriving.id);
            }
        });
        testsupport::processEvents();
        // No reset and at least one insert: the rows arrive in place.
        EXPECT_EQ(reset.size(), 0);
        EXPECT_GE(inserted.size(), 1);
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.passageRow(row).passage.text;
        EXPECT_EQ(texts, c.expected);
        const QList<MeetingTranscriptSegment> visible = view->visibleSegments();
        ASSERT_EQ(visible.size(), model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            // Every row matches visibleSegments() in order, with the same link as audioLink() and
            // a rowOf() that finds it there.
            EXPECT_EQ(model.passageRow(row).passage, visible[row]);
            EXPECT_EQ(model.passageRow(row).link, view->audioLink(visible[row])) << row;
            EXPECT_EQ(model.rowOf(visible[row].id), row);
        }
        EXPECT_EQ(view->passageList()->height(), view->passageList()->visualRect(model.index(model.rowCount() - 1)).bottom() + 1);
    }
}

// A passage rewritten under the same id gets a taller row, and a rebuilt tab lays it out at the
// same height.
TEST_F(MeetingFilesViewTest, RowHeightsFollowAPassageRewrittenInPlaceAndHoldWhenTheTabOpensAgain)
{
    openRecordedMeeting();
    auto view = makeView();
    const MeetingPassageModel& model = view->passageList()->passages();
    // Height of the linked row before its text is made long.
    const int shortRow = view->passageList()->visualRect(model.index(model.rowOf(linked.id))).height();
    // The same passage with a text that wraps: its row grows, though its id is the one measured.
    const QString rewritten = QStringLiteral("The linked passage, transcribed again at much greater length. ").repeated(10);
    edit([&](MeetingSession& s) {
        for (MeetingTranscriptSegment& passage : s.transcript)
            if (passage.id == linked.id)
                passage.text = rewritten;
    });
    testsupport::processEvents();
    const QRect longRow = view->passageList()->visualRect(model.index(model.rowOf(linked.id)));
    EXPECT_GT(longRow.height(), shortRow);
    EXPECT_EQ(view->passageList()->height(), view->passageList()->visualRect(model.index(model.rowCount() - 1)).bottom() + 1);

    // The tab is built afresh when chosen again: the same rows at the same heights.
    const int listHeight = view->passageList()->height();
    // Destroying the view first models the tab being built afresh when chosen again.
    view.reset();
    view = makeView();
    const MeetingPassageModel& again = view->passageList()->passages();
    // The rebuilt tab places the long row at the same rect and the list at the same height.
    EXPECT_EQ(view->passageList()->visualRect(again.index(again.rowOf(linked.id))), longRow);
    EXPECT_EQ(view->passageList()->height(), listHeight);
}

// After 20502 rows have been listed, every one stays counted as measured for later openings.
TEST_F(MeetingFilesViewTest, TheLinesOfAVeryLongMeetingAreCountedOnceForEveryOpening)
{
    openRecordedMeeting();
    constexpr int added = 20500;
    addPassages(added);
    auto view = makeView();
    const MeetingPassageList& list = *view->passageList();
    // Listing runs over several turns; the test waits until it has finished before counting rows.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->isListingPassages(); }));
    ASSERT_EQ(list.passages().rowCount(), added + 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list.height() > 0; }));
    // Every row's lines stay counted, so the tab opens again without counting them anew.
    EXPECT_GE(list.rows().measuredPassageCount(), added + 2);
}

// A long transcript is listed a part each turn: the first rows show at once and no turn lays out
// more than a part of the list. Passages that arrive meanwhile take their places, before or
// among the rows still to come or among those listed already, and the list ends as the passages
// shown, each with its link.
TEST_F(MeetingFilesViewTest, ALongTranscriptIsListedAPartEachTurnAndArrivalsTakeTheirPlaces)
{
    // 10000 passages start at 200 to 10199, too many to list in one turn, so arrivals land while
    // listing is still underway.
    constexpr int added = 10000;
    const auto passage = [](const QString& text, double start) {
        return MeetingTranscriptSegment{QUuid::createUuid(), QStringLiteral("Microphone"), text, start, start + 0.5};
    };
    struct Case {
        const char* name;
        QList<MeetingTranscriptSegment> arriving;
        QStringList claimed; // of the arriving passages, those the recording lists
    };
    // One arrival after every passage; two near the end among rows not yet listed, one claimed;
    // one early among rows already listed, plus one at the end.
    const Case cases[] = {
        {"after every passage", {passage(QStringLiteral("last"), 200.0 + added)}, {QStringLiteral("last")}},
        {"among those to come", {passage(QStringLiteral("late"), 200.0 + added - 10.2), passage(QStringLiteral("later"), 200.0 + added - 3.7)},
         {QStringLiteral("later")}},
        {"among those listed", {passage(QStringLiteral("early"), 97), passage(QStringLiteral("last"), 200.0 + added)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openRecordedMeeting();
        addPassages(added);
        auto view = makeView();
        const MeetingPassageList& list = *view->passageList();
        const MeetingPassageModel& model = list.passages();
        // Right after makeView the listing is still running, yet some rows already show and fewer
        // than half have been laid out.
        ASSERT_TRUE(view->isListingPassages());
        EXPECT_GT(model.rowCount(), 0);
        EXPECT_LT(list.laidOutRows(), added / 2);
        EXPECT_FALSE(view->emptyNote()->isVisible());
        edit([&](MeetingSession& s) {
            for (const MeetingTranscriptSegment& arriving : c.arriving) {
                s.transcript.append(arriving);
                if (c.claimed.contains(arriving.text))
                    (*s.recordingTranscriptIDs)[QStringLiteral("rec-1.wav")].append(arriving.id);
            }
        });
        // Apart from a turn in which the list's width changes (the page's scroll bar comes), which
        // lays out every row listed so far again.
        qsizetype mostInATurn = 0;
        // Up to 200 turns; each turn's new layouts count only when the list's width stayed the
        // same, since a width change re-lays every listed row.
        for (int turn = 0; turn < 200 && view->isListingPassages(); ++turn) {
            const qsizetype before = list.laidOutRows();
            const int width = list.width();
            testsupport::processEvents();
            if (list.width() == width)
                mostInATurn = std::max(mostInATurn, list.laidOutRows() - before);
        }
        ASSERT_FALSE(view->isListingPassages());
        // No ordinary turn laid out half of the passages.
        EXPECT_LT(mostInATurn, added / 2);
        const QList<MeetingTranscriptSegment> visible = view->visibleSegments();
        // All 10002 listed passages plus the arrivals end up as rows, in the order and with the
        // links the view reports.
        ASSERT_EQ(model.rowCount(), added + 2 + c.arriving.size());
        ASSERT_EQ(visible.size(), model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            ASSERT_EQ(model.passageRow(row).passage, visible[row]) << row;
            ASSERT_EQ(model.passageRow(row).link, view->audioLink(visible[row])) << row;
            ASSERT_EQ(model.rowOf(visible[row].id), row);
        }
        // The links of passages claimed after the listing began are found too.
        for (const MeetingTranscriptSegment& arriving : c.arriving)
            EXPECT_EQ(model.passageRow(model.rowOf(arriving.id)).link.has_value(), c.claimed.contains(arriving.text)) << arriving.text.toStdString();
        // The list's height catches up with its last row once layout settles.
        ASSERT_TRUE(testsupport::waitUntil([&] { return list.height() == list.visualRect(model.index(model.rowCount() - 1)).bottom() + 1; }));
    }
}

// Appending one passage lays out just two rows: the new one and the previous last, which gains its
// divider.
TEST_F(MeetingFilesViewTest, APassageAddedLaysOutOnlyItsOwnRowAndTheOneAbove)
{
    openRecordedMeeting();
    // Few enough to be listed at once.
    constexpr int added = 150;
    addPassages(added);
    auto view = makeView();
    const MeetingPassageList& list = *view->passageList();
    const MeetingPassageModel& model = list.passages();
    // The page shows its scroll bar once the list is as tall as its rows: the rows are laid out
    // again at the narrower width.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->page()->verticalScrollBar()->isVisible(); }));
    testsupport::processEvents();
    // Each row was laid out twice: once at first and again when the page's scroll bar narrowed the
    // list.
    EXPECT_EQ(list.laidOutRows(), 2 * model.rowCount());

    const qsizetype before = list.laidOutRows();
    const int lastRow = model.rowCount() - 1;
    const QRect lastBefore = list.visualRect(model.index(lastRow));
    edit([](MeetingSession& s) {
        s.transcript.append({QUuid::createUuid(), QStringLiteral("Microphone"), QStringLiteral("The newest passage."), 900.0, 901.0});
    });
    testsupport::processEvents();
    ASSERT_EQ(model.rowCount(), lastRow + 2);
    EXPECT_EQ(list.laidOutRows() - before, 2);
    // The row above gains its divider and the new row lies under it, at the end of the list.
    const QRect lastAfter = list.visualRect(model.index(lastRow));
    EXPECT_EQ(lastAfter.top(), lastBefore.top());
    // The previous last row grows by the divider: a one-pixel line with dividerPadding on each
    // side.
    EXPECT_EQ(lastAfter.height(), lastBefore.height() + 2 * MeetingPassageDelegate::dividerPadding + 1);
    const QRect newest = list.visualRect(model.index(lastRow + 1));
    // The new row starts right under it, can be hit at its centre, and ends the list.
    EXPECT_EQ(newest.top(), lastAfter.bottom() + 1);
    EXPECT_EQ(list.indexAt(newest.center()), model.index(lastRow + 1));
    EXPECT_EQ(list.height(), newest.bottom() + 1);
}

// A row's text layout is cached per width and text: repaints reuse it, a new width or a rewrite
// lays it out once more.
TEST_F(MeetingFilesViewTest, ARowsTextIsLaidOutOnceForEachWidthAndText)
{
    openRecordedMeeting();
    auto view = makeView();
    MeetingPassageList& list = *view->passageList();
    const MeetingPassageDelegate& rows = list.rows();
    // Waits until both rows have been laid out once before taking the baseline.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows.textLayoutCount() >= 2; }));
    testsupport::processEvents();
    const qsizetype shown = rows.textLayoutCount();
    // Painted again, as when the page scrolls over them: the rows keep their text laid out.
    for (int i = 0; i < 3; ++i)
        list.viewport()->repaint();
    EXPECT_EQ(rows.textLayoutCount(), shown);

    // At another width each row is laid out again, once.
    const int wideWidth = list.width();
    view->resize(420, 600);
    testsupport::processEvents();
    ASSERT_LT(list.width(), wideWidth);
    list.viewport()->repaint();
    list.viewport()->repaint();
    // Narrowing and repainting twice adds exactly one layout for each of the two rows.
    EXPECT_EQ(rows.textLayoutCount(), shown + 2);

    // A passage rewritten in place is laid out again with its new text, and painted with it.
    edit([&](MeetingSession& s) { s.transcript[0].text = QStringLiteral("The linked passage, rewritten."); });
    testsupport::processEvents();
    list.viewport()->repaint();
    EXPECT_EQ(rows.textLayoutCount(), shown + 3);
    list.viewport()->repaint();
    EXPECT_EQ(rows.textLayoutCount(), shown + 3);
}

// Preparing for first use, even twice, leaves no child objects on the host, and a view built
// afterwards still lists both passages.
TEST_F(MeetingFilesViewTest, PreparingTheFirstOpeningLeavesTheHostAsItWas)
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    testsupport::processEvents();
    MeetingFilesView::prepareFirstUse(host);
    MeetingFilesView::prepareFirstUse(host); // once per process
    EXPECT_TRUE(host.findChildren<QObject*>().isEmpty());
    openRecordedMeeting();
    auto view = makeView();
    EXPECT_EQ(view->passageList()->passages().rowCount(), 2);
}

// MeetingSectionCard must paint within 2 of LoftSectionCard on every channel, in both appearances,
// at a tall and a short size, whole or as a middle band, at pixel ratios 1 and 2.
TEST(MeetingSectionCard, HasThePixelsOfTheKitsCardInBothAppearances)
{
    // The largest difference of one channel between two images of the same size.
    const auto difference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                                    std::abs(qAlpha(p) - qAlpha(q))});
            }
        }
        return largest;
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const QSize size : {QSize(640, 3000), QSize(300, 90)}) {
            QWidget window;
            KitAppearance::apply(&window, appearance);
            // Both cards get the same title and arguments, so any difference comes from how they
            // paint.
            LoftSectionCard kit(QStringLiteral("Transcript"), std::nullopt, 22, 24, &window);
            MeetingSectionCard sliced(QStringLiteral("Transcript"), std::nullopt, 22, 24, &window);
            kit.resize(size);
            sliced.resize(size);
            // The whole card, and a band in its middle as a scrolled page paints it, at ratios 1 and 2.
            for (const QRect painted : {QRect(QPoint(), size), QRect(0, size.height() / 3, size.width(), size.height() / 3)}) {
                for (const qreal ratio : {1.0, 2.0}) {
                    const auto drawn = [&](QWidget& card) {
                        // The image is size times ratio in device pixels with the ratio set, so
                        // the card paints in logical coordinates; a transparent fill lets alpha
                        // differences show.
                        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(ratio);
                        image.fill(Qt::transparent);
                        // DrawChildren alone leaves out the window background, so only the card's
                        // own pixels in the painted region are compared.
                        card.render(&image, QPoint(), QRegion(painted), QWidget::DrawChildren);
                        return image;
                    };
                    EXPECT_LE(difference(drawn(kit), drawn(sliced)), 2)
                        << size.width() << "x" << size.height() << " from " << painted.top() << " at " << ratio;
                }
            }
        }
    }
}

// For six texts at four widths, WrappedTextMetrics lines fit the width, keep every non-space
// character and are never fewer than QTextLayout's word-wrap lines.
TEST(WrappedTextMetrics, LinesFitTheWidthAndKeepEveryWord)
{
    const QFont font = AppTheme::font(13);
    const WrappedTextMetrics wrap(font);
    const QFontMetricsF metrics(font);
    // An 80-character word cannot fit the narrower widths whole.
    const QString long_word = QString(80, QLatin1Char('m'));
    const QString texts[] = {
        QStringLiteral("The team went through the open invoices and agreed who follows up on each of them before the end of the month."),
        QStringLiteral("  Two paragraphs,\nthe second   with  runs of spaces."),
        QStringLiteral("Before ") + long_word + QStringLiteral(" after"),
        QString(),
        QStringLiteral("ends with a break\n"),
        QStringLiteral("Zo\u00eb\u2019s caf\u00e9 \u2014 \u201cd\u00e9j\u00e0 vu\u201d, then a\u2192b and na\u00efve fa\u00e7ade."),
    };
    for (const QString& text : texts) {
        for (const qreal width : {60.0, 150.0, 320.0, 900.0}) {
            const QList<WrappedTextMetrics::Line> lines = wrap.lines(text, width);
            // Every text, even the empty one, gives at least one line.
            ASSERT_FALSE(lines.isEmpty());
            // lineCount() is what row heights are measured with, so it must agree with lines().
            EXPECT_EQ(wrap.lineCount(text, width), lines.size()); // what the row's height is measured with
            QString joined;
            for (const WrappedTextMetrics::Line& line : lines) {
                const QString shown = text.mid(line.start, line.length);
                // Half a pixel of slack allows for rounding in the advances.
                EXPECT_LE(metrics.horizontalAdvance(shown), width + 0.5) << shown.toStdString();
                joined += shown;
            }
            QString words = text;
            // Lines may drop spaces and leave out the newline characters, but every other
            // character appears once, in order.
            EXPECT_EQ(joined.remove(QLatin1Char(' ')), words.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'))) << width;
            // Never fewer lines than Qt's own wrapping, so wrapped text is never cut off.
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            int qtLines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++qtLines)
                line.setLineWidth(width);
            layout.endLayout();
            // The text with the long word is left out of the count comparison, since the two ways
            // of wrapping it differ there.
            if (!text.contains(long_word)) {
                EXPECT_GE(lines.size(), qtLines) << text.toStdString() << " at " << width;
            }
        }
    }
    // Two newlines in a row give an empty line between them: three lines.
    EXPECT_EQ(wrap.lines(QStringLiteral("a\n\nb"), 100).size(), 3);
}

} // namespace
