/*
 * Tests the helpers in MeetingAssistantActions that classify chat text: normalising it, spotting
 * edit, removal and all-points requests, and recognising edit proposals and their confirmation. It
 * also tests MeetingIntelligence::navigationTarget, which picks a point of the plan from a chat
 * message. Most checks run a table of cases through one function and stream the text on failure to
 * name the failing case.
 */
#include "meeting/intelligence/MeetingAssistantActions.h"
#include "meeting/intelligence/MeetingIntelligence.h"

#include <gtest/gtest.h>

namespace actions = MeetingAssistantActions;

namespace {

// One table row: the message and whether the function under test should accept it.
struct TextCase {
    const char* text;
    bool expected;
};

// Decodes as UTF-8 so literals with accents, dashes and curly quotes reach the functions intact.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(MeetingAssistantActionsTest, NormalisedText)
{
    // Accents are dropped, runs of punctuation and dashes become single spaces, and the result is
    // trimmed and lower-cased.
    EXPECT_EQ(actions::normalizedText(text("  Café—Agenda: item #3!  ")), QStringLiteral("cafe agenda item 3"));
    // The apostrophe becomes a space, giving the "don t" form the negation cases below are written
    // in.
    EXPECT_EQ(actions::normalizedText(text("Don't")), QStringLiteral("don t"));
    EXPECT_EQ(actions::normalizedText(text("WHICH PÖINT")), QStringLiteral("which point"));
    // Text made only of punctuation normalises to an empty string.
    EXPECT_EQ(actions::normalizedText(text(" !? ")), QString());
}

TEST(MeetingAssistantActionsTest, EditIntents)
{
    // Questions, suggestions and negated requests are not edits, but a suggestion followed by "and
    // apply them" is.
    const TextCase editRequests[] = {
        {"Please can you rename slide 2 to Budget", true},
        {"Don't change anything", false},
        {"What should we change?", false},
        {"Suggest better titles", false},
        {"Suggest better titles and apply them", true},
        {"Give each slide a shorter title", true},
        {"Make no changes", false},
        {"", false},
        {"I would like to know how to add a slide", false},
    };
    for (const TextCase& testCase : editRequests)
        EXPECT_EQ(actions::isEditRequest(text(testCase.text)), testCase.expected) << testCase.text;

    // The input is already normalised. A term counts when any occurrence is not negated, so the
    // later "add a closing slide" wins over the earlier "don t want to add".
    const TextCase unnegated[] = {
        {"do not add a slide", false},
        {"don t want to add anything but please add a closing slide", true},
        {"never create one", false},
        {"create a slide", true},
        {"nothing to see", false},
    };
    for (const TextCase& testCase : unnegated)
        EXPECT_EQ(actions::containsUnnegatedTerm(text(testCase.text), QStringLiteral("add|create")), testCase.expected) << testCase.text;
    // A pattern that is not a valid expression matches nothing rather than matching the term.
    EXPECT_FALSE(actions::containsUnnegatedTerm(QStringLiteral("add it"), QStringLiteral("add|(")));

    // A removal needs a slide given by number or by name. Removing something from the slides, a
    // bare "it" or a negated removal is not one.
    const TextCase removals[] = {
        {"remove 3", true},
        {"delete the number 4 slide", true},
        {"remove the pricing slide", true},
        {"remove the jargon from the slides", false},
        {"don t remove any slides", false},
        {"remove it", false},
    };
    for (const TextCase& testCase : removals)
        EXPECT_EQ(actions::isRemovalRequest(text(testCase.text)), testCase.expected) << testCase.text;

    // Only the plain "all"/"every" forms count; "all the", an exception, a removal or a negation
    // each make the request fail.
    const TextCase allPoints[] = {
        {"rewrite all slide titles", true},
        {"rewrite all the slide titles", false},
        {"shorten every question", true},
        {"shorten every question except the first", false},
        {"remove all the slides", false},
        {"don't shorten every question", false},
    };
    for (const TextCase& testCase : allPoints)
        EXPECT_EQ(actions::isAllPointsUpdateRequest(text(testCase.text)), testCase.expected) << testCase.text;
}

TEST(MeetingAssistantActionsTest, ProposalsAndTheirConfirmation)
{
    const QString proposal = QStringLiteral("I could rename slide 2 to “Budget”. Would you like me to apply that change?");
    EXPECT_TRUE(actions::isEditProposal(proposal));
    EXPECT_FALSE(actions::isEditProposal(QStringLiteral("Would you like a summary of the plan?")));
    EXPECT_FALSE(actions::isEditProposal(QStringLiteral("Shall I leave the plan as it is? I will not change it.")));

    // A plain yes confirms, and the request is a fixed instruction followed by the proposal's own
    // text.
    const std::optional<QString> confirmed = actions::confirmedProposalRequest(QStringLiteral("Yes, please."), proposal);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, QStringLiteral("Apply exactly the discussion-point changes in this proposal that I now confirm. Do not make "
                                         "unrelated changes. Confirmed proposal:\n")
                              + proposal);
    // A yes with changes attached, or a yes to text that is not a proposal, confirms nothing.
    EXPECT_FALSE(actions::confirmedProposalRequest(QStringLiteral("yes but shorter"), proposal));
    EXPECT_FALSE(actions::confirmedProposalRequest(QStringLiteral("Go ahead"), QStringLiteral("The budget is on slide 2.")));
}

