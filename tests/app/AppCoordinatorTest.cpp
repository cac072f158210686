// The dictation coordinator's state machine with a recorder, a recogniser and a clock of the
// test's own, over the real stores, parser and clipboard delivery.
#include "DictationFixture.h"
#include "LogCapture.h"

#include "names/UserDefaultsKeys.h"
#include "storage/SqlStatement.h"

#include <gtest/gtest.h>

using dictationtest::Dictation;
using testsupport::waitUntil;

// gtest calls this overload when an assertion on an AppState fails, so a mismatch prints as
// kind(text), for example "error(No speech recognised)", instead of raw object bytes.
void PrintTo(const AppState& state, std::ostream* out)
{
    // The array is indexed by the integer value of kind(), so its five entries follow the order of
    // AppState::Case's enumerators.
    static const char* names[] = {"idle", "recording", "processing", "success", "error"};
    *out << names[static_cast<int>(state.kind())] << "(" << state.text().toStdString() << ")";
}

namespace {

// Runs "press", "release", "wait <ms>", "toggle", "cancel" and "start" (the recorder's held
// start answers) in order.
void run(Dictation& d, const QStringList& steps)
{
    // Steps run strictly in order, each either driving an input or moving the fixture's clock. For
    // "wait 2000", mid(5) drops the five characters of "wait " and toLongLong turns the rest into
    // 2000 milliseconds.
    for (const QString& step : steps) {
        // "toggle" and "cancel" both go to toggle(); the flag passed is what tells a cancel (true)
        // from a plain menu toggle (false).
        if (step == QLatin1String("press"))
            d.press();
        else if (step == QLatin1String("release"))
            d.release();
        else if (step == QLatin1String("toggle"))
            d.toggle(false);
        else if (step == QLatin1String("cancel"))
            d.toggle(true);
        else if (step == QLatin1String("start")) {
            // Only has an effect when the case set holdStarts, which keeps the recorder's start
            // answer back until this step.
            d.recorder.releaseStart();
            // Settling right after the held answer is let go gives the coordinator the chance to
            // see the start before the next step runs.
            d.settle();
        } else if (step.startsWith(QLatin1String("wait ")))
            d.advance(step.mid(5).toLongLong());
        else
            ADD_FAILURE() << "unknown step " << step.toStdString();
    }
}

} // namespace

// Each case runs on a fresh fixture with "hello there" queued in the recogniser. It checks the
// state reached after its steps, whether the hold is latched, and whether anything was delivered.
// For example, holding 2000 ms is a recording that is pasted, a 200 ms tap latches, and two taps
// 100 ms apart cancel.
TEST(AppCoordinator, PressAndReleaseRules)
{
    // One row of the table; processing in afterSteps marks a case that is expected to deliver and
    // is checked through the paste instead of through the state.
    struct Case {
        const char* name;
        QStringList steps;
        // When true, the recorder's start answer waits for a "start" step, so a release can come
        // before the recording has begun.
        bool holdStarts;
        // For cases that do not deliver, this is the kind the state must still have one second
        // after the steps.
        AppState::Case afterSteps;
        // Expected value of holdLatched() after the steps; a latched hold keeps recording after
        // the key is let go.
        bool latched;
        // Whether any keystroke was sent, checked for every case below.
        bool delivered;
    };
    // The menu toggle case shows the minimum duration. A second toggle 300 ms after the first is
    // refused, so the state stays recording. A cancel after 100 ms still goes straight to idle.
    const QList<Case> cases = {
        {"holding two seconds records and delivers", {"press", "wait 2000", "release"}, false, AppState::Case::processing, false, true},
        {"a short tap latches", {"press", "wait 200", "release", "wait 3000"}, false, AppState::Case::recording, true, false},
        {"a tap, then a press and release later stop", {"press", "wait 200", "release", "wait 3000", "press", "release"}, false,
         AppState::Case::processing, false, true},
        {"a quick double tap cancels", {"press", "wait 100", "release", "wait 100", "press", "release"}, false, AppState::Case::idle,
         false, false},
        {"a release before the recorder started latches once it starts", {"press", "release", "start"}, true, AppState::Case::recording,
         true, false},
        {"a press while held does nothing", {"press", "wait 1000", "press", "wait 1000"}, false, AppState::Case::recording, false, false},
        {"a release while latched without a press is ignored", {"press", "wait 100", "release", "wait 1000", "release"}, false,
         AppState::Case::recording, true, false},
        {"a menu toggle is refused before the minimum duration", {"toggle", "wait 300", "toggle"}, false, AppState::Case::recording, false,
         false},
        {"a cancel stops at once and delivers nothing", {"toggle", "wait 100", "cancel"}, false, AppState::Case::idle, false, false},
    };
    // The cases share nothing: each builds its own fixture inside the loop, so a timer or latch
    // left by one cannot leak into the next.
    for (const Case& c : cases) {
        // Failures inside this iteration are reported with the case name.
        SCOPED_TRACE(c.name);
        Dictation d;
        // Must be set before start() and before the first press, since it decides how the recorder
        // answers that press.
        d.recorder.holdStarts = c.holdStarts;
        d.recognizer->enqueue(QStringLiteral("hello there"));
        d.start();
        run(d, c.steps);
        // A processing case is not checked mid-flight. The test waits for the paste, which adds
        // one trailing space: "hello there" becomes "hello there ". Then the state must be back at
        // idle with one history row.
        if (c.afterSteps == AppState::Case::processing) {
            ASSERT_TRUE(d.waitForPaste());
            EXPECT_EQ(d.pasteboard.text(), QStringLiteral("hello there "));
            EXPECT_EQ(d.state(), AppState::idle());
            EXPECT_EQ(d.historyRows(), 1);
        } else {
            // The expected state is built from the case's kind. The extra second of clock
            // afterwards lets any pending timer fire, so the state and latch checked next are the
            // settled ones.
            ASSERT_TRUE(d.waitForState(AppState(c.afterSteps == AppState::Case::idle ? AppState::idle() : AppState::recording())));
            d.advance(1000);
            EXPECT_EQ(d.state().kind(), c.afterSteps);
            EXPECT_EQ(d.coordinator->holdLatched(), c.latched);
            // Nothing was pasted and nothing announced while the dictation is still recording or
            // was cancelled.
            EXPECT_TRUE(d.keystrokes.sent.isEmpty());
            EXPECT_TRUE(d.postedNamed(QStringLiteral("TranscriptionReceived")).isEmpty());
        }
        // Cross-checks the delivered column for all cases, not only the processing ones.
        EXPECT_EQ(!d.keystrokes.sent.isEmpty(), c.delivered);
        // Every case starts the recorder exactly once. The second press of a held key, the second
        // tap of a double tap, and the press that stops a latch never start a second recording.
        EXPECT_EQ(d.recorder.starts, 1);
    }
}

