/*
 * Exercises the meeting workspace's conversation tab and its chat view through a fixture that
 * opens a session in a controller, then drives the widgets with real Qt events, accessibility
 * actions and controller edits. Most tests build a tab with makeTab, which wires the stored
 * defaults, the clampWidths bounds and an opener that records cited references in opened, then
 * waits until the tab reports it is complete. Session changes go through edit or controller calls,
 * and processEvents then lets the views catch up before they are checked. Chat tests give the
 * controller a coroutine reply through its settings, so the assistant's answer is fixed and each
 * test waits for sending to end. Two tests set a light application palette and restore it,
 * checking that the workspace's chosen appearance wins over it.
 */
#include "MeetingViewFixture.h"
#include "ScreenRender.h"

#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/workspace/views/MeetingChatView.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "meeting/workspace/views/MeetingResizeHandle.h"
#include "meeting/workspace/views/MeetingTopicEditor.h"
#include "ui/Appearance.h"
#include "ui/ThemePalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/SymbolToolButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// Plain bounds standing in for the workspace's own resolution.
std::pair<double, double> clampWidths(double, double flow, double chat)
{
    // The first argument is ignored; only each column's own range applies. For example, a flow of
    // 500 becomes 480 and a chat of 100 becomes 240.
    return {std::clamp(flow, 200.0, 480.0), std::clamp(chat, 240.0, 600.0)};
}

// Shared fixture: the session, controller and stored defaults come from MeetingViewFixture, and
// this class adds tab construction and a record of opened references.
class MeetingTabViewsTest : public ::testing::Test, protected MeetingViewFixture {
protected:
    // Width defaults to 1200 with a fixed height of 700. EXPECT_TRUE rather than ASSERT means a
    // tab that never completes marks the test failed but is still returned, so later checks run
    // against it.
    std::unique_ptr<MeetingConversationTab> makeTab(int width = 1200)
    {
        auto tab = std::make_unique<MeetingConversationTab>(*controller, capture.defaults, clampWidths,
                                                            [this](const MeetingReference& reference) { opened.append(reference); });
        tab->resize(width, 700);
        tab->show();
        EXPECT_TRUE(waitUntil([&] { return tab->isComplete(); }));
        return tab;
    }

    // Reads the controller's live session on each call, so after an edit the same index can name a
    // different point.
    const MeetingTopic& topic(int index) const { return controller->session().topics[index]; }

    // Filled by the opener passed to each tab built with makeTab, one entry per reference the tab
    // asks to open.
    QList<MeetingReference> opened;
};

// Pins the static drag rules without any widgets: a positive delta widens the flow and narrows the
// chat, and each result is held between its floor and what the area leaves beside the other
// column.
TEST_F(MeetingTabViewsTest, DragRulesKeepTheColumnsInBounds)
{
    struct Case {
        double width, flow, chat, delta, flowResult, chatResult;
    };
    // The chat's upper bound mirrors the flow's: in the second case 1200 - 280 - 410 = 510. In the
    // last case 800 - 320 - 410 = 70 for the flow, yet the floor of 200 still wins, and likewise
    // 240 for the chat.
    const Case cases[] = {
        {1200, 280, 320, 300, 470, 240},  // the flow bound: min(1200 - 320 - 410, 480)
        {1200, 280, 320, -300, 200, 510}, // lower bound; the chat widens up to what the area allows
        {1200, 280, 320, 10, 290, 310},
        {800, 280, 320, 50, 200, 240}, // too narrow: both stay at their floors
    };
    // Width and delta are streamed on failure so the failing row can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(MeetingConversationTab::draggedFlowWidth(c.width, c.flow, c.chat, c.delta), c.flowResult) << c.width << " " << c.delta;
        EXPECT_EQ(MeetingConversationTab::draggedChatWidth(c.width, c.flow, c.chat, c.delta), c.chatResult) << c.width << " " << c.delta;
    }
}