TEST(MeetingAssistantActionsTest, EditContextIgnoresGuidanceAndProgress)
{
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.topics = {MeetingTopic{}, MeetingTopic{}};
    meeting.topics[0].title = QStringLiteral("Budget");

    // Guidance text, its fingerprint and timestamp, an in-progress status and the current point do
    // not change the edit context.
    MeetingSession guided = meeting;
    guided.topics[0].facilitatorGuidance = QStringLiteral("Ask who signs.");
    guided.topics[0].facilitatorGuidanceFingerprint = QStringLiteral("abc");
    guided.topics[0].facilitatorGuidanceUpdatedAt = QDateTime::currentDateTimeUtc();
    guided.topics[1].status = MeetingTopicStatus::inProgress;
    guided.currentTopicID = guided.topics[1].id;
    EXPECT_TRUE(actions::hasSameEditContext(meeting, guided));

    MeetingSession covered = meeting;
    covered.topics[1].status = MeetingTopicStatus::covered;
    MeetingSession noted = meeting;
    noted.topics[0].notes = QStringLiteral("x");
    MeetingSession reordered = meeting;
    reordered.topics.swapItemsAt(0, 1);
    MeetingSession transcribed = meeting;
    transcribed.transcript.append(MeetingTranscriptSegment{});
    // A covered status, notes, a new order or a new transcript passage each do.
    for (const MeetingSession& changed : {covered, noted, reordered, transcribed})
        EXPECT_FALSE(actions::hasSameEditContext(meeting, changed));
}

TEST(MeetingNavigationTest, TargetsOfTheChatsNavigation)
{
    MeetingSession meeting = MeetingSession::newDraft();
    for (const char* title : {"Welcome", "Budget & Timeline", "Budget", "Next steps"}) {
        MeetingTopic topic;
        topic.title = text(title);
        meeting.topics.append(topic);
    }
    // "Budget" at index 2 is current, so next is index 3 and previous is index 1.
    meeting.currentTopicID = meeting.topics[2].id;

    struct Case {
        const char* message;
        int expected; // position in the plan; -1 = none
    };
    // A full title wins over a longer title containing it, and "and" matches "&". Ordinals and
    // point numbers count from 1. "previous one" is not enough while "previous point" is, and 0 or
    // a number too large for an integer gives no target.
    const Case cases[] = {
        {"go to budget", 2},
        {"let’s go to budget and timeline", 1},
        {"Let's go to Budget & Timeline", 1},
        {"switch to the next topic please", 3},
        {"go to the 3rd point", 2},
        {"go to point 9", -1},
        {"go to last", 3},
        {"go back to the previous one", -1},
        {"go back to the previous point", 1},
        {"jump to the second", 1},
        {"focus on point 1 now please", 0},
        {"what about the budget", -1},
        {"go to 0", -1},
        {"go to 99999999999999999999999", -1},
    };
    for (const Case& testCase : cases) {
        const std::optional<QUuid> target = MeetingIntelligence::navigationTarget(text(testCase.message), meeting);
        if (testCase.expected < 0)
            EXPECT_FALSE(target) << testCase.message;
        else
            EXPECT_EQ(target, meeting.topics[testCase.expected].id) << testCase.message;
    }

    // Relative moves need a current point and fail past either end of the plan.
    MeetingSession noneCurrent = meeting;
    noneCurrent.currentTopicID.reset();
    EXPECT_FALSE(MeetingIntelligence::navigationTarget(QStringLiteral("go to next"), noneCurrent));
    MeetingSession firstCurrent = meeting;
    firstCurrent.currentTopicID = meeting.topics[0].id;
    EXPECT_FALSE(MeetingIntelligence::navigationTarget(QStringLiteral("go to previous"), firstCurrent));
    MeetingSession lastCurrent = meeting;
    lastCurrent.currentTopicID = meeting.topics[3].id;
    EXPECT_FALSE(MeetingIntelligence::navigationTarget(QStringLiteral("go to next"), lastCurrent));

    // Two points with the same title make the name ambiguous, so no target; an empty plan has none
    // either.
    MeetingSession twins = meeting;
    twins.topics[0].title = QStringLiteral("Budget");
    EXPECT_FALSE(MeetingIntelligence::navigationTarget(QStringLiteral("go to budget"), twins));
    EXPECT_FALSE(MeetingIntelligence::navigationTarget(QStringLiteral("go to budget"), MeetingSession::newDraft()));
}