TEST(AppCoordinator, DeliveryPastesTheProcessedTextAndAnnouncesIt)
{
    Dictation d;
    // A filler word and a lower-case start, so the cleanup's effect is visible in the result.
    d.recognizer->enqueue(QStringLiteral("um so the meeting is at noon"));
    // With cleanup on, "um so the meeting is at noon" is expected to lose "um" and become "So the
    // meeting is at noon". The paste adds the trailing space.
    d.env.defaults.setBool(QLatin1String(UserDefaultsKeys::cleanUpDictation), true);
    d.start();
    run(d, {"press", "wait 2000", "release"});
    ASSERT_TRUE(d.waitForPaste());
    // transcribedText() holds the processed text without the space that the paste adds.
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("So the meeting is at noon "));
    EXPECT_EQ(d.coordinator->transcribedText(), QStringLiteral("So the meeting is at noon"));
    // Saved to the history, the recording goes: one left at the next start is an interrupted one.
    EXPECT_FALSE(QFile::exists(d.recorder.file()));

    // The raw transcript is the history row; the announcement carries the final text.
    EXPECT_EQ(d.store.loadTranscriptions().first().text, QStringLiteral("um so the meeting is at noon"));
    // Exactly one announcement for one dictation.
    const QList<Notification> received = d.postedNamed(QStringLiteral("TranscriptionReceived"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().userInfo.value(QStringLiteral("text")).toString(), QStringLiteral("So the meeting is at noon"));
    // The duration is in seconds: the 2000 ms between press and release give 2.0.
    EXPECT_DOUBLE_EQ(received.first().userInfo.value(QStringLiteral("duration")).toDouble(), 2.0);
    // This fixture's recognition is local, and the announcement says so.
    EXPECT_TRUE(received.first().userInfo.value(QStringLiteral("isLocalTranscription")).toBool());

    // The state passed through success to idle; the clipboard comes back once the paste is read.
    ASSERT_GE(d.states.size(), 2);
    // The last state recorded is idle, and the one before it is success, carrying the final text.
    EXPECT_EQ(d.states.at(d.states.size() - 2), AppState::success(QStringLiteral("So the meeting is at noon")));
    // The restore waits for the paste to be read. After that read and 600 ms of clock, the
    // clipboard holds what it held before the dictation.
    d.pasteboard.readByAnotherApplication();
    d.advance(600);
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("the user's clipboard"));
    // The local processing end is announced under its own name as well.
    EXPECT_TRUE(d.postedNames().contains(QStringLiteral("LocalProcessingCompleted")));
}

// Something the user copies in another program while holding the shortcut is what the clipboard
// holds once the dictation is pasted, with or without a selection captured at the start; the
// selection the capture put on the clipboard is no copy of theirs.
TEST(AppCoordinator, ACopyMadeDuringTheRecordingIsKeptAfterThePaste)
{
    // selection is what the focused element reports as selected at the press; expected is what the
    // clipboard must hold once the paste has been read and 600 ms have passed.
    const struct {
        const char* name;
        std::optional<QString> selection;
        bool userCopies;
        QString expected;
    } cases[] = {
        {"a copy during a plain dictation", std::nullopt, true, QStringLiteral("copied while recording")},
        {"a copy after the selection was captured", QStringLiteral("selected words"), true, QStringLiteral("copied while recording")},
        {"no copy: the clipboard from before the selection", QStringLiteral("selected words"), false, QStringLiteral("the user's clipboard")},
    };
    // A fresh fixture per case, so a clipboard change from one case cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation d;
        // With a selection, the accessibility fake reports a focused element holding it, and the
        // press captures it.
        if (c.selection) {
            FocusedTextElement element;
            element.selectedText = c.selection;
            d.accessibility.element = element;
        }
        d.recognizer->enqueue(QStringLiteral("hello there"));
        d.start();
        // Halfway through a 2000 ms hold. The selection capture has already put the selected words
        // on the clipboard, as the next check shows.
        run(d, {"press", "wait 1000"});
        if (c.selection) {
            EXPECT_EQ(d.pasteboard.text(), c.selection);
        }
        if (c.userCopies)
            d.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), "copied while recording"}}});
        // The remaining 1000 ms of the hold; the release then stops and delivers.
        run(d, {"wait 1000", "release"});
        ASSERT_TRUE(d.waitForPaste());
        // The dictation is written over whatever is there, including the user's copy.
        EXPECT_EQ(d.pasteboard.text(), QStringLiteral("hello there "));
        d.pasteboard.readByAnotherApplication();
        d.advance(600);
        // After the restore, a copy made during recording wins. Without one, the clipboard from
        // before the press comes back, not the captured selection.
        EXPECT_EQ(d.pasteboard.text(), c.expected);
    }
}

