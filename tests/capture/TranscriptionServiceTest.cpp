/*
 * Tests how TranscriptionService captures the focused application's selected text, using an
 * in-memory pasteboard, a recording keystroke sender, an in-memory accessibility reader and a
 * fixed frontmost application. Capture reads the selection through accessibility, taking the
 * selected text or cutting it from the value by its range. With the fallback allowed and no
 * accessible selection, it sends a copy chord, chosen by the frontmost application, and takes what
 * gets copied. When capture changes the clipboard, the earlier content is saved and
 * restoreOriginalClipboard puts it back whole. The last test checks TranscriptionError's texts for
 * the user.
 */
#include "TestSupport.h"

#include "capture/TranscriptionError.h"
#include "capture/TranscriptionService.h"
#include "platform/FixedFrontmostApplication.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/RecordingKeystrokeSender.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using Chord = KeystrokeSender::Chord;

namespace {

// Two formats, so a restore must bring back the image and not only the text; the byte array is
// given its length explicitly.
const ClipboardSnapshot userContent{{
    {QStringLiteral("text/plain"), "earlier text"},
    {QStringLiteral("image/png"), QByteArray("\x89PNG fake image", 15)},
}};

struct Fixture {
    InMemoryPasteboard pasteboard;
    RecordingKeystrokeSender keystrokes;
    InMemoryFocusedTextReader accessibility;
    FixedFrontmostApplication frontmost;
    // Declared after the fakes, so it is built from them and destroyed before them.
    TranscriptionService service{pasteboard, keystrokes, accessibility, frontmost};

    Fixture()
    {
        // Bounds how long capture waits for a copy to change the clipboard, so tests where nothing
        // gets copied finish quickly.
        service.copyWaitLimit = std::chrono::milliseconds(20);
        pasteboard.copyFromAnotherApplication(userContent);
    }

    void capture(bool allowFallback)
    {
        bool done = false;
        // The arguments are coroutine parameters, not lambda captures. The lambda object is a
        // temporary destroyed at the end of this statement, possibly while the coroutine is
        // suspended, so captures would dangle. Parameters instead live in the coroutine frame.
        [](TranscriptionService& service, bool allow, bool& finished) -> QCoro::Task<> {
            co_await service.captureSelectedText(allow);
            finished = true;
        }(service, allowFallback, done);
        // Fails the test if done does not become true within waitUntil's limit.
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    }

    void focus(std::optional<QString> selected, std::optional<QString> value = std::nullopt,
               std::optional<FocusedTextElement::Range> range = std::nullopt)
    {
        accessibility.element = FocusedTextElement{std::move(selected), std::move(value), range};
    }
};

} // namespace

TEST(TranscriptionService, WithoutAccessibilityNothingIsReadOrWritten)
{
    Fixture f;
    // Not trusted: the service must not read the element, send keys or touch the clipboard.
    f.accessibility.trusted = false;
    f.focus(QStringLiteral("selected"));
    const qint64 before = f.pasteboard.changeCount();
    f.capture(true);
    EXPECT_EQ(f.accessibility.reads, 0);
    EXPECT_TRUE(f.keystrokes.sent.isEmpty());
    EXPECT_EQ(f.pasteboard.changeCount(), before);
    EXPECT_FALSE(f.service.changedClipboard());
    EXPECT_FALSE(f.service.successfullyCapturedSelectedText());
    EXPECT_EQ(f.service.capturedSelectedTextForCopy(), std::nullopt);
    EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), std::nullopt);
}

TEST(TranscriptionService, AnAccessibleSelectionGoesOnTheClipboardAndTheUserContentComesBackWhole)
{
    Fixture f;
    f.focus(QStringLiteral("selected words"));
    f.capture(false);
    EXPECT_TRUE(f.service.successfullyCapturedSelectedText());
    EXPECT_EQ(f.service.capturedSelectedTextForCopy(), QStringLiteral("selected words"));
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("selected words"));
    EXPECT_TRUE(f.service.changedClipboard());
    // The saved content is reported as its plain text, here the text part of userContent.
    EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), QStringLiteral("earlier text"));
    EXPECT_TRUE(f.keystrokes.sent.isEmpty());

    // Restores both formats, then forgets the saved content and clears the capture flag.
    f.service.restoreOriginalClipboard();
    EXPECT_EQ(f.pasteboard.snapshot(), userContent);
    EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), std::nullopt);
    EXPECT_FALSE(f.service.successfullyCapturedSelectedText());

    // Nothing saved: the clipboard is left alone.
    const qint64 count = f.pasteboard.changeCount();
    f.service.restoreOriginalClipboard();
    EXPECT_EQ(f.pasteboard.changeCount(), count);
}