TEST_F(MeetingTabViewsTest, HandlesReportEachMovementAndStepForScreenReaders)
{
    open(plannedMeeting());
    auto tab = makeTab(1200);
    MeetingResizeHandle* handle = tab->flowHandle();
    // Every event is placed relative to the handle's centre, so dx is an offset from where the
    // press happened.
    const QPoint centre(handle->width() / 2, handle->height() / 2);
    // Events as the window delivers them: positions in the handle and in the window.
    auto send = [&](QEvent::Type type, int dx) {
        const QPoint local = centre + QPoint(dx, 0);
        QMouseEvent event(type, local, handle->mapTo(handle->window(), local), handle->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, 0);
    EXPECT_TRUE(handle->isDragging());
    send(QEvent::MouseMove, 10);
    // The stored flow width starts at 280, so a 10 px move gives 290.
    EXPECT_EQ(tab->requestedFlowWidth(), 290);
    // The next event reports only the movement since the last one, however the columns moved.
    send(QEvent::MouseMove, 5);
    // The second move is at +5 from the centre, a change of -5 from the last position, so 290
    // becomes 285.
    EXPECT_EQ(tab->requestedFlowWidth(), 285);
    send(QEvent::MouseButtonRelease, 5);
    EXPECT_FALSE(handle->isDragging());
    // After release the handle keeps its resize cursor, so hover feedback does not depend on a
    // drag being active.
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);

    // Accessibility: the names, the hint and the steps of 20 in each handle's direction.
    QAccessibleInterface* flow = QAccessible::queryAccessibleInterface(tab->flowHandle());
    QAccessibleInterface* chat = QAccessible::queryAccessibleInterface(tab->chatHandle());
    ASSERT_TRUE(flow && chat);
    EXPECT_EQ(flow->text(QAccessible::Name), QStringLiteral("Resize conversation flow"));
    EXPECT_EQ(chat->text(QAccessible::Name), QStringLiteral("Resize AI assistant"));
    EXPECT_EQ(flow->text(QAccessible::Value), QStringLiteral("Drag left or right to resize"));
    ASSERT_TRUE(flow->actionInterface());
    flow->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // An increase on the flow handle adds 20: 285 becomes 305.
    EXPECT_EQ(tab->requestedFlowWidth(), 305);
    chat->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // The chat starts at 320; increase gives 340 and decrease brings it back to 320.
    EXPECT_EQ(tab->requestedChatWidth(), 340); // direction −1: the handle moves left, the chat widens
    chat->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(tab->requestedChatWidth(), 320);
    // Checks that the requested width also reached the laid-out chat view, not just the stored
    // request.
    EXPECT_EQ(tab->chatView()->width(), 320);
}