// The user copies something in another program while the dictation is delivered: as it is
// written to the clipboard, with or without a selection captured at the start, or while the
// application in front pastes it. That copy is the newest and stays on the clipboard, nothing older
// comes back over it, and the user is told once what happened; the dictation is in the history.
TEST(AppCoordinator, ACopyMadeWhileTheDictationIsDeliveredStaysAndTheUserIsTold)
{
    // The user's copy, compared as a whole snapshot at the end so no older format comes back
    // beside it.
    const ClipboardSnapshot theirs{{{QStringLiteral("text/plain"), "copied just then"}}};
    // duringPaste picks the moment of the copy. When true, the copy happens as the paste keystroke
    // is sent. When false, it happens as the dictation is written to the clipboard.
    const struct {
        const char* name;
        std::optional<QString> selection;
        bool duringPaste;
    } cases[] = {
        {"as the text is written", std::nullopt, false},
        {"as the text is written, a selection captured", QStringLiteral("selected words"), false},
        {"while the application in front pastes it", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation d;
        if (c.selection) {
            FocusedTextElement element;
            element.selectedText = c.selection;
            d.accessibility.element = element;
        }
        // An older copy already on the clipboard, so a restore would have something to bring back
        // over the user's new copy.
        d.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), "earlier"}}});
        // std::exchange returns the old flag and sets it to true, so only the first call copies.
        // Later writes or sends, such as a restore, do not copy again.
        bool copied = false;
        const auto copyOnce = [&] {
            if (!std::exchange(copied, true))
                d.pasteboard.copyFromAnotherApplication(theirs);
        };
        if (c.duringPaste) {
            // The hook runs when the coordinator sends the paste chord, which is after the text is
            // already on the clipboard.
            d.keystrokes.onSend = [&](KeystrokeSender::Chord) { copyOnce(); };
        } else {
            // Runs after every clipboard write; only a write of the dictation's text with its
            // trailing space triggers the copy.
            d.pasteboard.afterWrite = [&](const QString& text) {
                if (text == QStringLiteral("hello there "))
                    copyOnce();
            };
        }
        d.recognizer->enqueue(QStringLiteral("hello there"));
        d.start();
        run(d, {"press", "wait 1000", "release"});
        // Polls by moving the clock 10 ms at a time until the indicator shows a notice.
        ASSERT_TRUE(waitUntil([&] {
            d.advance(10);
            return !d.notices.isEmpty();
        }));
        // Guards the rest of the checks: the copy did happen at the chosen moment.
        ASSERT_TRUE(copied);
        // Two more seconds, long enough for any restore or later notice to show up.
        d.advance(2000);
        // Exactly one notice; an alert would be the wrong kind of report here.
        EXPECT_EQ(d.notices, QStringList{ClipboardService::copiedOverDictationMessage});
        // On failure, prints the titles of any alerts that were shown.
        EXPECT_TRUE(d.alerts.shown.isEmpty()) << d.alerts.titles().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(d.state(), AppState::idle());
        // A copy during the write means no paste keystroke is sent at all (0). A copy during the
        // paste comes after the one chord (1).
        EXPECT_EQ(d.keystrokes.sent.size(), c.duringPaste ? 1 : 0);
        // The whole snapshot equals the user's copy: neither "earlier" nor the dictation replaced
        // it.
        EXPECT_EQ(d.pasteboard.snapshot(), theirs);
        // The history row keeps the raw text, without the trailing space the paste adds.
        EXPECT_EQ(d.store.loadTranscriptions().first().text, QStringLiteral("hello there"));
    }
}

namespace {

// A newer program's history table, with a column that must be filled and that this program does
// not know: SQLite refuses every new row.
void refuseNewHistoryRows(Dictation& d)
{
    // The table's CREATE statement is read from sqlite_master. A NOT NULL column with no default
    // is inserted before its last ")", and the table is rebuilt. Any insert that does not name the
    // new column then fails. For example, "CREATE TABLE t (a, b)" becomes "CREATE TABLE t (a, b,
    // speaker TEXT NOT NULL)".
    QString create;
    {
        // The inner block ends the lock and the statement before the table is dropped below.
        auto lock = d.env.database->lock();
        SqlStatement schema(d.env.database->db(), "SELECT sql FROM sqlite_master WHERE name = 'local_transcriptions';");
        // A failed ASSERT here only returns from this helper; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(schema.next());
        create = schema.text(0);
    }
    // lastIndexOf finds the parenthesis that closes the column list.
    create.insert(create.lastIndexOf(QLatin1Char(')')), QStringLiteral(", speaker TEXT NOT NULL"));
    // Dropping and recreating leaves the table empty, so a history count of zero later means no
    // row was added.
    ASSERT_TRUE(d.env.execute(QStringLiteral("DROP TABLE local_transcriptions;")));
    ASSERT_TRUE(d.env.execute(create));
}

} // namespace

// Neither pasted nor in the history: the alert holds the text itself, and says nothing else.
TEST(AppCoordinator, ACopyOverADictationTheHistoryRefusedShowsTheText)
{
    Dictation d;
    // Stops the test here if the helper hit a fatal assertion, since that alone would not end the
    // test.
    ASSERT_NO_FATAL_FAILURE(refuseNewHistoryRows(d));
    // The copy happens as the dictation is written, so the paste is given up and the text is
    // neither pasted nor saved.
    d.pasteboard.afterWrite = [&](const QString& text) {
        if (text == QStringLiteral("hello there "))
            d.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), "copied just then"}}});
    };
    d.recognizer->enqueue(QStringLiteral("hello there"));
    d.start();
    run(d, {"press", "wait 1000", "release"});
    // Polls in 10 ms steps until an alert appears.
    ASSERT_TRUE(waitUntil([&] {
        d.advance(10);
        return !d.alerts.shown.isEmpty();
    }));
    d.advance(2000);
    // One alert with this title; the two-second advance above would have shown any second alert.
    ASSERT_EQ(d.alerts.titles(), QStringList{QStringLiteral("Transcription Not Saved")});
    // The message opens with what happened and closes with the dictated text, without the trailing
    // space.
    const QString message = d.alerts.shown.constFirst().message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Something else was copied while your dictation was being pasted")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Your text:\n\nhello there"))) << message.toStdString();
    // The alert takes the place of the indicator's notice.
    EXPECT_TRUE(d.notices.isEmpty());
    // The user's copy is what the clipboard holds.
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("copied just then"));
}

