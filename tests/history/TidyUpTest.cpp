/*
 * Tests the transcript tidy-up: first the pure chunk splitting and prompt texts of
 * TranscriptTidyUp, then the view-model flow over an ImportFixture. Each flow test imports a
 * generated tone whose transcription the scripted recogniser supplies, and the loopback chat
 * server answers the tidy-up requests. Requests reach the server one chunk at a time and are read
 * back in order through prompts(). The page's text is replaced by the trimmed replies while the
 * history entry keeps the raw transcription. A failed request keeps the raw text, and a reply for
 * text that a newer import replaced is dropped.
 */
#include "ImportFixture.h"

#include "history/TranscriptTidyUp.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using historytest::ImportFixture;
using historytest::makeMedia;
using testsupport::waitUntil;

namespace {

// Gives `count` copies of `word` joined by single spaces, a paragraph of exactly `count` words; 0
// gives an empty string.
QString words(int count, const QString& word = QStringLiteral("word"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(word);
    return list.join(QLatin1Char(' '));
}

// Counts whitespace-separated words per chunk, skipping empty parts, so an empty chunk counts 0
// and line breaks between words add no words.
QList<int> chunkWordCounts(const QStringList& chunks)
{
    QList<int> counts;
    for (const QString& chunk : chunks)
        counts.append(static_cast<int>(chunk.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size()));
    return counts;
}

TEST(TranscriptTidyUpTest, ChunksAreWholeParagraphsOfAtMostFifteenHundredWords)
{
    struct Case {
        const char* name;
        QString text;
        QList<int> counts;
    };
    // With the 1500-word limit, 1000+600 would be 1600, so 1000 stands alone and 600+200=800 share
    // a chunk. 750+750 is exactly 1500 and fits. A paragraph over the limit is never split, a
    // single newline does not end a paragraph, and empty text still gives one empty chunk.
    const QList<Case> cases{
        {"1000, 600, 200", words(1000) + "\n\n" + words(600) + "\n\n" + words(200), {1000, 800}},
        {"750 and 750", words(750) + "\n\n" + words(750), {1500}},
        {"one long paragraph", words(4000), {4000}},
        {"single line breaks keep a paragraph", words(900) + "\n" + words(900), {1800}},
        {"empty", QString(), {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chunkWordCounts(TranscriptTidyUp::splitIntoChunks(c.text)), c.counts) << c.name;
    // Words joined by a line break alone count once.
    EXPECT_EQ(TranscriptTidyUp::splitIntoChunks(QStringLiteral("a\nb c"), 2).size(), 1);
    // With a limit of 2, the blank line separates paragraphs: "a b" fills the first chunk and "c"
    // opens the next, and the paragraph break itself is not kept.
    EXPECT_EQ(TranscriptTidyUp::splitIntoChunks(QStringLiteral("a b\n\nc"), 2), (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
}

TEST(TranscriptTidyUpTest, PromptsAreTheExactTexts)
{
    // Part 1 of 1 without speakers: the title line is asked for, and the exact text below has no
    // part line.
    const QString plain = TranscriptTidyUp::prompt(QStringLiteral("so um hello"), 1, 1, false, QString());
    EXPECT_EQ(plain, QStringLiteral(
                         "Format the following transcription. You MUST keep ALL content — do not remove, summarise, or shorten ANY sentences.\n\n"
                         "CRITICAL RULES:\n"
                         "- PRESERVE every single sentence and every piece of information. Do NOT delete or skip any content.\n"
                         "- The output must be the SAME LENGTH or longer than the input. If your output is shorter, you have removed content.\n"
                         "- Fix punctuation, capitalise properly, and break into natural sentences.\n"
                         "- Break into clear paragraphs at natural topic changes.\n"
                         "- Fix obvious transcription errors (e.g. wrong homophones) but do not change meaning or remove words.\n"
                         "- Add a brief title on the FIRST line only.\n\n"
                         "Do NOT add commentary. Return ONLY the formatted transcription.\n\n\n"
                         "Raw transcription:\n\n"
                         "so um hello"));

    // A blank name (spaces and a tab) gives no line; a non-blank name is quoted as given,
    // surrounding spaces included.
    const QString instructions = TranscriptTidyUp::speakerInstructions(
        {{QStringLiteral("Speaker 1"), QStringLiteral(" \t")}, {QStringLiteral("Speaker 2"), QStringLiteral(" Ana ")}});
    EXPECT_EQ(instructions, QStringLiteral("- Replace \"Speaker 2\" with \" Ana \"\n"));
    // Part 2 of 3 with speakers: no title is asked for, the names follow their heading, and the
    // part line sits just before the raw text.
    const QString speakers = TranscriptTidyUp::prompt(QStringLiteral("Speaker 2: hi"), 2, 3, true, instructions);
    EXPECT_TRUE(speakers.contains(QStringLiteral("- Make each speaker turn a clear paragraph.\n"
                                                 "- Fix obvious transcription errors (e.g. wrong homophones) but do not change meaning or remove words.\n"
                                                 "- Do NOT add a title — this is a continuation.\n"
                                                 "- Replace speaker names as follows:\n"
                                                 "- Replace \"Speaker 2\" with \" Ana \"\n"
                                                 "\n\nDo NOT add commentary. Return ONLY the formatted transcription.\n"
                                                 "\nThis is part 2 of 3. Include ALL content from this part."
                                                 "\n\nRaw transcription:\n\nSpeaker 2: hi")));
    // The speaker form without names keeps the extra line break.
    EXPECT_TRUE(TranscriptTidyUp::prompt(QStringLiteral("x"), 1, 1, true, QString())
                    .contains(QStringLiteral("- Add a brief title on the FIRST line only.\n\n\nDo NOT add commentary.")));
}

// Each test builds its own ImportFixture, so the database, recordings, chat server and scheduler
// start fresh.
class TidyUpTest : public ::testing::Test {
protected:
    // Imports a short generated file whose transcription reads `text`.
    void import(const QString& text)
    {
        const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
        QDir().mkpath(QFileInfo(mp3).absolutePath());
        // A two-second tone whose only job is to pass the ffmpeg conversion; the scripted text
        // becomes the result.
        ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
        // The scripted recogniser reads this when the run reaches it, so it is set before the
        // import starts.
        f.script->text = text;
        vm().handleChosenFile(mp3);
        ASSERT_TRUE(f.waitForImport());
        ASSERT_EQ(vm().transcribedText(), text);
    }
    void waitForTidyUp() { ASSERT_TRUE(waitUntil([&] { return !vm().isTidyingUp(); }, 20000)); }
    QStringList prompts() const
    {
        QStringList all;
        for (const auto& request : f.server.requests())
            all.append(request.messageContent(0));
        return all;
    }

    ImportFixture f;
    TranscribeFileViewModel& vm() { return *f.viewModel; }
};

TEST_F(TidyUpTest, ChunksAreSentInOrderAndTheRepliesReplaceTheText)
{
    import(words(1000, QStringLiteral("one")) + "\n\n" + words(1000, QStringLiteral("two")) + "\n\n" + words(1000, QStringLiteral("three")));
    // Replies carry surrounding whitespace to show they are trimmed; part 2 answers with
    // whitespace only, which counts as empty.
    f.server.setHandler([](const FakeChatServer::Request& request) {
        const QString prompt = request.messageContent(0);
        if (prompt.contains(QStringLiteral("part 2 of 3")))
            return FakeChatServer::chatReply(QStringLiteral(" \n\t "));
        return FakeChatServer::chatReply(QStringLiteral("\n  Tidy ") + (prompt.contains(QStringLiteral("part 1 of 3")) ? "first" : "third") + "  \n");
    });
    // The format sheet stays closed here and the run begins at once.
    ASSERT_FALSE(testsupport::awaitTask(vm().requestTidyUp()).error);
    EXPECT_FALSE(vm().formatSheetData());
    waitForTidyUp();

    const QStringList sent = prompts();
    ASSERT_EQ(sent.size(), 3);
    // Only the first part asks for a title; each later part forbids one.
    for (int part = 1; part <= 3; ++part) {
        EXPECT_TRUE(sent[part - 1].contains(QStringLiteral("This is part %1 of 3.").arg(part)));
        EXPECT_EQ(sent[part - 1].contains(QStringLiteral("- Add a brief title on the FIRST line only.")), part == 1);
        EXPECT_EQ(sent[part - 1].contains(QStringLiteral("- Do NOT add a title — this is a continuation.")), part != 1);
    }
    // The prompt ends with the chunk itself, so the second part ends with exactly the 1000 "two"
    // words.
    EXPECT_TRUE(sent[1].endsWith(words(1000, QStringLiteral("two"))));
    EXPECT_EQ(f.server.requests().first().json().value(QStringLiteral("temperature")).toDouble(), 0.7);
    // The empty reply of the second part is left out; the history keeps the raw text.
    EXPECT_EQ(vm().transcribedText(), QStringLiteral("Tidy first\n\nTidy third"));
    EXPECT_FALSE(vm().tidyUpError());
    EXPECT_EQ(f.recognition.history.transcriptions().first().text.left(3), QStringLiteral("one"));
}

TEST_F(TidyUpTest, AFailedRequestKeepsTheTextAndReportsIt)
{
    const QString raw = words(1000, QStringLiteral("a")) + "\n\n" + words(1000, QStringLiteral("b")) + "\n\n" + words(1000, QStringLiteral("c"));
    import(raw);
    f.server.setHandler([](const FakeChatServer::Request& request) {
        if (request.messageContent(0).contains(QStringLiteral("part 2 of 3")))
            return FakeChatServer::Response{500, "application/json", R"({"error":{"message":"overloaded"}})"};
        return FakeChatServer::chatReply(QStringLiteral("fine"));
    });
    vm().startTidyUp({});
    EXPECT_TRUE(vm().isTidyingUp());
    waitForTidyUp();
    // Parts go out one after another: the failure of part 2 stops part 3 from being sent, and part
    // 1's good reply is not applied either.
    EXPECT_EQ(f.server.requests().size(), 2);
    EXPECT_EQ(vm().tidyUpError().value_or(QString()), QStringLiteral("Format failed: API Error (500): overloaded"));
    EXPECT_EQ(vm().transcribedText(), raw);
    vm().clearTidyUpError();
    EXPECT_FALSE(vm().tidyUpError());
}

TEST_F(TidyUpTest, SpeakerLabelsAreNamedInTheDialogAndNamesAreKept)
{
    import(QStringLiteral("Speaker 2: hi. Speaker 1: hello. Speaker 2: bye. Speaker 3: late."));
    vm().beginTidyUp();
    ASSERT_TRUE(vm().formatSheetData());
    // Each label is listed once, in the order it first appears, not sorted.
    EXPECT_EQ(vm().formatSheetData()->speakers, (QStringList{QStringLiteral("Speaker 2"), QStringLiteral("Speaker 1"), QStringLiteral("Speaker 3")}));
    // Kept to check that each opening of the sheet gets a new id.
    const QUuid firstOpening = vm().formatSheetData()->id;
    vm().setSpeakerName(QStringLiteral("Speaker 3"), QStringLiteral("Cleo"));
    // Cancel keeps the name and starts nothing.
    vm().dismissFormatSheet();
    EXPECT_FALSE(vm().formatSheetData());
    EXPECT_TRUE(f.server.requests().isEmpty());

    import(QStringLiteral("Speaker 1: only me, Speaker 1."));
    vm().beginTidyUp();
    ASSERT_TRUE(vm().formatSheetData());
    EXPECT_NE(vm().formatSheetData()->id, firstOpening);
    EXPECT_EQ(vm().formatSheetData()->speakers, QStringList{QStringLiteral("Speaker 1")});
    EXPECT_EQ(vm().speakerName(QStringLiteral("Speaker 3")), QStringLiteral("Cleo"));
    // A blank name, which the prompt will leave out.
    vm().setSpeakerName(QStringLiteral("Speaker 1"), QStringLiteral("\t "));
    f.server.replyWith(QStringLiteral("Done."));
    // Applying closes the sheet and starts the run with the names set so far.
    vm().applyFormatSheet();
    EXPECT_FALSE(vm().formatSheetData());
    waitForTidyUp();
    ASSERT_EQ(prompts().size(), 1);
    // The speaker form; a blank name gives no line, an earlier transcript's name still does.
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("- Keep the speaker labels and the order of speech exactly as they are.")));
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("- Replace speaker names as follows:\n- Replace \"Speaker 3\" with \"Cleo\"\n\n\nDo NOT")));
    EXPECT_EQ(vm().transcribedText(), QStringLiteral("Done."));
}

TEST_F(TidyUpTest, WithoutAVerifiedKeyTheKeySheetOpensAndNothingIsSent)
{
    import(QStringLiteral("Speaker 1: hello"));
    // Flipped after the import, so only the tidy-up request meets the missing key.
    f.openAIVerified = false;
    // The task itself ends without error; the refusal shows as the key sheet.
    ASSERT_FALSE(testsupport::awaitTask(vm().requestTidyUp()).error);
    EXPECT_TRUE(vm().showAPIKeyModal());
    EXPECT_FALSE(vm().formatSheetData());
    // Lost meanwhile: the start says so.
    vm().startTidyUp({});
    waitForTidyUp();
    EXPECT_EQ(vm().tidyUpError().value_or(QString()), QStringLiteral("OpenAI is not configured. Add your API key in Settings → Providers."));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST_F(TidyUpTest, AReplyForTextThatANewerTranscriptionReplacedIsDropped)
{
    import(QStringLiteral("the first recording"));
    // The server holds every reply until releaseHeld, so the tidy-up stays in flight while the
    // second import runs.
    f.server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response held = FakeChatServer::chatReply(QStringLiteral("The First Recording."));
        held.hold = true;
        return held;
    });
    vm().startTidyUp({});
    // Waiting for the held request shows the prompt for the first text went out before the text
    // changes.
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
    import(QStringLiteral("the second recording"));
    // The reply for "the first recording" arrives after the newer text; it neither overwrites that
    // text nor counts as an error.
    f.server.releaseHeld();
    waitForTidyUp();
    EXPECT_EQ(vm().transcribedText(), QStringLiteral("the second recording"));
    EXPECT_FALSE(vm().tidyUpError());
}

} // namespace