// The tab defers its chat and guidance text until after it has painted once, and filling them in
// must not shift anything already shown.
TEST_F(MeetingTabViewsTest, ShowsTheChatAndThenTheGuidanceTextOnTheTurnsAfterItsFirstPaint)
{
    open(plannedMeeting());
    // Built without makeTab so the state before and after the first paint can be observed.
    auto tab = std::make_unique<MeetingConversationTab>(*controller, capture.defaults, clampWidths, [](const MeetingReference&) {});
    tab->resize(1200, 700);
    MeetingGuidanceView* guidance = tab->guidanceView();
    ASSERT_FALSE(controller->facilitatorGuidanceText().isEmpty());
    // Before it is shown the tab is not complete and the guidance label is empty even though the
    // controller has text.
    EXPECT_FALSE(tab->isComplete());
    EXPECT_TRUE(guidance->guidanceText()->text().isEmpty());

    // The spy is attached before show so a completion emitted on the first turns is counted.
    QSignalSpy completed(tab.get(), &MeetingConversationTab::completed);
    tab->show();
    testsupport::processEvents();
    // The first frame keeps the chat column's room empty.
    EXPECT_EQ(tab->findChild<MeetingChatView*>(), nullptr);
    // Positions of the guidance text's parent, the guidance view and the first card are recorded
    // after the first frame, to compare once the chat arrives.
    const QList<QWidget*> above = {guidance->guidanceText()->parentWidget(), guidance, tab->cards().first()};
    QList<QRect> placed;
    for (QWidget* widget : above)
        placed.append(QRect(widget->mapTo(tab.get(), QPoint()), widget->size()));
    ASSERT_TRUE(waitUntil([&] { return tab->isComplete(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(guidance->guidanceText()->text(), controller->facilitatorGuidanceText());
    auto* chat = tab->findChild<MeetingChatView*>();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat, tab->chatView());
    EXPECT_TRUE(chat->isVisible());
    // The chat takes exactly the resolved width and ends on the tab's last pixel column, since
    // right() is x + width - 1.
    EXPECT_EQ(chat->width(), int(tab->resolvedWidths().second));
    EXPECT_EQ(chat->geometry().right(), tab->width() - 1);
    testsupport::processEvents();
    // Nothing already shown moved, and the columns kept their widths.
    for (qsizetype i = 0; i < above.size(); ++i)
        EXPECT_EQ(above[i]->mapTo(tab.get(), QPoint()), placed[i].topLeft()) << above[i]->objectName().toStdString();
    EXPECT_EQ(guidance->width(), placed[1].width());
    EXPECT_EQ(tab->cards().first()->width(), placed[2].width());
    // Later paints and changes show the text as before and start nothing again.
    edit([](MeetingSession& s) { s.currentTopicID = s.topics[1].id; });
    tab->update();
    testsupport::processEvents();
    EXPECT_EQ(guidance->guidanceText()->text(), controller->facilitatorGuidanceText());
    EXPECT_EQ(completed.count(), 1);
}

// Card object names count from 0 while titles number from 1; pressing a card selects its point,
// and its buttons cover, reopen or edit that point through the controller.
TEST_F(MeetingTabViewsTest, CardsCountFromZeroAndActOnTheController)
{
    open(plannedMeeting());
    // Marks the third point covered before the tab exists, so the initial count and button names
    // reflect it.
    edit([](MeetingSession& s) { s.topics[2].status = MeetingTopicStatus::covered; });
    auto tab = makeTab();
    ASSERT_EQ(tab->cards().size(), 3);
    MeetingTopicCard* first = tab->findChild<MeetingTopicCard*>(QStringLiteral("meeting.topic.select.0"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleText(), QStringLiteral("1. Invoices"));
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("1 of 3 covered"));
    // A covered point's button is named "Reopen <title>", an open one "Mark <title> covered".
    EXPECT_EQ(tab->cards()[2]->coverageButton()->accessibleName(), QStringLiteral("Reopen Close"));
    EXPECT_EQ(tab->cards()[1]->coverageButton()->accessibleName(), QStringLiteral("Mark Budget covered"));

    QTest::mouseClick(tab->cards()[1], Qt::LeftButton);
    EXPECT_EQ(controller->session().currentTopicID, topic(1).id);
    // Selecting a point by pressing its card does not cover it.
    EXPECT_NE(topic(1).status, MeetingTopicStatus::covered);
    // The selected look follows the controller after the event loop runs, not during the click.
    testsupport::processEvents();
    EXPECT_TRUE(tab->cards()[1]->isSelected());

    // Covering the current point and reopening it keeps it selected.
    tab->cards()[1]->coverageButton()->click();
    EXPECT_EQ(topic(1).status, MeetingTopicStatus::covered);
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("2 of 3 covered"));
    tab->cards()[1]->coverageButton()->click();
    EXPECT_NE(topic(1).status, MeetingTopicStatus::covered);
    EXPECT_TRUE(tab->cards()[1]->isSelected());

    // The edit button opens the editor filled with the point's title without its number.
    tab->cards()[0]->editButton()->click();
    EXPECT_TRUE(tab->topicEditor()->isVisible());
    EXPECT_EQ(tab->topicEditor()->titleField()->text(), QStringLiteral("Invoices"));
}

// A card belongs to its point: selecting, covering, renaming and reordering show in the cards that
// exist, which keep their hover; only added and removed points make and drop cards.
TEST_F(MeetingTabViewsTest, CardsFollowTheirPointThroughChanges)
{
    open(plannedMeeting());
    auto tab = makeTab();
    const QList<MeetingTopicCard*> before = tab->cards();
    // A synthetic enter event sets the card's hover state without moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(before[2], &enter);
    ASSERT_TRUE(before[2]->isHovering());

    // By the expectations below, these calls leave the third point current and the second one
    // covered.
    controller->selectTopic(topic(2).id, true);
    controller->setTopic(topic(1).id, true);
    // Renames the third point and moves it to the front in one edit, so the tab sees both changes
    // together.
    edit([](MeetingSession& s) {
        s.topics[2].title = QStringLiteral("Wrap-up");
        s.topics.move(2, 0);
    });
    testsupport::processEvents();
    ASSERT_EQ(tab->cards().size(), 3);
    // The card objects are reused in their new order: the old third card is now first and the old
    // first card second.
    EXPECT_EQ(tab->cards()[0], before[2]);
    EXPECT_EQ(tab->cards()[1], before[0]);
    // Object names and numbered titles follow the new position, so index 0 reads "1. Wrap-up".
    EXPECT_EQ(tab->cards()[0]->objectName(), QStringLiteral("meeting.topic.select.0"));
    EXPECT_EQ(tab->cards()[0]->titleText(), QStringLiteral("1. Wrap-up"));
    EXPECT_EQ(tab->cards()[0]->editButton()->accessibleName(), QStringLiteral("Edit Wrap-up"));
    EXPECT_TRUE(tab->cards()[0]->isSelected());
    // Hover survives the reorder because the card object was kept.
    EXPECT_TRUE(tab->cards()[0]->isHovering());
    EXPECT_FALSE(tab->cards()[1]->isSelected());
    EXPECT_EQ(tab->cards()[2]->coverageButton()->objectName(), QStringLiteral("meeting.topic.coverage.2"));
    EXPECT_EQ(tab->cards()[2]->coverageButton()->accessibleName(), QStringLiteral("Reopen Budget"));
    EXPECT_EQ(tab->cards()[2]->coverageButton()->symbol(), QStringLiteral("checkmark.circle.fill"));
    // Pressing a moved card selects its own point.
    QTest::mouseClick(tab->cards()[1], Qt::LeftButton);
    // After the move, index 1 holds Invoices, so the press must make Invoices current, confirmed
    // by its title.
    EXPECT_EQ(controller->session().currentTopicID, topic(1).id);
    EXPECT_EQ(topic(1).title, QStringLiteral("Invoices"));

    // A QPointer watches the card whose point is removed so its deletion can be observed.
    const QPointer<MeetingTopicCard> removed = tab->cards()[1];
    edit([](MeetingSession& s) {
        s.topics.removeAt(1);
        s.topics.append(MeetingTopic{});
        s.topics.last().title = QStringLiteral("Next steps");
    });
    testsupport::processEvents();
    // One point removed and one added keeps three cards; the first card is still the same object
    // and the new point gets a new card.
    ASSERT_EQ(tab->cards().size(), 3);
    EXPECT_EQ(tab->cards()[0], before[2]);
    EXPECT_FALSE(before.contains(tab->cards()[2]));
    EXPECT_EQ(tab->cards()[2]->titleText(), QStringLiteral("3. Next steps"));
    // The dropped card is released through deleteLater, so the pointer only becomes null once
    // deferred deletes are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
}

// The heading and the count share a row when both fit at their natural width, else the count goes
// under the heading; neither is ever cut.
TEST_F(MeetingTabViewsTest, FlowTitleSetsTheCountBesideTheHeadingWhenBothFit)
{
    open(plannedMeeting());
    // The flow width is written to the defaults before each tab is built, so the tab starts at 480
    // (room for both on one row) or at 200 (count wraps).
    for (const auto& [flow, beside] : {std::pair{480.0, true}, std::pair{200.0, false}}) {
        capture.defaults.setDouble(QString::fromLatin1(MeetingConversationTab::flowWidthKey), flow);
        auto tab = makeTab(1200);
        KitLabel* count = tab->countLabel();
        QWidget* title = count->parentWidget();
        // Beside the heading the count starts right of x 0; below it, its top lies past half its
        // own height.
        EXPECT_EQ(count->x() > 0, beside) << flow;
        EXPECT_EQ(count->y() > count->height() / 2, !beside) << flow;
        // Neither layout may cut the count: it gets at least its natural width and fits inside the
        // title and header.
        EXPECT_GE(count->width(), count->sizeHint().width()) << flow;
        EXPECT_LE(count->geometry().bottom(), title->height() - 1) << flow;
        EXPECT_LE(title->geometry().right(), tab->findChild<QWidget*>(QStringLiteral("meeting.flow.header"))->width()) << flow;
    }
}

TEST_F(MeetingTabViewsTest, AnEmptyPlanStillOffersTheAddButton)
{
    open(plannedMeeting({}));
    auto tab = makeTab();
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("0 of 0 covered"));
    // With no points the bar's maximum is 1, not 0, since a 0-to-0 range would make QProgressBar
    // show its busy indicator.
    EXPECT_EQ(tab->progressBar()->maximum(), 1);
    EXPECT_EQ(tab->progressBar()->value(), 0);
    tab->addButton()->click();
    MeetingTopicEditor* editor = tab->topicEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->heading()->text(), QStringLiteral("Add discussion point"));
    // Adding a point offers no delete button.
    EXPECT_FALSE(editor->deleteButton()->isVisible());
    editor->titleField()->setText(QStringLiteral("   "));
    // A title of only spaces keeps Save disabled.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->titleField()->setText(QStringLiteral("  Kick-off  "));
    editor->questionField()->setText(QStringLiteral("   "));
    editor->contextEditor()->setPlainText(QStringLiteral("  shown as typed \n"));
    // Return in the title field saves and closes. The title is trimmed, a blank question becomes
    // empty, and the detail is stored exactly as typed.
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(controller->session().topics.size(), 1);
    EXPECT_EQ(topic(0).title, QStringLiteral("Kick-off"));
    EXPECT_EQ(topic(0).question, QString());
    EXPECT_EQ(topic(0).detail, QStringLiteral("  shown as typed \n"));
    // A newly added point becomes the current one.
    EXPECT_EQ(controller->session().currentTopicID, topic(0).id);
    EXPECT_EQ(tab->cards().size(), 1);
}