TEST(AppCoordinator, ADictationTheHistoryRefusesIsStillPastedAndSaysItWasNotSaved)
{
    Dictation d;
    ASSERT_NO_FATAL_FAILURE(refuseNewHistoryRows(d));

    // Collects log lines from here on, so only lines from this dictation are searched below.
    testsupport::LogCapture log;
    d.recognizer->enqueue(QStringLiteral("the meeting is at noon"));
    d.start();
    run(d, {"press", "wait 2000", "release"});
    ASSERT_TRUE(d.waitForPaste());
    // value_or gives an empty string when the clipboard holds no text, so the check fails with a
    // readable message.
    const QString pasted = d.pasteboard.text().value_or(QString());
    // Only part of the text is checked, so any processing of the start of the text does not matter
    // here.
    EXPECT_TRUE(pasted.contains(QStringLiteral("meeting is at noon"))) << pasted.toStdString();
    // Lets the failed save's alert reach the fake alert presenter before it is checked.
    d.settle();

    // SQLite's own error for the column added by refuseNewHistoryRows.
    const QString refusal = QStringLiteral("NOT NULL constraint failed: local_transcriptions.speaker");
    ASSERT_EQ(d.alerts.titles(), QStringList{QStringLiteral("Not Saved to History")});
    EXPECT_TRUE(d.alerts.shown.first().message.startsWith(QStringLiteral("Your dictation was pasted, but it could not be saved in History")));
    EXPECT_TRUE(d.alerts.shown.first().message.contains(refusal)) << d.alerts.shown.first().message.toStdString();
    // The store's failure is logged wrapped in the coordinator's message, and SQLite's statement
    // error is logged on its own line; both carry the refusal text.
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("The dictation could not be saved to the history: Failed to insert data: ") + refusal))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Statement failed: ") + refusal)) << lines.toStdString();
    // The paste went through but no row was saved.
    EXPECT_TRUE(d.store.loadTranscriptions().isEmpty());
}