TEST(TranscriptionService, TheSelectionIsCutFromTheValueByItsRangeInUtf16Units)
{
    using Range = FocusedTextElement::Range;
    const QString value = QStringLiteral("abcdefg");
    const struct {
        std::optional<QString> selected;
        std::optional<QString> value;
        std::optional<Range> range;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, value, Range{2, 3}, QStringLiteral("cde")},
        {QString(), value, Range{0, 7}, value},
        {std::nullopt, value, Range{2, 0}, std::nullopt},
        {std::nullopt, value, Range{5, 3}, std::nullopt},
        {std::nullopt, value, Range{-1, 2}, std::nullopt},
        {std::nullopt, value, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, Range{0, 1}, std::nullopt},
        {std::nullopt, QStringLiteral("a😀b"), Range{1, 2}, QStringLiteral("😀")},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.focus(c.selected, c.value, c.range);
        f.capture(false);
        EXPECT_EQ(f.service.capturedSelectedTextForCopy(), c.expected);
        EXPECT_EQ(f.service.successfullyCapturedSelectedText(), c.expected.has_value());
        if (!c.expected) {
            // Without the fallback the earlier clipboard is forgotten, not restored later.
            EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), std::nullopt);
            EXPECT_EQ(f.pasteboard.snapshot(), userContent);
        }
    }
}

TEST(TranscriptionService, TheCopyFallbackTakesWhatTheApplicationCopies)
{
    Fixture f;
    // Stands in for the focused application answering the copy chord by putting new text on the
    // clipboard.
    f.keystrokes.onSend = [&](Chord chord) {
        if (chord == Chord::copy)
            f.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), "copied selection"}}});
    };
    f.capture(true);
    EXPECT_EQ(f.keystrokes.sent, QList<Chord>{Chord::copy});
    EXPECT_EQ(f.service.capturedSelectedTextForCopy(), QStringLiteral("copied selection"));
    EXPECT_TRUE(f.service.changedClipboard());
    EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), QStringLiteral("earlier text"));
    f.service.restoreOriginalClipboard();
    EXPECT_EQ(f.pasteboard.snapshot(), userContent);

    // An application that copies an empty text: no capture, the earlier content is kept for later.
    Fixture empty;
    // The clipboard changes but holds an empty text, which is not taken as a capture.
    empty.keystrokes.onSend = [&](Chord) { empty.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), ""}}}); };
    empty.capture(true);
    EXPECT_FALSE(empty.service.successfullyCapturedSelectedText());
    EXPECT_TRUE(empty.service.changedClipboard()) << "the copy changed the clipboard all the same";
    EXPECT_EQ(empty.service.originalClipboardBeforeAIEdit(), QStringLiteral("earlier text"));
}

TEST(TranscriptionService, InATerminalTheCopyIsControlShiftCNotAnInterrupt)
{
    Fixture f;
    // With this frontmost identity the capture must send terminalCopy instead of the plain copy
    // chord.
    f.frontmost.application = FrontmostApplication::Identity{QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal-server")};
    f.capture(true);
    EXPECT_EQ(f.keystrokes.sent, QList<Chord>{Chord::terminalCopy});

    // xterm has no copy key; Control+Shift+C would interrupt its program.
    Fixture xterm;
    xterm.frontmost.application = FrontmostApplication::Identity{QStringLiteral("XTerm"), QStringLiteral("xterm")};
    xterm.capture(true);
    EXPECT_TRUE(xterm.keystrokes.sent.isEmpty());
    EXPECT_FALSE(xterm.service.successfullyCapturedSelectedText());
}

TEST(TranscriptionService, ACopyThatChangesNothingLeavesTheClipboardUntouched)
{
    Fixture f;
    // No application answers the copy, so capture waits out copyWaitLimit and finds no change.
    const qint64 before = f.pasteboard.changeCount();
    f.capture(true);
    EXPECT_EQ(f.keystrokes.sent, QList<Chord>{Chord::copy});
    EXPECT_FALSE(f.service.successfullyCapturedSelectedText());
    EXPECT_EQ(f.service.originalClipboardBeforeAIEdit(), std::nullopt);
    EXPECT_EQ(f.pasteboard.changeCount(), before);
    EXPECT_FALSE(f.service.changedClipboard());
    EXPECT_EQ(f.pasteboard.snapshot(), userContent);
}

TEST(TranscriptionError, DescriptionsForTheUser)
{
    using Kind = TranscriptionError::Kind;
    const struct {
        TranscriptionError error;
        const char* text;
    } cases[] = {
        {TranscriptionError::networkError(QStringLiteral("The host was not found.")), "Network error: The host was not found."},
        {TranscriptionError::apiError(429, QStringLiteral("Slow down")), "API Error (429): Slow down"},
        {TranscriptionError::serverError(503), "Server error with code: 503"},
        {TranscriptionError(Kind::invalidURL), "Invalid URL"},
        {TranscriptionError(Kind::invalidResponse), "Invalid response from server"},
        {TranscriptionError(Kind::decodingError), "Failed to process server response"},
        {TranscriptionError(Kind::unauthorized), "Unauthorized access"},
        {TranscriptionError(Kind::unknownError), "Unknown error occurred"},
        {TranscriptionError(Kind::audioFormatError), "Invalid audio format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
}