TEST_F(MeetingTabViewsTest, EditorKeepsLongTitlesOnEditAndDeletesTheCurrentPoint)
{
    open(plannedMeeting());
    // Built on the stack and never shown, with an empty opener, since only the editor is
    // exercised.
    MeetingConversationTab tab(*controller, capture.defaults, clampWidths, {});
    MeetingTopicEditor* editor = tab.topicEditor();
    const QString longTitle(500, QLatin1Char('t'));

    editor->openFor(topic(1));
    EXPECT_EQ(editor->heading()->text(), QStringLiteral("Edit discussion point"));
    editor->titleField()->setText(longTitle);
    editor->savePoint();
    // Editing an existing point keeps all 500 characters.
    EXPECT_EQ(topic(1).title.size(), 500);

    editor->openFor(std::nullopt);
    editor->titleField()->setText(longTitle);
    editor->savePoint();
    ASSERT_EQ(controller->session().topics.size(), 4);
    // A new point is added at the end, and its 500-character title is cut to 180.
    EXPECT_EQ(topic(3).title.size(), 180);

    // Saving a point that disappeared meanwhile adds it anew.
    editor->openFor(topic(3));
    edit([](MeetingSession& s) { s.topics.removeLast(); });
    editor->titleField()->setText(QStringLiteral("Back again"));
    editor->savePoint();
    // The point is removed after the editor opened on it; saving then appends it again, bringing
    // the count back to 4.
    EXPECT_EQ(controller->session().topics.last().title, QStringLiteral("Back again"));

    // Deleting the current point makes the first remaining one current.
    edit([](MeetingSession& s) {
        s.currentTopicID = s.topics[0].id;
        // The flag is cleared here so the check below shows that deleting a point sets it to true.
        s.hasPreparedDiscussionPlan = false;
    });
    // Captured before the delete, because deleting point 0 shifts this point to the front.
    const QUuid second = topic(1).id;
    editor->openFor(topic(0));
    editor->deletePoint();
    // From 4 points, deleting one leaves 3, and the next point becomes current.
    EXPECT_EQ(controller->session().topics.size(), 3);
    EXPECT_EQ(controller->session().currentTopicID, second);
    EXPECT_EQ(controller->session().hasPreparedDiscussionPlan, std::optional<bool>(true));
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(MeetingTabViewsTest, ComposerKeysAndSendGating)
{
    // The session starts with the meeting's AI off, so the first part checks the gated composer.
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = false;
    open(meeting);
    MeetingChatView chat(*controller);
    chat.resize(320, 600);
    chat.show();
    testsupport::processEvents();
    MeetingChatComposer* input = chat.composer();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Name), QStringLiteral("Message to the AI assistant"));
    EXPECT_TRUE(chat.emptyState()->isVisible());
    EXPECT_FALSE(chat.undoButton()->isVisible());

    // A suggestion fills the input and sends nothing.
    chat.findChild<QAbstractButton*>(QStringLiteral("meeting.chat.suggestion.0"))->click();
    // A suggestion only fills the draft; the session's chat stays empty.
    EXPECT_EQ(chat.draft(), QStringLiteral("What do my documents say about this point?"));
    EXPECT_TRUE(controller->session().chat.isEmpty());

    // With the meeting's AI off: the notice shows, Return is consumed and the draft stays.
    EXPECT_TRUE(chat.aiOffNotice()->isVisible());
    EXPECT_FALSE(chat.sendButton()->isEnabled());
    chat.setDraft(QStringLiteral("Which point are we on?"));
    input->setFocus();
    // The cursor goes to the end so the line breaks below are appended after the text.
    input->moveCursor(QTextCursor::End);
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(chat.draft(), QStringLiteral("Which point are we on?"));
    EXPECT_TRUE(controller->session().chat.isEmpty());

    // Shift- and Alt-Return break the line.
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_Return, Qt::AltModifier);
    // Each modified Return adds one newline, giving two.
    EXPECT_EQ(chat.draft(), QStringLiteral("Which point are we on?\n\n"));

    // While an input method composes, Return is the input method's.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QApplication::sendEvent(input, &composing);
    EXPECT_TRUE(input->isComposing());
    QTest::keyClick(input, Qt::Key_Return);
    QInputMethodEvent committed;
    committed.setCommitString(QString());
    QApplication::sendEvent(input, &committed);
    EXPECT_FALSE(input->isComposing());
    EXPECT_TRUE(controller->session().chat.isEmpty());

    // AI on: Return sends the trimmed draft and empties the input; blank drafts never send.
    edit([](MeetingSession& s) { s.cloudGuidanceEnabled = true; });
    EXPECT_FALSE(chat.aiOffNotice()->isVisible());
    chat.setDraft(QStringLiteral("  \n "));
    // A draft of only spaces and newlines leaves Send disabled, and Return neither sends nor
    // clears it.
    EXPECT_FALSE(chat.sendButton()->isEnabled());
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(chat.draft(), QStringLiteral("  \n "));
    chat.setDraft(QStringLiteral("  Which point are we on?  "));
    // Control-Return also sends. The draft is cleared at once, while the reply arrives later,
    // hence the wait.
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(chat.draft().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !chat.isSending(); }));
    // The user's trimmed question and the assistant's reply make two messages.
    ASSERT_EQ(controller->session().chat.size(), 2);
    EXPECT_EQ(controller->session().chat[0].text, QStringLiteral("Which point are we on?"));
    EXPECT_EQ(controller->session().chat[1].text, QStringLiteral("You’re on point 1 of 3: Invoices."));
    testsupport::processEvents();
    EXPECT_FALSE(chat.emptyState()->isVisible());
    EXPECT_FALSE(chat.thinkingLine()->isVisible());
    // A plain answer is not an edit, so undo stays hidden.
    EXPECT_FALSE(chat.undoButton()->isVisible());
}

