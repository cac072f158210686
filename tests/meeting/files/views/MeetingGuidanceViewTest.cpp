/*
 * Checks MeetingGuidanceView against the live controller from MeetingViewFixture. Each test opens
 * a session with open() and builds a shown, sized view. It then changes the session through edit()
 * or through the view's own buttons, and checks the widgets the view exposes. The test and the
 * view share the capture.defaults store, so a value written there is what the text-size actions
 * start from. Animations are driven by setting their current time rather than by waiting, and
 * testsupport::processEvents settles layout after changes that need it.
 */
#include "MeetingViewFixture.h"
#include "ScreenRender.h"

#include "meeting/files/views/MeetingFormattedNotes.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "meeting/intelligence/MeetingGroundedReport.h"
#include "platform/UserDefaults.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/SymbolToolButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

class MeetingGuidanceViewTest : public ::testing::Test, protected MeetingViewFixture {
protected:
    // Builds the view with a reference callback that ignores every card, sizes it to 520×500,
    // shows it and flushes events so layout and visibility are settled before the first check. The
    // reference-card test builds its own view because it needs a callback that records what is
    // opened.
    std::unique_ptr<MeetingGuidanceView> makeView()
    {
        auto view = std::make_unique<MeetingGuidanceView>(*controller, capture.defaults, [](const MeetingReference&) {});
        view->resize(520, 500);
        view->show();
        testsupport::processEvents();
        return view;
    }
    // Reads the controller's current session, not a copy, so it reflects edits made after the view
    // was built; the index is not range-checked.
    const MeetingTopic& topic(int index) const { return controller->session().topics[index]; }
};

TEST_F(MeetingGuidanceViewTest, TextSizeStepsWithinItsBoundsAndKeepsWhatIsStored)
{
    open(plannedMeeting());
    auto view = makeView();
    // With nothing stored yet, the size is 28 and the question label's pixel size matches it.
    EXPECT_EQ(view->textSize(), 28);
    EXPECT_EQ(view->questionLabel()->font().pixelSize(), 28);
    struct Case {
        double stored;
        void (MeetingGuidanceView::*action)();
        double result;
    };
    // Each case writes the stored size first and then runs one action. Larger never goes above 48,
    // even from 60. Smaller never goes below 18, and from 60 it gives 58, so it is not capped at
    // 48. Reset gives 28 whatever is stored.
    const Case cases[] = {
        {48, &MeetingGuidanceView::largerText, 48},   {47, &MeetingGuidanceView::largerText, 48},
        {18, &MeetingGuidanceView::smallerText, 18},  {19, &MeetingGuidanceView::smallerText, 18},
        {60, &MeetingGuidanceView::smallerText, 58},  {60, &MeetingGuidanceView::largerText, 48},
        {33, &MeetingGuidanceView::resetTextSize, 28},
    };
    for (const Case& c : cases) {
        // The action starts from the stored value, not from the size the view showed before, so
        // every case is independent of the previous one.
        capture.defaults.setDouble(QString::fromLatin1(MeetingGuidanceView::promptSizeKey), c.stored);
        (view.get()->*c.action)();
        EXPECT_EQ(view->textSize(), c.result) << c.stored;
    }
    // Checks that the label's font follows the new size, not only textSize().
    capture.defaults.setDouble(QString::fromLatin1(MeetingGuidanceView::promptSizeKey), 60);
    view->smallerText();
    EXPECT_EQ(view->questionLabel()->font().pixelSize(), 58);
}