TEST(AppCoordinator, CommandsAndTextsThatOnlyLookLikeThem)
{
    // breakNotes drops the notes table so storing a voice note fails. alert is the expected alert
    // title, or empty for none.
    struct Case {
        const char* name;
        QString spoken;
        bool breakNotes;
        bool pasted;
        AppState::Case finalState;
        QString alert;
        // What the indicator says when nothing is pasted and no alert explains why.
        QString notice = {};
    };
    // The first two texts start like a command word but are plain text and must be pasted. The
    // voice-note phrase makes a note instead of a paste, and fails when notes cannot be stored.
    // The last two are dropped as a hallucination and as a recognition loop ("the the the"), each
    // explained by a notice.
    const QList<Case> cases = {
        {"a text beginning with \"Created\" is pasted", QStringLiteral("Created the file yesterday"), false, true, AppState::Case::idle, {}},
        {"a text beginning with \"create\" is pasted", QStringLiteral("create a meeting agenda"), false, true, AppState::Case::idle, {}},
        {"a voice note is made and nothing pasted", QStringLiteral("Talvo, create note. Buy milk and eggs."), false, false,
         AppState::Case::idle, {}},
        {"a voice note that could not be stored is a failure", QStringLiteral("Talvo, create note. Buy milk and eggs."), true, false,
         AppState::Case::error, QStringLiteral("Quillvoice Couldn't Complete That")},
        {"a hallucination leaves nothing to paste", QStringLiteral("Thank you for watching."), false, false, AppState::Case::error, {},
         QStringLiteral("No speech recognised")},
        {"a text dropped as a recognition loop is said to be in the history",
         QStringLiteral("So I think we should go over the the the plan for the next quarter and make sure that everybody on the team "
                        "knows what they are supposed to be doing by the end of March."),
         false, false, AppState::Case::error, {}, QStringLiteral("Not pasted: it looked like a recognition loop. It's in History.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation d;
        if (c.breakNotes) {
            // Without the notes table the voice note cannot be stored, which is the failure the
            // fourth case expects.
            ASSERT_TRUE(d.env.execute(QStringLiteral("DROP TABLE notes")));
        }
        d.recognizer->enqueue(c.spoken);
        d.start();
        run(d, {"press", "wait 2000", "release"});
        // Waits until the text is announced or the dictation fails, whichever the case leads to,
        // advancing the clock 10 ms per poll.
        ASSERT_TRUE(waitUntil(
            [&] {
                d.advance(10);
                return !d.postedNamed(QStringLiteral("TranscriptionReceived")).isEmpty() || d.state().is(AppState::Case::error);
            },
            10000));
        // A further second lets any delayed notice or state change come in before the checks.
        d.advance(1000);
        EXPECT_EQ(!d.keystrokes.sent.isEmpty(), c.pasted);
        EXPECT_EQ(d.state().kind(), c.finalState) << d.state().text().toStdString();
        EXPECT_EQ(d.alerts.titles(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        EXPECT_EQ(d.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        // When nothing is pasted, the clipboard is never touched and keeps its content from before
        // the dictation.
        if (!c.pasted) {
            EXPECT_EQ(d.pasteboard.text(), QStringLiteral("the user's clipboard"));
        }
        // Commands, dropped texts and failures each still leave exactly one history row.
        EXPECT_EQ(d.historyRows(), 1);
    }
}

TEST(AppCoordinator, ACancelDuringProcessingDropsTheLateResult)
{
    Dictation d;
    // Closing the recogniser holds its answers back. Two texts are queued: the first answers this
    // dictation, and the second answers the next one.
    d.recognizer->setOpen(false);
    d.recognizer->enqueue(QStringLiteral("the first dictation"));
    d.recognizer->enqueue(QStringLiteral("the second dictation"));
    d.start();
    run(d, {"press", "wait 2000", "release"});
    // One request waiting means the first dictation has reached recognition and is blocked there.
    ASSERT_TRUE(waitUntil([&] { return d.recognizer->waitingCount() == 1; }));
    EXPECT_EQ(d.state(), AppState::processing());

    // The cancel returns to idle at once, though the recognition is still waiting.
    d.toggle(true);
    EXPECT_EQ(d.state(), AppState::idle());
    // With the local model ready the indicator ends its processing display on this notice.
    EXPECT_EQ(d.postedNames().last(), QStringLiteral("LocalProcessingCompleted"));

    // A new dictation begins before the first one's text comes back.
    run(d, {"press", "wait 100"});
    // The second dictation is recording before the first one's answer is let through.
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    // Opening the recogniser lets the first answer through while the second dictation still
    // records.
    d.recognizer->setOpen(true);
    // The late result is still saved to the history, but it changes nothing else checked below.
    ASSERT_TRUE(waitUntil([&] { return d.historyRows() == 1; }));
    d.advance(1000);
    EXPECT_EQ(d.state(), AppState::recording());
    EXPECT_TRUE(QFile::exists(d.recorder.file())) << "the late result leaves the newer dictation's recording alone";
    EXPECT_TRUE(d.keystrokes.sent.isEmpty());
    EXPECT_TRUE(d.postedNamed(QStringLiteral("TranscriptionReceived")).isEmpty());

    // The second dictation delivers its own text only.
    run(d, {"wait 2000", "release"});
    // The second dictation gets the second queued text, not the first.
    ASSERT_TRUE(d.waitForPaste());
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("the second dictation "));
}

// With the capture's own microphone recorder: a dictation that is cancelled, replaced or failed
// leaves no recording in the folder, whichever comes first of the recorder's queued end and the
// coordinator's discard, and the next start finds nothing to take over.
TEST(AppCoordinator, AGivenUpDictationLeavesNoRecordingForTheNextStart)
{
    // Each case acts on the fixture before the shared checks that no recording is left.
    struct Case {
        const char* name;
        std::function<void(Dictation&)> act;
    };
    // A failed ASSERT inside this lambda only returns from the lambda.
    const auto waitRecognising = [](Dictation& d) { ASSERT_TRUE(waitUntil([&] { return d.recognizer->waitingCount() == 1; })); };
    // The cases cover each way a dictation is given up: a cancel while recording, a cancel shortly
    // after a stop, a cancel before the start answers, a cancel during recognition, a replacement,
    // and a recognition error.
    const QList<Case> cases = {
        {"Escape while recording", [](Dictation& d) { run(d, {"toggle", "wait 1000", "cancel", "wait 2000"}); }},
        {"a cancel during the stop's tail", [](Dictation& d) { run(d, {"toggle", "wait 1000", "toggle", "wait 300", "cancel", "wait 2000"}); }},
        {"Escape after the recorder said it records but before its start answered",
         [](Dictation& d) {
             // 30 ms is short enough that the state says recording before the recorder's start has
             // answered.
             run(d, {"toggle", "wait 30"});
             ASSERT_TRUE(d.waitForState(AppState::recording()));
             run(d, {"cancel", "wait 2000"});
             EXPECT_EQ(d.state(), AppState::idle());
         }},
        {"a cancel while recognising",
         [&](Dictation& d) {
             // The recogniser is closed so the cancel lands while recognition is waiting. Opening
             // it afterwards makes the late answer arrive after the cancel.
             d.recognizer->setOpen(false);
             d.recognizer->enqueue(QStringLiteral("never mind"));
             run(d, {"toggle", "wait 1000", "toggle", "wait 1300"});
             waitRecognising(d);
             d.toggle(true);
             d.recognizer->setOpen(true);
             ASSERT_TRUE(waitUntil([&] { return d.historyRows() == 1; }));
         }},
        {"a dictation replaced while the one before is recognised, then cancelled",
         [&](Dictation& d) {
             // The first dictation is cancelled while it is recognised. 300 ms later a second
             // dictation starts, records for a second and is cancelled too. Only then does the
             // first answer come back and get saved.
             d.recognizer->setOpen(false);
             d.recognizer->enqueue(QStringLiteral("the first"));
             run(d, {"toggle", "wait 1000", "toggle", "wait 1300"});
             waitRecognising(d);
             run(d, {"cancel", "wait 300", "toggle", "wait 1000"});
             ASSERT_TRUE(d.waitForState(AppState::recording()));
             run(d, {"cancel", "wait 2000"});
             d.recognizer->setOpen(true);
             ASSERT_TRUE(waitUntil([&] { return d.historyRows() == 1; }));
         }},
        {"a failed recognition",
         [](Dictation& d) {
             // An invalid-audio error, so recognition fails instead of returning text.
             d.recognizer->enqueue(SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio));
             run(d, {"toggle", "wait 1000", "toggle", "wait 1300"});
             // Settles repeatedly until the failure has turned into the error state.
             ASSERT_TRUE(waitUntil([&] {
                 d.settle();
                 return d.state().is(AppState::Case::error);
             }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation d;
        // The recording folder inside the fixture's own folder, so leftover files can be counted.
        const QString folder = d.env.folder.filePath(QStringLiteral("Quillvoice-Recordings"));
        const qint64 endedProcess = 2147480001; // no such process: its file would be taken over
        // From here the coordinator records through the microphone recorder writing into this
        // folder, not through the scripted recorder.
        d.useMicrophone(folder, endedProcess);
        d.start();
        c.act(d);
        // Three more seconds for queued endings and discards to run in whatever order they come.
        d.advance(3000);
        EXPECT_TRUE(d.keystrokes.sent.isEmpty());
        EXPECT_FALSE(d.microphone->isRecording());
        // The recogniser's answer reaches the coordinator from its thread after the history row.
        EXPECT_TRUE(waitUntil([&] {
            d.settle();
            return QDir(folder).entryList(QDir::Files).isEmpty();
        })) << QDir(folder).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();

        // A new recorder service over the same folder, as a next start would build, must find no
        // interrupted recording to take over.
        AudioRecorderService nextStart(d.settings, std::nullopt, true,
                                       AudioRecorderService::Environment{d.permissions, d.inputs, d.microphoneSources, d.wake,
                                                                         d.levelMonitor, d.scheduler, folder, 4243});
        EXPECT_EQ(nextStart.interruptedRecordings(), QStringList());
    }
}

// An application in front that does not answer the accessibility bus: the microphone starts at
// the press all the same, while the selection is still being asked for; the text waits for the
// answer before it is processed and pasted.
TEST(AppCoordinator, TheMicrophoneStartsWhileTheSelectionLookUpStalls)
{
    Dictation d;
    // The accessibility look-up does not answer until answerStalled() is called.
    d.accessibility.stalls = true;
    FocusedTextElement element;
    element.selectedText = QStringLiteral("selected words");
    d.accessibility.element = element;
    d.recognizer->enqueue(QStringLiteral("hello there"));
    d.start();
    d.press();
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    // The recorder started on the press even though the selection look-up is still waiting.
    EXPECT_EQ(d.recorder.starts, 1);
    EXPECT_TRUE(d.recorder.isRecording());
    EXPECT_EQ(d.accessibility.stalledCount(), 1) << "the look-up has not answered yet";

    run(d, {"wait 2000", "release"});
    // Recognition and the history row go ahead while the look-up is still waiting.
    ASSERT_TRUE(waitUntil([&] {
        d.advance(10);
        return d.historyRows() == 1;
    }));
    // A further second shows the paste is held back, not just late.
    d.advance(1000);
    EXPECT_TRUE(d.keystrokes.sent.isEmpty()) << "nothing pasted before the selection is known";
    EXPECT_EQ(d.state(), AppState::processing());

    // Once the look-up answers, the held text is processed and pasted.
    d.accessibility.answerStalled();
    ASSERT_TRUE(d.waitForPaste());
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("hello there "));
    EXPECT_EQ(d.coordinator->transcribedText(), QStringLiteral("hello there"));
}

TEST(AppCoordinator, TheWatchdogFiresOnceAndTheDictationStillDelivers)
{
    Dictation d;
    d.recognizer->setOpen(false);
    d.recognizer->enqueue(QStringLiteral("slow but sure"));
    d.start();
    run(d, {"press", "wait 2000", "release"});
    ASSERT_TRUE(waitUntil([&] { return d.recognizer->waitingCount() == 1; }));

    // 119999 ms is one millisecond short of the watchdog, so nothing is posted yet.
    d.advance(119999);
    EXPECT_TRUE(d.postedNamed(QStringLiteral("ShowNotification")).isEmpty());
    // The last millisecond reaches 120000 ms, and exactly one "Still Processing" notice is posted.
    d.advance(1);
    const QList<Notification> notices = d.postedNamed(QStringLiteral("ShowNotification"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().userInfo.value(QStringLiteral("title")).toString(), QStringLiteral("Still Processing"));
    EXPECT_TRUE(d.coordinator->outputSession().isProcessingSlow);
    // Another 300 s without an answer posts no second notice: the watchdog fires once per
    // dictation.
    d.advance(300000);
    EXPECT_EQ(d.postedNamed(QStringLiteral("ShowNotification")).size(), 1);

    // The slow dictation still delivers once the recogniser answers.
    d.recognizer->setOpen(true);
    ASSERT_TRUE(d.waitForPaste());
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("slow but sure "));

    // A dictation cancelled at 119 seconds posts no notice.
    d.recognizer->setOpen(false);
    // A second slow dictation, cancelled after 119 s. The following 10 s would cross 120 s if the
    // watchdog were still running.
    d.recognizer->enqueue(QStringLiteral("never mind"));
    run(d, {"press", "wait 2000", "release"});
    ASSERT_TRUE(waitUntil([&] { return d.recognizer->waitingCount() == 1; }));
    d.advance(119000);
    d.toggle(true);
    d.advance(10000);
    // Still the one notice from the first dictation.
    EXPECT_EQ(d.postedNamed(QStringLiteral("ShowNotification")).size(), 1);
    EXPECT_FALSE(d.coordinator->hasProcessingWatchdog());
}

TEST(AppCoordinator, FailuresShowTheirTextsAndReturnToIdleOnlyFromThemselves)
{
    // arrange changes the fixture before start. message is the expected error text. backToIdle
    // tells whether errorReturnToIdle brings the state back to idle or leaves the error standing.
    struct Case {
        const char* name;
        std::function<void(Dictation&)> arrange;
        QString message;
        QString alert;
        bool backToIdle;
    };
    // The recogniser failure shows "Network error: " followed by the error's description. A
    // recogniser failure and local transcription switched off go back to idle with an alert. No
    // recorded audio and an empty transcript keep their error without an alert.
    const QList<Case> cases = {
        {"the recogniser fails", [](Dictation& d) { d.recognizer->enqueue(SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio)); },
         QStringLiteral("Network error: ") + SpeechRecognizerError::description(SpeechRecognizerError::Kind::invalidAudio),
         QStringLiteral("Dictation Failed"), true},
        {"local transcription is off", [](Dictation& d) { d.localTranscription.setLocalModeEnabled(false); }, AppCoordinator::parakeetNotReady,
         QStringLiteral("Dictation Failed"), true},
        {"nothing was recorded", [](Dictation& d) { d.recorder.fileRecorded = false; }, AppCoordinator::noAudioFileCreated, {}, false},
        {"the recogniser heard nothing", [](Dictation& d) { d.recognizer->enqueue(QString()); }, AppCoordinator::emptyTranscription, {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation d;
        c.arrange(d);
        d.start();
        run(d, {"press", "wait 2000", "release"});
        // Waits for the error with exactly this message, printing the actual state's text if it
        // never comes.
        ASSERT_TRUE(d.waitForState(AppState::error(c.message))) << d.state().text().toStdString();
        d.settle();
        EXPECT_EQ(d.alerts.titles(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        // Nothing left to paste, and no alert: the indicator says so for a moment.
        EXPECT_EQ(d.notices, c.message == AppCoordinator::emptyTranscription ? QStringList{QStringLiteral("No speech recognised")}
                                                                             : QStringList());
        // The indicator is either hidden or local transcription is ready; it is never left visible
        // while local transcription is not ready.
        EXPECT_FALSE(d.indicatorVisible && !d.localTranscription.isLocalTranscriptionReady());
        // The return-to-idle delay passes. Only the first two cases go back to idle; the other two
        // still show their error.
        d.advance(AppCoordinator::errorReturnToIdle);
        EXPECT_EQ(d.state(), c.backToIdle ? AppState::idle() : AppState::error(c.message));
    }

    // A dictation begun within the three seconds keeps recording when they are over.
    Dictation d;
    // Same failure as the second case, followed by a new press before errorReturnToIdle has
    // passed.
    d.localTranscription.setLocalModeEnabled(false);
    d.start();
    run(d, {"press", "wait 2000", "release"});
    ASSERT_TRUE(d.waitForState(AppState::error(AppCoordinator::parakeetNotReady)));
    // The new press comes 1000 ms into the error.
    run(d, {"wait 1000", "press"});
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    // The return-to-idle timer still fires, but it leaves the newer recording alone.
    d.advance(AppCoordinator::errorReturnToIdle);
    EXPECT_EQ(d.state(), AppState::recording());
    EXPECT_TRUE(d.recorder.isRecording());
}

TEST(AppCoordinator, RecorderFailuresBecomeErrors)
{
    Dictation d;
    // The recorder refuses to start, so the press ends in the start failure.
    d.recorder.startSucceeds = false;
    d.start();
    run(d, {"press"});
    ASSERT_TRUE(d.waitForState(AppState::error(AppCoordinator::failedToStartRecording)));
    // The alert arrives after the error state, so the test settles until it is shown.
    ASSERT_TRUE(waitUntil([&] {
        d.settle();
        return !d.alerts.shown.isEmpty();
    }));
    EXPECT_EQ(d.alerts.titles(), QStringList{QStringLiteral("Couldn't Start Recording")});
    // A failed start leaves no start pending for the held key.
    EXPECT_FALSE(d.coordinator->holdStartPending());

    d.recorder.startSucceeds = true;
    // The release ends the failed press. The press 250 ms later falls outside the start guard and
    // starts a recording.
    run(d, {"release", "wait 250", "press"});
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    // A recorder failure during recording becomes an error carrying the recorder's setup message.
    d.recorder.fail(AudioRecorderError::setupFailed);
    ASSERT_TRUE(d.waitForState(AppState::error(QStringLiteral("Failed to set up audio recording."))));
}

// A microphone that does not open sends the user to this desktop's sound settings; with no input
// device at all the alert says there is no switch per application to look for.
TEST(AppCoordinator, MicrophoneAlertsPointToThisDesktopsSettings)
{
    // devices is the input device list the fake reports; says is a phrase the alert must contain.
    const struct {
        QStringList devices;
        const char* title;
        const char* says;
    } cases[] = {
        {{QStringLiteral("USB microphone")}, "Couldn't Start Recording", "in your desktop's sound settings"},
        {{}, "Microphone Access Is Off", "Linux has no per-application microphone switch"},
    };
    for (const auto& c : cases) {
        Dictation d;
        // An empty list means no input device at all, which picks the "access is off" alert.
        d.inputs.setInputNames(c.devices);
        // A refused start is what brings up the microphone alert.
        d.recorder.startSucceeds = false;
        d.start();
        run(d, {"press"});
        ASSERT_TRUE(waitUntil([&] {
            d.settle();
            return !d.alerts.shown.isEmpty();
        })) << c.title;
        const DictationAlert& alert = d.alerts.shown.constFirst();
        EXPECT_EQ(alert.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(alert.message.contains(QString::fromUtf8(c.says))) << alert.message.toStdString();
        // Neither message points to a settings app from another platform.
        EXPECT_FALSE(alert.message.contains(QStringLiteral("System Settings"))) << alert.message.toStdString();
        // The release ends the held press before the fixture is destroyed.
        run(d, {"release"});
    }
}

TEST(AppCoordinator, TheModelIsCheckedWhenARecordingStartsNeverWhenOneStops)
{
    Dictation d;
    d.start();
    // Starts by toggle and records for a second.
    run(d, {"toggle", "wait 1000"});
    ASSERT_TRUE(d.waitForState(AppState::recording()));

    // The model disappears while recording: the recording can still be stopped.
    ASSERT_TRUE(QDir(d.modelsFolder()).removeRecursively());
    // Queued so the stop has an answer to pass through; the test expects processing to fail on the
    // missing model instead of using it.
    d.recognizer->enqueue(QStringLiteral("unused"));
    // The stop goes through (one stop counted) despite the model being gone; the missing model is
    // reported afterwards as an error.
    d.toggle(false);
    EXPECT_EQ(d.recorder.stops, 1);
    ASSERT_TRUE(d.waitForState(AppState::error(
        QStringLiteral("The selected model 'Parakeet TDT 0.6b' isn't downloaded. Quit and reopen Quillvoice to finish setup and download it."))));
    // Lets the error return to idle.
    d.advance(AppCoordinator::errorReturnToIdle);

    // The next start is refused with the alert and the model page.
    const AppState before = d.state();
    // Waits out the start guard so the next toggle is not dropped as too close to the last one.
    d.advance(AppCoordinator::startGuard);
    d.toggle(false);
    d.settle();
    EXPECT_EQ(d.state(), before);
    // The start count stays at 1: the missing model refuses the start before the recorder is
    // asked.
    EXPECT_EQ(d.recorder.starts, 1);
    EXPECT_TRUE(d.alerts.titles().contains(QStringLiteral("Speech Model Not Installed")));
    // One navigation request, to the local transcription page.
    const QList<Notification> navigation = d.postedNamed(QStringLiteral("NavigateToTab"));
    ASSERT_EQ(navigation.size(), 1);
    EXPECT_EQ(navigation.first().object.value<SidebarTab>(), SidebarTab::localTranscription);
}

// The output session's generation counts accepted starts. A start 100 ms after the first is
// dropped by the guard, so the count rises by 1. A start 250 ms after the first is counted, giving
// +2.
TEST(AppCoordinator, StartsCloserThanTheGuardCountOnce)
{
    Dictation d;
    d.start();
    // Read before any start so the increments are measured from here.
    const int generation = d.coordinator->outputSession().generation;
    d.coordinator->startRecording();
    d.advance(100);
    d.coordinator->startRecording();
    EXPECT_EQ(d.coordinator->outputSession().generation, generation + 1);
    d.advance(150);
    d.coordinator->startRecording();
    EXPECT_EQ(d.coordinator->outputSession().generation, generation + 2);
    // Lets the started recordings' queued work run before the fixture is destroyed.
    d.settle();
}

TEST(AppCoordinator, SecondaryLanguageAndVoiceEditShortcuts)
{
    Dictation d;
    // The primary language the secondary key switches away from and later restores.
    d.env.defaults.setString(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage), QStringLiteral("fr"));
    d.start();
    // The press switches the stored language to "es" at once, before the recording starts.
    d.coordinator->secondaryLanguagePressed();
    EXPECT_EQ(d.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage)), QStringLiteral("es"));
    d.settle();
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    d.advance(1000);
    // After the release, the language stays "es" for 499 ms and goes back to "fr" at the 500th ms.
    d.coordinator->secondaryLanguageReleased();
    d.advance(499);
    EXPECT_EQ(d.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage)), QStringLiteral("es"));
    d.advance(1);
    EXPECT_EQ(d.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage)), QStringLiteral("fr"));

    // The voice edit without its tool switched on explains itself; "Open Settings" goes to the
    // page that fixes it.
    Dictation e;
    // Makes the alert presenter give answer 0; with that answer, the checks below expect
    // navigation to settings.
    e.alerts.answer = 0;
    e.start();
    // The voice edit shortcut without its configuration shows an alert instead of recording, as
    // the start count of 0 confirms.
    e.coordinator->talvoEditPressed();
    e.settle();
    e.coordinator->talvoEditReleased();
    // Waits out the delay before the settings navigation happens.
    e.advance(AppCoordinator::settingsNavigationDelay);
    EXPECT_EQ(e.recorder.starts, 0);
    ASSERT_EQ(e.alerts.titles(), QStringList{QStringLiteral("Talvo Edit Not Configured")});
    EXPECT_TRUE(e.alerts.shown.first().message.startsWith(QStringLiteral("Talvo Edit requires an OpenAI API key and the AI Edit tool")));
    // The settings page to open is stored as "providers".
    EXPECT_EQ(e.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::pendingSettingsTab)), QStringLiteral("providers"));
    const QList<Notification> navigation = e.postedNamed(QStringLiteral("NavigateToTab"));
    ASSERT_EQ(navigation.size(), 1);
    EXPECT_EQ(navigation.first().object.value<SidebarTab>(), SidebarTab::localTranscription);
}

TEST(AppCoordinator, TheSecondaryLanguageKeyDictatesThroughTheShortcutServiceAndIsStillAnnounced)
{
    Dictation d;
    // A global shortcut given to the shortcut service under the secondary-language hold name, so
    // presses come through the key grabber and not through the coordinator's methods.
    const GlobalShortcut controlE{14, GlobalShortcut::controlModifier};
    d.hotKeys.setShortcut(QLatin1String(KeyboardShortcutService::holdToRecordSecondaryLanguage), controlE);
    d.env.defaults.setString(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage), QStringLiteral("fr"));
    d.recognizer->enqueue(QStringLiteral("hola"));
    d.start();

    // The grabber press switches the language to "es" and starts a recording, as a direct call
    // would.
    d.grabber.press(controlE);
    d.settle();
    EXPECT_EQ(d.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage)), QStringLiteral("es"));
    ASSERT_TRUE(d.waitForState(AppState::recording()));
    d.advance(2000);
    d.grabber.release(controlE);
    d.settle();
    // The release stops and delivers the queued "hola".
    ASSERT_TRUE(d.waitForPaste());
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("hola "));

    // Whoever else listens still hears the press without a voice edit, and the release.
    const QList<Notification> pressed = d.postedNamed(QStringLiteral("HoldToRecordPressed"));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_FALSE(pressed.first().userInfo.value(QStringLiteral("talvoEdit")).toBool());
    EXPECT_EQ(d.postedNamed(QStringLiteral("HoldToRecordReleased")).size(), 1);
    // The primary language returns after the restore delay, here as well.
    d.advance(AppCoordinator::languageRestoreDelay);
    EXPECT_EQ(d.env.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage)), QStringLiteral("fr"));
}

TEST(AppCoordinator, DemoModeRegistersNoShortcutsAndAsksNothing)
{
    Dictation d;
    // Started with both flags set, the fixture registers no hold-to-record shortcut. The fixture
    // after it, started with defaults, registers both shortcuts.
    d.start(true, true);
    EXPECT_FALSE(d.shortcuts.holdToRecordRegistered());
    Dictation e;
    e.start();
    EXPECT_TRUE(e.shortcuts.holdToRecordRegistered());
    EXPECT_TRUE(e.shortcuts.talvoEditRegistered());
}