TEST_F(MeetingTabViewsTest, UndoShowsOnlyWhileAnAssistantEditCanBeUndone)
{
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = true;
    MeetingSessionController::Settings settings;
    // The chat model's reply: the slides in reverse order.
    settings.answerMeetingChat = [](QString, MeetingSession session, MeetingIntelligence::Cancellation) -> QCoro::Task<MeetingChatResponse> {
        MeetingChatResponse reply;
        reply.action = QStringLiteral("edit_topics");
        QList<QString> order;
        for (const MeetingTopic& topic : session.topics)
            order.prepend(meetingjson::uuidText(topic.id));
        reply.order = order;
        co_return reply;
    };
    open(meeting, std::move(settings));
    MeetingChatView chat(*controller);
    chat.show();
    EXPECT_FALSE(chat.undoButton()->isVisible());
    chat.setDraft(QStringLiteral("Reorder my slides from last to first"));
    chat.sendDraft();
    ASSERT_TRUE(waitUntil([&] { return !chat.isSending(); }));
    // Close is now first, showing the order was applied, and undo becomes available.
    ASSERT_EQ(topic(0).title, QStringLiteral("Close"));
    EXPECT_TRUE(chat.undoButton()->isVisible());
    chat.undoButton()->click();
    // Undo restores the former first point and hides the button again.
    EXPECT_EQ(topic(0).title, QStringLiteral("Invoices"));
    EXPECT_FALSE(chat.undoButton()->isVisible());
}