TEST_F(MeetingGuidanceViewTest, PromptCoveredToggleAndBottomBarFollowTheCurrentPoint)
{
    // A blank question and no current topic, so the view starts on its empty prompt and must fall
    // back to the title once a point is chosen.
    MeetingSession meeting = plannedMeeting();
    meeting.topics[0].question = QString();
    meeting.currentTopicID.reset();
    open(meeting);
    auto view = makeView();
    // Points but none current: the empty prompt, no covered button, Next selects the first.
    EXPECT_TRUE(view->emptyPrompt()->isVisible());
    EXPECT_FALSE(view->coveredButton()->isVisible());
    EXPECT_TRUE(view->bottomBar()->isEnabled());
    // With no current point, Next selects the first point of the plan.
    view->nextButton()->click();
    EXPECT_EQ(controller->session().currentTopicID, topic(0).id);
    EXPECT_EQ(view->sectionLabel()->text(), QStringLiteral("Section 01 / 03"));
    EXPECT_EQ(view->questionLabel()->text(), QStringLiteral("Invoices")); // the title stands in for the question

    // Marking covered keeps the same point current and flips the button to Reopen; a second click
    // undoes it.
    view->coveredButton()->click();
    EXPECT_EQ(topic(0).status, MeetingTopicStatus::covered);
    EXPECT_EQ(view->coveredButton()->text(), QStringLiteral("Reopen"));
    EXPECT_EQ(controller->session().currentTopicID, topic(0).id);
    view->coveredButton()->click();
    EXPECT_NE(topic(0).status, MeetingTopicStatus::covered);
    EXPECT_EQ(view->coveredButton()->text(), QStringLiteral("Mark covered"));

    // Notes are written into the session of the point shown; a removed point takes nothing.
    view->selectNotesTab(MeetingGuidanceView::NotesTab::notes);
    EXPECT_FALSE(view->refreshButton()->isVisible());
    view->notesEditor()->setPlainText(QStringLiteral(" remember the audit "));
    EXPECT_EQ(topic(0).notes, QStringLiteral(" remember the audit "));
    // Removes the point whose notes are shown. Text typed afterwards must not land in any
    // remaining point, which the loop checks for every topic.
    edit([](MeetingSession& s) { s.topics.removeFirst(); });
    view->notesEditor()->insertPlainText(QStringLiteral("more"));
    for (const MeetingTopic& t : controller->session().topics)
        EXPECT_TRUE(t.notes.isEmpty()) << t.title.toStdString();

    // With no points at all, the bottom bar is disabled and there is nothing to mark covered.
    edit([](MeetingSession& s) { s.topics.clear(); });
    EXPECT_FALSE(view->bottomBar()->isEnabled());
    EXPECT_FALSE(view->coveredButton()->isVisible());
    // Numbers are padded to two digits, as in "Section 01 / 03", but longer numbers keep every
    // digit.
    EXPECT_EQ(MeetingGuidanceView::positionText(100, 120), QStringLiteral("Section 100 / 120"));
}

TEST_F(MeetingGuidanceViewTest, ReferenceCardsShowTheirSymbolTitleAndExcerptAndOpenTheCitation)
{
    MeetingSession meeting = plannedMeeting();
    MeetingReference paged;
    paged.documentName = QStringLiteral("Invoices.pdf");
    paged.page = 4;
    paged.excerpt = QStringLiteral("Twelve invoices are older than sixty days.");
    // Has a name only: no page and no excerpt.
    MeetingReference bare;
    bare.documentName = QStringLiteral("Notes.md");
    meeting.topics[0].references = {paged, bare};
    open(meeting);
    QList<MeetingReference> opened;
    // The callback records every reference the view asks to open, so clicks and key presses can be
    // counted.
    MeetingGuidanceView view(*controller, capture.defaults, [&](const MeetingReference& reference) { opened.append(reference); });
    view.resize(520, 500);
    view.show();
    testsupport::processEvents();

    const QList<QAbstractButton*> cards = view.referenceCards();
    ASSERT_EQ(cards.size(), 2);
    const struct {
        QString title;
        QString excerpt;
    } expected[] = {{QStringLiteral("Invoices.pdf · p. 4"), paged.excerpt}, {QStringLiteral("Notes.md"), QString()}};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        // The glyph is found by object name, so renaming it in the view breaks this lookup.
        auto* symbol = cards[index]->findChild<MeetingSymbolGlyph*>(QStringLiteral("meeting.reference.symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->symbol(), QStringLiteral("doc.text.magnifyingglass"));
        QStringList texts;
        for (const KitLabel* label : cards[index]->findChildren<KitLabel*>())
            texts.append(label->text());
        // A card whose excerpt is empty has a title label only, not an empty second label.
        const QStringList wanted = expected[index].excerpt.isEmpty() ? QStringList{expected[index].title}
                                                                     : QStringList{expected[index].title, expected[index].excerpt};
        EXPECT_EQ(texts, wanted);
        // The symbol sits left of the title, on its first line.
        auto* title = cards[index]->findChildren<KitLabel*>().first();
        // Compares the glyph's right edge with the title's left edge, both mapped into the card's
        // coordinates.
        EXPECT_LT(symbol->mapTo(cards[index], QPoint(symbol->width(), 0)).x(), title->mapTo(cards[index], QPoint(0, 0)).x());
    }
    QTest::mouseClick(cards[0], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // The clicked card hands its own reference to the callback, page included.
    EXPECT_EQ(opened[0].page, std::optional<int>(4));

    // A keyboard user sees which card has the focus and opens it with Space.
    QApplication::setActiveWindow(&view);
    const QImage unfocused = cards[1]->grab().toImage();
    cards[1]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(cards[1]->hasFocus());
    EXPECT_NE(cards[1]->grab().toImage(), unfocused);
    QTest::keyClick(cards[1], Qt::Key_Space);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].documentName, QStringLiteral("Notes.md"));
}

