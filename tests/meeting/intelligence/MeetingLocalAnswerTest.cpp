/*
 * Checks localMeetingAnswer, which answers "which point are we on" questions from the session
 * alone and returns no value for anything that needs the model. The answer gives the current
 * point's position and title and adds its question when one is set. When the question also asks
 * what the documents say, it appends ranked source quotes, or a note that no files are attached or
 * that nothing matched.
 */
#include "meeting/intelligence/MeetingLocalAnswer.h"

#include <gtest/gtest.h>

namespace {

// The middle of three points is current, so the expected statement reads point 2 of 3.
MeetingSession threePoints()
{
    MeetingSession meeting = MeetingSession::newDraft();
    for (const char* title : {"Welcome", "Budget", "Close"}) {
        MeetingTopic topic;
        topic.title = QString::fromUtf8(title);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[1].id;
    return meeting;
}

// Pages are numbered from one in list order.
MeetingDocument document(const QString& name, const QStringList& pages)
{
    MeetingDocument result;
    result.name = name;
    for (qsizetype index = 0; index < pages.size(); ++index)
        result.pages.append(MeetingDocumentPage{static_cast<int>(index + 1), pages[index]});
    return result;
}

const QString statement = QStringLiteral("You’re on point 2 of 3: Budget.");

} // namespace

TEST(MeetingLocalAnswerTest, WhichQuestionsAreAnsweredLocally)
{
    const MeetingSession meeting = threePoints();
    struct Case {
        const char* question;
        std::optional<QString> answer;
    };
    // Upper case, an accented letter, filler such as please or briefly, and the synonyms point,
    // topic and agenda item still count as the local question. An added "why", a plural, a
    // property such as a deadline, or a pure document question does not count.
    const Case cases[] = {
        {"Which point are we on?", statement},
        {"What's the current topic, briefly please?", statement},
        {"WHICH PÖINT ARE WE ON", statement},
        {"please what is our selected agenda item", statement},
        {"Which topic is open? Keep your answer short.", statement},
        {"Which topic is open and what do the documents say about it?",
         statement + QStringLiteral("\n\nNo background files are attached to this meeting yet.")},
        {"Which topic is open and why?", std::nullopt},
        {"Which points are open?", std::nullopt},
        {"What is the current point's deadline?", std::nullopt},
        {"What do my documents say about this point?", std::nullopt},
        {"Tell me about the budget", std::nullopt},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(localMeetingAnswer(QString::fromUtf8(testCase.question), meeting), testCase.answer) << testCase.question;

    // The stored question is appended exactly as stored, leading and trailing spaces included.
    MeetingSession withQuestion = meeting;
    withQuestion.topics[1].question = QStringLiteral(" Who owns the budget? ");
    EXPECT_EQ(localMeetingAnswer(QStringLiteral("Which point are we on?"), withQuestion),
              statement + QStringLiteral("\n\nQuestion:  Who owns the budget? "));

    // With no current point, the same hint comes back whether or not documents are attached and
    // asked about.
    const QString noPoint = QStringLiteral("There is no current discussion point yet. Add a point or prepare a discussion plan in Setup.");
    MeetingSession empty = MeetingSession::newDraft();
    empty.documents = {document(QStringLiteral("a.md"), {QStringLiteral("Budget")})};
    EXPECT_EQ(localMeetingAnswer(QStringLiteral("which point are we on and what do the files say about it"), empty), noPoint);
    EXPECT_EQ(localMeetingAnswer(QStringLiteral("which point are we on"), empty), noPoint);
}

TEST(MeetingLocalAnswerTest, DocumentQuotesAreRankedAndDeduplicated)
{
    MeetingSession meeting = threePoints();
    meeting.topics[1].title = QStringLiteral("Invoice approval");
    meeting.topics[1].question = QStringLiteral("Who signs invoice approval?");
    // Page 2 repeats page 1 apart from case and the final mark and is left out. Only three
    // excerpts are quoted, so page 4 and "Approval is logged." on page 5 do not appear, and the
    // Markdown excerpt carries no page number.
    meeting.documents = {document(QStringLiteral("Report.pdf"), {QStringLiteral("Invoice approval needs two signatures."),
                                                                 QStringLiteral("invoice APPROVAL needs two signatures!"),
                                                                 QStringLiteral("Every invoice is scanned."), QStringLiteral("Nothing relevant here at all."),
                                                                 QStringLiteral("Approval is logged.")}),
                         document(QStringLiteral("notes.md"), {QStringLiteral("Approval signs off each invoice.")})};
    // Asking about both the point and the documents adds the excerpt section after the point's
    // question.
    const QString asked = QStringLiteral("What is the current point, and what do the documents say about it?");
    EXPECT_EQ(localMeetingAnswer(asked, meeting),
              QStringLiteral("You’re on point 2 of 3: Invoice approval.\n\nQuestion: Who signs invoice approval?\n\n"
                             "Relevant source excerpts (quoted directly):\n\n“Approval signs off each invoice.” [notes.md]\n\n"
                             "“Invoice approval needs two signatures.” [Report.pdf, p. 1]\n\n“Every invoice is scanned.” [Report.pdf, p. 3]"));

    // Only short words and stop words: nothing to match.
    meeting.topics[1].title = QStringLiteral("The point");
    meeting.topics[1].question = QStringLiteral("What is it?");
    EXPECT_EQ(localMeetingAnswer(asked, meeting),
              QStringLiteral("You’re on point 2 of 3: The point.\n\nQuestion: What is it?\n\nI couldn’t find a matching background-file passage "
                             "for this point. Ask a more specific question to explore the documents further."));
}