// The list shows a reply to its last line when it arrives, and leaves alone a list the user has
// scrolled back in.
TEST_F(MeetingTabViewsTest, AReplyIsShownToItsLastLineUnlessTheUserScrolledBack)
{
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = true;
    MeetingSessionController::Settings settings;
    // Forty blank-line-separated paragraphs make an answer much taller than a 500 px list.
    settings.answerMeetingChat = [](QString, MeetingSession, MeetingIntelligence::Cancellation) -> QCoro::Task<MeetingChatResponse> {
        MeetingChatResponse reply;
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines.append(QStringLiteral("Excerpt %1 of the budget review, quoted from page %1.").arg(i));
        reply.answer = lines.join(QStringLiteral("\n\n"));
        co_return reply;
    };
    open(meeting, std::move(settings));
    MeetingChatView chat(*controller);
    chat.resize(320, 500);
    chat.show();
    QScrollBar* bar = chat.messageList()->verticalScrollBar();
    // Sends, waits for the reply, then runs the event loop once so rows are laid out.
    const auto ask = [&](const QString& question) {
        chat.setDraft(question);
        chat.sendDraft();
        ASSERT_TRUE(waitUntil([&] { return !chat.isSending(); }));
        testsupport::processEvents();
    };
    ask(QStringLiteral("Summarise the budget review for me"));
    // The reply wraps into many lines some turns after it is added.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    testsupport::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled back by the user, the list stays put while its rows re-wrap.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int readingAt = bar->value();
    ASSERT_LT(readingAt, bar->maximum());
    // Narrowing the chat re-wraps every row, but the value the user scrolled to is kept.
    chat.resize(300, 500);
    testsupport::processEvents();
    EXPECT_EQ(bar->value(), readingAt);

    // The next question brings the end back.
    ask(QStringLiteral("Summarise it once more"));
    // Sending again returns the list to its end.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MeetingTabViewsTest, TabsLayOutAtTheSmallWindowInLightAndDark)
{
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = true;
    meeting.topics[0].question = QStringLiteral("Which invoices are still open, and who owns each of them?");
    meeting.topics[0].detail = QStringLiteral("Accounts payable shared the list on Monday.");
    // One cited reference on page 4 gives the guidance view a reference card to press later.
    MeetingReference reference;
    reference.documentName = QStringLiteral("Invoices.pdf");
    reference.page = 4;
    reference.excerpt = QStringLiteral("Twelve invoices are older than sixty days.");
    meeting.topics[0].references.append(reference);
    MeetingChatMessage question{QUuid::createUuid(), QStringLiteral("user"), QStringLiteral("Which point are we on?"), QDateTime::currentDateTimeUtc()};
    MeetingChatMessage reply{QUuid::createUuid(), QStringLiteral("assistant"), QStringLiteral("You’re on point 1 of 3: Invoices."),
                             QDateTime::currentDateTimeUtc()};
    meeting.chat = {question, reply};
    open(meeting);
    // 820 wide by 600 tall is the small window; every label must fit there.
    auto tab = makeTab(820);
    tab->resize(820, 600);
    for (const auto& [appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        KitAppearance::apply(tab.get(), appearance);
        testsupport::processEvents();
        // Each appearance is applied, laid out and saved as an image at scale 2.0.
        EXPECT_TRUE(screenrender::savePng(tab.get(), QStringLiteral("meeting-tab-%1.png").arg(QLatin1String(name)), 2.0));
    }
    // No text may be clipped in the last appearance applied, dark.
    EXPECT_EQ(screenrender::clippedTexts(tab.get()), QStringList());

    // A cited document opens through the workspace's preview.
    tab->guidanceView()->referenceCards().first()->click();
    ASSERT_EQ(opened.size(), 1);
    // The press goes to the opener from makeTab, carrying the page.
    EXPECT_EQ(opened[0].page, std::optional<int>(4));
}

} // namespace

// The point editor is a window of its own: each opening takes the appearance the workspace has
// then, not the desktop's nor the one of its last opening.
TEST_F(MeetingTabViewsTest, TheEditorOpensInTheAppearanceOfTheWorkspace)
{
    open(plannedMeeting());
    // The desktop palette is saved and set to light so an editor following the application would
    // show light.
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(ThemePalette::make(Appearance::light));
    QWidget window;
    MeetingConversationTab tab(*controller, capture.defaults, clampWidths, {}, &window);
    MeetingTopicEditor* editor = tab.topicEditor();
    // Dark, light, dark: each opening must take the window's appearance at that moment, not the
    // one from its previous opening.
    for (const Appearance appearance : {Appearance::dark, Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&window, appearance);
        editor->openFor(topic(0));
        EXPECT_EQ(KitPainter::appearance(editor), appearance);
        // Closing with reject leaves the session unchanged before the next opening.
        editor->reject();
    }
    QApplication::setPalette(desktop);
}

// The user's chosen appearance, not the desktop's, decides the colours the cards and handles
// paint with: a dark window on a light desktop gets dark cards.
TEST_F(MeetingTabViewsTest, CardsPaintInTheWindowsAppearanceNotTheDesktops)
{
    const QPalette desktop = QApplication::palette();
    // The application palette is light while the window is set to dark.
    QApplication::setPalette(ThemePalette::make(Appearance::light));
    QWidget window;
    KitAppearance::apply(&window, Appearance::dark);
    MeetingTopic topic;
    topic.title = QStringLiteral("Budget");
    // The card is a child of the dark window, so it inherits its appearance.
    auto* card = new MeetingTopicCard(topic, 0, false, &window);
    card->resize(240, 90);
    window.resize(260, 110);
    // grab renders the card without showing it, and the palette is restored straight after, before
    // any check can end the test.
    const QImage image = card->grab().toImage();
    QApplication::setPalette(desktop);
    // A point inside the rounded shape, away from its text and buttons.
    const QColor fill = image.pixelColor(image.width() - 6, image.height() / 2);
    // A lightness under 128 means a dark fill; on failure the colour is printed in ARGB hex.
    EXPECT_LT(fill.lightness(), 128) << qPrintable(fill.name(QColor::HexArgb));
}