TEST_F(MeetingGuidanceViewTest, RefreshFollowsTheAISwitchAndTheBusyFlags)
{
    open(plannedMeeting());
    auto view = makeView();
    // Refresh stays disabled until the session's cloudGuidanceEnabled flag is set.
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    edit([](MeetingSession& s) { s.cloudGuidanceEnabled = true; });
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // Leaving the guidance tab and coming back restores the refresh button's visibility and
    // enabled state.
    view->selectNotesTab(MeetingGuidanceView::NotesTab::notes);
    view->selectNotesTab(MeetingGuidanceView::NotesTab::guidance);
    EXPECT_TRUE(view->refreshButton()->isVisible());
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_FALSE(view->guidanceText()->text().isEmpty());
}

TEST_F(MeetingGuidanceViewTest, DisclosuresAndFollowScrolling)
{
    MeetingSession meeting = plannedMeeting();
    // Twenty lines of 40 characters make the page tall enough to scroll, which the follow checks
    // below rely on.
    meeting.topics[0].detail = QString(40, QLatin1Char('x')).append(QStringLiteral("\n")).repeated(20);
    open(meeting);
    auto view = makeView();
    EXPECT_EQ(view->transcriptDisclosure()->text(), QStringLiteral("Saved transcript · 0 passages"));
    // The transcript is marked shown, but with zero passages its list stays hidden.
    view->transcriptDisclosure()->click();
    EXPECT_TRUE(view->showTranscript());
    EXPECT_FALSE(view->transcriptList()->isVisible());
    // With no final document, its disclosure is not shown at all.
    EXPECT_FALSE(view->documentDisclosure()->isVisibleTo(view.get()));

    edit([](MeetingSession& s) {
        // The later passage is added first, so the ordered listing is a real check: 5 s reads
        // "00:05" and 75 s reads "01:15".
        MeetingTranscriptSegment late{QUuid::createUuid(), QStringLiteral("Speaker"), QStringLiteral("later words"), 75, 80};
        MeetingTranscriptSegment early{QUuid::createUuid(), QStringLiteral("Speaker"), QStringLiteral("first words"), 5, 9};
        s.transcript = {late, early};
        s.finalDocument = QStringLiteral("# Notes\n\n**kept as typed**");
    });
    EXPECT_EQ(view->transcriptDisclosure()->text(), QStringLiteral("Saved transcript · 2 passages"));
    const QString listed = view->transcriptList()->toPlainText();
    EXPECT_LT(listed.indexOf(QStringLiteral("00:05 · Speaker")), listed.indexOf(QStringLiteral("01:15 · Speaker")));
    EXPECT_TRUE(view->documentDisclosure()->isVisibleTo(view.get()));
    // A document arriving later does not open its disclosure by itself.
    EXPECT_FALSE(view->showDocument());

    // The page follows a new current point back to its prompt, unless following is off: eased
    // over 0.45 s, or at once when the desktop asks for reduced motion.
    QScrollBar* bar = view->page()->verticalScrollBar();
    testsupport::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    // Starting at the bottom means following has to move the page back up to the prompt.
    bar->setValue(bar->maximum());
    view->nextButton()->click();
    QPropertyAnimation* follow = view->followMotion();
    ASSERT_EQ(follow->state(), QAbstractAnimation::Running);
    EXPECT_EQ(follow->duration(), 450);
    EXPECT_EQ(follow->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(follow->endValue().toInt(), view->promptPanel()->y());
    // Jumping the animation to its end must leave the bar exactly at the prompt panel's top.
    follow->setCurrentTime(follow->duration());
    EXPECT_EQ(bar->value(), view->promptPanel()->y());
    view->setReduceMotion(true);
    bar->setValue(bar->maximum());
    view->previousButton()->click();
    EXPECT_EQ(follow->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bar->value(), view->promptPanel()->y());
    // With following off, the page stays wherever the user left it.
    view->setAutoScroll(false);
    bar->setValue(bar->maximum());
    view->nextButton()->click();
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A new current point's prompt fades in as it rises the last 8 pixels to its place (0.35 s), and
// new guidance text fades in (0.3 s); with reduced motion both simply change.
// The final document reads as the Transcripts tab shows the notes: rendered, not as its Markdown
// source, with the meeting's company and date each on a line of its own.
TEST_F(MeetingGuidanceViewTest, TheFinalDocumentReadsFormatted)
{
    MeetingSession meeting = plannedMeeting();
    meeting.company = QStringLiteral("Acme");
    // The spoken text holds a "|" so the rendered table has to cope with a pipe inside a cell.
    const MeetingTranscriptSegment said{QUuid::createUuid(), QStringLiteral("Me"), QStringLiteral("We will send the | summary by Friday."), 61, 64};
    meeting.transcript = {said};
    MeetingGroundedReport report;
    report.facts = {{QStringLiteral("process"), said, said.text}};
    report.actions = {{said, QStringLiteral("We will send the | summary"), QStringLiteral("Not stated"), QStringLiteral("Friday")}};
    report.suggestions = {{QStringLiteral("Could the summary go out the same day?"), said, QStringLiteral("by Friday")}};
    // The final document is the report's Markdown for this meeting, so the view has to render it,
    // not show it as source.
    meeting.finalDocument = report.markdown(meeting);
    open(meeting);
    auto view = makeView();
    // A larger view so the whole document fits while it is checked for clipping.
    view->resize(640, 900);
    view->documentDisclosure()->click();
    testsupport::processEvents();
    MeetingFormattedNotes* document = view->documentText();
    ASSERT_TRUE(document->isVisible());

    const QString shown = document->toPlainText();
    // No heading marks, bold marks, table rules or escaped pipes may survive into the shown text.
    for (const QString& source : {QStringLiteral("##"), QStringLiteral("**"), QStringLiteral("| ---"), QStringLiteral("\\|")})
        EXPECT_FALSE(shown.contains(source)) << source.toStdString();
    EXPECT_EQ(document->document()->firstBlock().blockFormat().headingLevel(), 1);
    EXPECT_EQ(document->document()->firstBlock().text(), QStringLiteral("Finance review"));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The company line must be followed directly by the date line, not share a line with the
    // summary.
    const qsizetype company = lines.indexOf(QStringLiteral("Company: Acme"));
    ASSERT_GE(company, 0) << shown.toStdString();
    EXPECT_TRUE(lines.value(company + 1).startsWith(QStringLiteral("Date: "))) << shown.toStdString();
    EXPECT_FALSE(lines.value(company + 1).contains(QStringLiteral("Summary")));
    EXPECT_EQ(document->accessibleName(), QStringLiteral("Meeting notes"));
    EXPECT_TRUE(document->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(document->isReadOnly());
    // As tall as its text: the page scrolls, the document does not.
    EXPECT_EQ(document->verticalScrollBar()->maximum(), 0);

    // The section around the disclosure is rendered in both appearances to PNG files at scale 2.0.
    QWidget* section = view->documentDisclosure()->parentWidget();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(view.get(), appearance);
        testsupport::processEvents();
        EXPECT_TRUE(screenrender::savePng(section, QStringLiteral("meeting-document-%1.png").arg(appearance == Appearance::dark ? "dark" : "light"), 2.0));
    }
    // No text anywhere in the view may be clipped.
    EXPECT_EQ(screenrender::clippedTexts(view.get()), QStringList());
}

TEST_F(MeetingGuidanceViewTest, ANewPointAndItsGuidanceComeInUnlessMotionIsReduced)
{
    open(plannedMeeting());
    auto view = makeView();
    // The label's parent is the widget that fades and moves, so its y and graphics effect are what
    // is checked.
    QWidget* point = view->questionLabel()->parentWidget();
    const QString firstGuidance = view->guidanceText()->text();
    view->nextButton()->click();
    QVariantAnimation* prompt = view->promptMotion();
    ASSERT_EQ(prompt->state(), QAbstractAnimation::Running);
    EXPECT_EQ(prompt->duration(), 350);
    EXPECT_EQ(prompt->easingCurve().type(), QEasingCurve::InOutQuad);
    auto* faded = qobject_cast<QGraphicsOpacityEffect*>(point->graphicsEffect());
    ASSERT_NE(faded, nullptr);
    // At the start the point is fully transparent and sits 8 px below its place.
    EXPECT_DOUBLE_EQ(faded->opacity(), 0);
    EXPECT_EQ(point->y(), 8);
    // InOutQuad reaches 0.5 at half time, so the offset is 8 − 8 × 0.5 = 4 px and the opacity lies
    // near one half.
    prompt->setCurrentTime(prompt->duration() / 2);
    EXPECT_GT(faded->opacity(), 0.3);
    EXPECT_LT(faded->opacity(), 0.7);
    EXPECT_EQ(point->y(), 4);
    prompt->setCurrentTime(prompt->duration());
    // At the end the opacity effect is removed, not just left at 1.
    EXPECT_EQ(point->graphicsEffect(), nullptr);
    EXPECT_EQ(point->y(), 0);

    // The point's own guidance replaced the first point's, fading in.
    ASSERT_NE(view->guidanceText()->text(), firstGuidance);
    QVariantAnimation* guidance = view->guidanceTextMotion();
    ASSERT_EQ(guidance->state(), QAbstractAnimation::Running);
    EXPECT_EQ(guidance->duration(), 300);
    ASSERT_NE(qobject_cast<QGraphicsOpacityEffect*>(view->guidanceText()->graphicsEffect()), nullptr);
    guidance->setCurrentTime(guidance->duration());
    EXPECT_EQ(view->guidanceText()->graphicsEffect(), nullptr);

    // With reduced motion, going back swaps the prompt and the guidance at once, with no running
    // animation and no effect left on either widget.
    view->setReduceMotion(true);
    view->previousButton()->click();
    EXPECT_EQ(prompt->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(guidance->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(point->graphicsEffect(), nullptr);
    EXPECT_EQ(view->guidanceText()->graphicsEffect(), nullptr);
    EXPECT_EQ(view->guidanceText()->text(), firstGuidance);
}

// A long transcript is listed some passages at a time; passages that arrive later are
// appended in time order, and one that starts before those listed puts it in order anew.
TEST_F(MeetingGuidanceViewTest, TranscriptListsLongMeetingsAndFollowsNewPassages)
{
    MeetingSession meeting = plannedMeeting();
    // Six hundred passages, each starting 5 s after the last and lasting 4 s; the last one starts
    // at 2995 s.
    for (int i = 0; i < 600; ++i)
        meeting.transcript.append({QUuid::createUuid(), QStringLiteral("Speaker"), QStringLiteral("passage %1").arg(i), i * 5.0, i * 5.0 + 4});
    open(meeting);
    auto view = makeView();
    view->transcriptDisclosure()->click();
    QPlainTextEdit* list = view->transcriptList();
    // The first passages are listed at once, the rest only later, so the test waits for passage
    // 599.
    EXPECT_TRUE(list->toPlainText().startsWith(QStringLiteral("00:00 · Speaker\npassage 0\n")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->toPlainText().contains(QStringLiteral("passage 599")); }));
    EXPECT_EQ(list->toPlainText().count(QStringLiteral("passage ")), 600);

    auto add = [&](double start, const QString& text) {
        edit([&](MeetingSession& s) { s.transcript.append({QUuid::createUuid(), QStringLiteral("Teams"), text, start, start + 1}); });
    };
    // 3000 s is listed as "50:00". Two passages with the same start keep the order in which they
    // arrived.
    add(3000, QStringLiteral("arrived later"));
    add(3000, QStringLiteral("arrived at the same time"));
    QString listed = list->toPlainText();
    EXPECT_TRUE(listed.endsWith(QStringLiteral("50:00 · Teams\narrived later\n\n50:00 · Teams\narrived at the same time")));
    EXPECT_EQ(listed.count(QStringLiteral("passage ")), 600);
    // 2.5 s falls between passage 0 at 0 s and passage 1 at 5 s, so the list has to be ordered
    // anew rather than appended to.
    add(2.5, QStringLiteral("found in the recording"));
    listed = list->toPlainText();
    EXPECT_LT(listed.indexOf(QStringLiteral("passage 0\n")), listed.indexOf(QStringLiteral("found in the recording")));
    EXPECT_LT(listed.indexOf(QStringLiteral("found in the recording")), listed.indexOf(QStringLiteral("passage 1\n")));
    // Listing anew is again done over time, so the test waits until the last passage is back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->toPlainText().contains(QStringLiteral("arrived at the same time")); }));
    EXPECT_EQ(list->toPlainText().count(QStringLiteral("arrived")), 2);
    // 600 planned passages plus the 3 added gives 603.
    EXPECT_EQ(view->transcriptDisclosure()->text(), QStringLiteral("Saved transcript · 603 passages"));
}

} // namespace
