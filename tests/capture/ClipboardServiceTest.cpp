#include "ManualDelays.h"
#include "TestSupport.h"

#include "capture/ClipboardService.h"
#include "platform/FixedFrontmostApplication.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/RecordingKeystrokeSender.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <utility>

using testsupport::TempFolder;
using Chord = KeystrokeSender::Chord;

namespace {

const ClipboardSnapshot userContent{{
    {QStringLiteral("text/plain"), "earlier text"},
    {QStringLiteral("text/html"), "<b>earlier</b>"},
    {QStringLiteral("image/png"), QByteArray("\x89PNG fake image", 15)},
    {QStringLiteral("text/uri-list"), "file:///tmp/earlier.txt\r\n"},
}};

// One dictation's delivery as the dictation coordinator drives it, with time moved by hand.
struct Fixture {
    TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    SettingsManager settings{defaults};
    InMemoryPasteboard pasteboard;
    RecordingKeystrokeSender keystrokes;
    FixedFrontmostApplication frontmost;
    ManualDelays delays;
    ClipboardService service{settings, defaults, pasteboard, keystrokes, frontmost};
    bool current = true;
    QList<bool> completions;
    int restores = 0;

    Fixture()
    {
        ClipboardService::resetSharedState();
        service.scheduleAfter = delays.scheduler();
        // The application in front reads the clipboard when it gets Control+V.
        keystrokes.onSend = [this](Chord) { pasteboard.readByAnotherApplication(); };
    }

    // Copies and schedules the paste as the coordinator does; answers whether the copy worked.
    bool deliver(const QString& text)
    {
        if (!service.copyToClipboard(text))
            return false;
        const qint64 changeCount = pasteboard.changeCount();
        delays.scheduler()(ClipboardService::pasteDelayAfterCopy, [this, changeCount] {
            service.performScheduledPaste(
                changeCount, [this] { return current; },
                [this] {
                    ++restores;
                    service.restoreGlobalClipboard(ClipboardService::restoreDelay);
                },
                [this](bool leftOnClipboard) { completions << leftOnClipboard; });
        });
        return true;
    }
    // The user's content is on the clipboard when the recording starts; the dictation is delivered.
    bool deliverOverUserContent(const QString& text)
    {
        pasteboard.copyFromAnotherApplication(userContent);
        service.preserveGlobalClipboard();
        return deliver(text);
    }
    void settleEvents() { testsupport::processEvents(); }
};

} // namespace

TEST(ClipboardService, CopyAddsOneTrailingSpaceAndRetriesOnce)
{
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("hello"), QStringLiteral("hello ")},
        {QStringLiteral("hello "), QStringLiteral("hello ")},
        {QStringLiteral("line\n"), QStringLiteral("line\n ")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_TRUE(f.service.copyToClipboard(c.text));
        EXPECT_EQ(f.pasteboard.text(), c.written) << c.text.toStdString();
    }

    Fixture once;
    once.pasteboard.writeFailures = 1;
    EXPECT_TRUE(once.service.copyToClipboard(QStringLiteral("a")));
    EXPECT_EQ(once.pasteboard.writes, 2);

    Fixture twice;
    twice.pasteboard.writeFailures = 2;
    EXPECT_FALSE(twice.service.copyToClipboard(QStringLiteral("a")));
    EXPECT_EQ(twice.pasteboard.writes, 2);
}

// Another program takes the clipboard right after the dictation is written, before it is read
// back. A copy of something else (the user copied just then) is newer than the dictation: no
// second attempt takes it away, the copy counts as failed, so nothing is pasted, and no restore
// puts the older clipboard over it. A program that takes the clipboard over with the very text
// written (a clipboard manager) has copied nothing: the text is delivered.
TEST(ClipboardService, ACopyMadeAsTheTextIsWrittenIsNewerAndStays)
{
    const ClipboardSnapshot theirs{{{QStringLiteral("text/plain"), "copied just then"}}};
    const ClipboardSnapshot echo{{{QStringLiteral("text/plain"), "dictated "}}};
    const struct {
        const char* name;
        ClipboardSnapshot copied;
        bool delivered;
    } cases[] = {
        {"the user copies something else", theirs, false},
        {"a clipboard manager offers the text written", echo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.pasteboard.copyFromAnotherApplication(userContent);
        f.service.preserveGlobalClipboard();
        bool done = false;
        f.pasteboard.afterWrite = [&](const QString&) {
            if (!std::exchange(done, true))
                f.pasteboard.copyFromAnotherApplication(c.copied);
        };
        QSignalSpy told(&f.service, &ClipboardService::copiedOverDictation);
        EXPECT_EQ(f.deliver(QStringLiteral("dictated")), c.delivered);
        EXPECT_EQ(f.pasteboard.writes, 1);
        EXPECT_EQ(f.pasteboard.snapshot(), c.copied);
        if (c.delivered) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.constFirst().constFirst().toString(), QStringLiteral("dictated "));
        EXPECT_TRUE(f.service.userCopiedSinceBackup());
        // A restore asked for all the same finds nothing older to put back.
        f.service.restoreGlobalClipboard(ClipboardService::restoreDelay);
        f.delays.advance(1);
        EXPECT_TRUE(f.keystrokes.sent.isEmpty());
        EXPECT_EQ(f.pasteboard.snapshot(), theirs);
        EXPECT_EQ(f.pasteboard.writes, 1);
        EXPECT_FALSE(ClipboardService::sharedState().globalRestoreScheduled);
    }
}

TEST(ClipboardService, PasteThenEveryFormatOfTheUserClipboardComesBackOnceTheTargetHasReadIt)
{
    Fixture f;
    ASSERT_TRUE(f.deliverOverUserContent(QStringLiteral("dictated")));

    f.delays.advance(0);
    EXPECT_EQ(f.keystrokes.sent, QList<Chord>{Chord::paste});
    f.settleEvents(); // the target's read arrives
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("dictated "));

    // The decision follows the read well before the half second.
    f.delays.advance(ClipboardService::readSettleDelay);
    EXPECT_EQ(f.completions, QList<bool>{false});
    EXPECT_EQ(f.restores, 1);
    f.delays.advance(ClipboardService::restoreDelay);
    EXPECT_EQ(f.pasteboard.snapshot(), userContent);
    EXPECT_FALSE(ClipboardService::sharedState().globalClipboardBackup.has_value());
    EXPECT_TRUE(ClipboardService::sharedState().globalRestoreScheduled);
    f.delays.advance(ClipboardService::restoreEndDelay);
    EXPECT_FALSE(ClipboardService::sharedState().globalRestoreScheduled);

    // The half-second limit finds the decision taken and does nothing more.
    f.delays.advance(1);
    EXPECT_EQ(f.completions.size(), 1);
}

TEST(ClipboardService, ATargetThatNeverReadsTheTextLeavesItOnTheClipboardAndTheUserIsTold)
{
    Fixture f;
    f.keystrokes.onSend = {};
    QSignalSpy told(&f.service, &ClipboardService::textLeftOnClipboard);
    ASSERT_TRUE(f.deliverOverUserContent(QStringLiteral("dictated")));
    f.delays.advance(0.49);
    EXPECT_TRUE(f.completions.isEmpty());
    f.delays.advance(0.02 + ClipboardService::restoreDelay);
    f.delays.advance(1);
    EXPECT_EQ(f.completions, QList<bool>{true});
    EXPECT_EQ(f.restores, 0);
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("dictated "));
    EXPECT_FALSE(ClipboardService::sharedState().globalClipboardBackup.has_value());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("Text is on the clipboard: paste it with Ctrl+V"));

    // A read arriving after the limit changes nothing.
    f.pasteboard.readByAnotherApplication();
    f.delays.advance(1);
    EXPECT_EQ(f.completions.size(), 1);
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("dictated "));
}

TEST(ClipboardService, TextStaysOnTheClipboardWhenKeptOrWhenThereWasNothingToKeep)
{
    Fixture kept;
    kept.defaults.setBool(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard), true);
    ASSERT_TRUE(kept.deliverOverUserContent(QStringLiteral("dictated")));
    kept.delays.advance(0);
    kept.settleEvents();
    kept.delays.advance(1);
    EXPECT_EQ(kept.completions, QList<bool>{true});
    EXPECT_EQ(kept.restores, 0);
    EXPECT_EQ(kept.pasteboard.text(), QStringLiteral("dictated "));

    // An empty clipboard before the dictation is not "restored" to empty.
    Fixture empty;
    empty.service.preserveGlobalClipboard();
    ASSERT_TRUE(empty.deliver(QStringLiteral("dictated")));
    empty.delays.advance(0);
    empty.settleEvents();
    empty.delays.advance(1);
    EXPECT_EQ(empty.completions, QList<bool>{false});
    EXPECT_EQ(empty.pasteboard.text(), QStringLiteral("dictated "));
}

// Someone else copying between the copy of the dictation and the end of its paste stops the
// delivery: their copy stays, nothing older is put back, no completion, and the user is told,
// once. After the paste has been decided it only stops the restore, and nobody needs telling.
TEST(ClipboardService, SomeoneElseCopyingStopsThePasteOrTheRestore)
{
    const ClipboardSnapshot theirs{{{QStringLiteral("text/plain"), "copied meanwhile"}}};

    // Between copy and paste: no paste, no completion.
    Fixture before;
    QSignalSpy toldBefore(&before.service, &ClipboardService::copiedOverDictation);
    ASSERT_TRUE(before.deliverOverUserContent(QStringLiteral("dictated")));
    before.pasteboard.copyFromAnotherApplication(theirs);
    before.delays.advance(1);
    EXPECT_TRUE(before.keystrokes.sent.isEmpty());
    EXPECT_TRUE(before.completions.isEmpty());
    EXPECT_EQ(before.pasteboard.snapshot(), theirs);
    ASSERT_EQ(toldBefore.size(), 1);
    EXPECT_EQ(toldBefore.constFirst().constFirst().toString(), QStringLiteral("dictated "));

    // Between paste and decision, before or after the target read the text: the paste happened,
    // nothing is restored, no completion.
    for (const bool read : {false, true}) {
        Fixture after;
        after.keystrokes.onSend = [&after, read](Chord) {
            if (read)
                after.pasteboard.readByAnotherApplication();
        };
        QSignalSpy told(&after.service, &ClipboardService::copiedOverDictation);
        ASSERT_TRUE(after.deliverOverUserContent(QStringLiteral("dictated")));
        after.delays.advance(0);
        after.settleEvents();
        after.pasteboard.copyFromAnotherApplication(theirs);
        after.delays.advance(1);
        EXPECT_EQ(after.keystrokes.sent.size(), 1) << read;
        EXPECT_TRUE(after.completions.isEmpty()) << read;
        EXPECT_EQ(after.pasteboard.snapshot(), theirs) << read;
        EXPECT_EQ(after.restores, 0) << read;
        EXPECT_EQ(told.size(), 1) << read;
        // A restore asked for later finds nothing older to put back.
        after.service.restoreGlobalClipboard(ClipboardService::restoreDelay);
        after.delays.advance(1);
        EXPECT_EQ(after.pasteboard.snapshot(), theirs) << read;
    }

    // A program that takes the clipboard over with the very text written has copied nothing: the
    // text is pasted and the user's clipboard comes back, whether it does so before the keystroke
    // (a clipboard manager), before the decision or after it.
    for (const double echoAfter : {-1.0, 0.01, ClipboardService::readSettleDelay + 0.001}) {
        Fixture echo;
        echo.keystrokes.onSend = [&echo](Chord) {
            echo.pasteboard.readByAnotherApplication();
        };
        QSignalSpy told(&echo.service, &ClipboardService::copiedOverDictation);
        ASSERT_TRUE(echo.deliverOverUserContent(QStringLiteral("dictated")));
        const auto takeOver = [&echo] { echo.pasteboard.copyFromAnotherApplication({{{QStringLiteral("text/plain"), "dictated "}}}); };
        if (echoAfter < 0)
            takeOver();
        echo.delays.advance(0);
        echo.settleEvents();
        if (echoAfter >= 0) {
            echo.delays.advance(echoAfter);
            takeOver();
        }
        echo.delays.advance(1);
        EXPECT_EQ(echo.keystrokes.sent.size(), 1) << echoAfter;
        EXPECT_EQ(echo.completions, QList<bool>{false}) << echoAfter;
        EXPECT_EQ(echo.pasteboard.snapshot(), userContent) << echoAfter;
        EXPECT_TRUE(told.isEmpty()) << echoAfter;
    }

    // Between decision and restore: the restore leaves their content.
    Fixture restore;
    QSignalSpy toldRestore(&restore.service, &ClipboardService::copiedOverDictation);
    ASSERT_TRUE(restore.deliverOverUserContent(QStringLiteral("dictated")));
    restore.delays.advance(0);
    restore.settleEvents();
    restore.delays.advance(ClipboardService::readSettleDelay);
    ASSERT_EQ(restore.restores, 1);
    restore.pasteboard.copyFromAnotherApplication(theirs);
    restore.delays.advance(1);
    EXPECT_EQ(restore.pasteboard.snapshot(), theirs);
    EXPECT_FALSE(ClipboardService::sharedState().globalRestoreScheduled);
    EXPECT_TRUE(toldRestore.isEmpty());
}

// The backup is taken as the recording starts; what the user copies while it runs is newer, and
// is what they find on the clipboard after the paste. Changes the program made itself (the
// selection capture) are no copy of the user's.
TEST(ClipboardService, WhatTheUserCopiedDuringTheRecordingComesBackAfterThePaste)
{
    const ClipboardSnapshot theirs{{{QStringLiteral("text/plain"), "copied while recording"},
                                    {QStringLiteral("text/html"), "<i>copied while recording</i>"}}};
    enum class During { nothing, userCopies, ownChange, ownChangeThenUserCopies };
    const struct {
        const char* name;
        ClipboardSnapshot atStart;
        During during;
        ClipboardSnapshot expected;
    } cases[] = {
        {"nothing copied: the clipboard from the start", userContent, During::nothing, userContent},
        {"a copy during the recording", userContent, During::userCopies, theirs},
        {"a copy onto a clipboard that was empty", {}, During::userCopies, theirs},
        {"the program's own change is no copy", userContent, During::ownChange, userContent},
        {"a copy after the program's own change", userContent, During::ownChangeThenUserCopies, theirs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.pasteboard.copyFromAnotherApplication(c.atStart);
        f.service.preserveGlobalClipboard();
        if (c.during == During::ownChange || c.during == During::ownChangeThenUserCopies) {
            f.pasteboard.setText(QStringLiteral("selected words"));
            f.service.disregardClipboardChangesSinceBackup();
        }
        if (c.during == During::userCopies || c.during == During::ownChangeThenUserCopies)
            f.pasteboard.copyFromAnotherApplication(theirs);
        EXPECT_EQ(f.service.userCopiedSinceBackup(), c.expected == theirs);
        ASSERT_TRUE(f.deliver(QStringLiteral("dictated")));
        f.delays.advance(0);
        f.settleEvents();
        f.delays.advance(1);
        EXPECT_EQ(f.completions, QList<bool>{false});
        EXPECT_EQ(f.pasteboard.snapshot(), c.expected);
        // The answer holds after the copy, for whoever restores after the paste.
        EXPECT_EQ(f.service.userCopiedSinceBackup(), c.expected == theirs);
    }

    // Nothing to paste: the restore leaves the user's newer copy alone.
    Fixture nothingPasted;
    nothingPasted.pasteboard.copyFromAnotherApplication(userContent);
    nothingPasted.service.preserveGlobalClipboard();
    nothingPasted.pasteboard.copyFromAnotherApplication(theirs);
    const int writes = nothingPasted.pasteboard.writes;
    nothingPasted.service.restoreGlobalClipboard(ClipboardService::restoreDelay);
    nothingPasted.delays.advance(1);
    EXPECT_EQ(nothingPasted.pasteboard.snapshot(), theirs);
    EXPECT_EQ(nothingPasted.pasteboard.writes, writes);
    EXPECT_FALSE(ClipboardService::sharedState().globalRestoreScheduled);

    // With the text kept on the clipboard there is no backup to bring up to date.
    Fixture kept;
    kept.service.clearGlobalClipboardBackup();
    kept.pasteboard.copyFromAnotherApplication(theirs);
    EXPECT_FALSE(kept.service.userCopiedSinceBackup());
    ASSERT_TRUE(kept.service.copyToClipboard(QStringLiteral("dictated")));
    EXPECT_FALSE(ClipboardService::sharedState().globalClipboardBackup.has_value());
}

TEST(ClipboardService, ANewDictationTakesOverThePendingRestoreOfTheLastOne)
{
    Fixture f;
    ASSERT_TRUE(f.deliverOverUserContent(QStringLiteral("first")));
    f.delays.advance(0);
    f.settleEvents();
    f.delays.advance(ClipboardService::readSettleDelay); // first restore scheduled

    // The second recording starts before the first restore ran: its backup is the first text.
    f.service.preserveGlobalClipboard();
    f.delays.advance(1);
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("first "));
    EXPECT_EQ(ClipboardService::sharedState().globalClipboardBackup->text(), QStringLiteral("first "));
}

TEST(ClipboardService, WithoutSyntheticKeysTheTextStaysAndTheUserIsToldOncePerRun)
{
    Fixture f;
    f.keystrokes.reason = QStringLiteral("Pasting needs an X11 session.");
    QSignalSpy alerts(&f.service, &ClipboardService::accessibilityAlertRequested);
    f.pasteboard.copyFromAnotherApplication(userContent);
    f.service.preserveGlobalClipboard();

    EXPECT_EQ(f.service.pasteAtCursor(), ClipboardError::accessibilityPermissionDenied);
    ASSERT_TRUE(f.deliver(QStringLiteral("dictated")));
    f.delays.advance(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts.at(0).at(0).toString(), QStringLiteral("Accessibility Access Required"));
    EXPECT_TRUE(alerts.at(0).at(1).toString().contains(f.keystrokes.reason));
    EXPECT_TRUE(f.settings.accessibilityPermissionChecked());
    EXPECT_FALSE(f.service.isCheckingPermission());
    EXPECT_EQ(f.completions, QList<bool>{true});
    EXPECT_EQ(f.pasteboard.text(), QStringLiteral("dictated "));
    EXPECT_FALSE(ClipboardService::sharedState().globalClipboardBackup.has_value());

    // Key events that cannot be made: the same outcome, without a second alert.
    f.keystrokes.reason.clear();
    f.keystrokes.failSend = true;
    EXPECT_EQ(f.service.pasteAtCursor(), ClipboardError::pasteOperationFailed);
    f.keystrokes.reason = QStringLiteral("still no X");
    EXPECT_EQ(f.service.pasteAtCursor(), ClipboardError::accessibilityPermissionDenied);
    // The check is a zero-time timer: running the posted events is enough for a second alert.
    testsupport::processEvents();
    EXPECT_EQ(alerts.size(), 1);
}

TEST(ClipboardService, TerminalsGetTheKeyTheyPasteWith)
{
    const struct {
        QString name;
        QString identifier;
        QString windowClass;
        Chord chord;
    } cases[] = {
        {QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal-server"), QString(), Chord::terminalPaste},
        {QStringLiteral("kitty"), QStringLiteral("kitty"), QString(), Chord::terminalPaste},
        {QString(), QStringLiteral("konsole"), QString(), Chord::terminalPaste},
        {QStringLiteral("Terminal"), QString(), QString(), Chord::terminalPaste},
        {QStringLiteral("LXTerminal"), QStringLiteral("lxterminal"), QStringLiteral("Lxterminal"), Chord::terminalPaste},
        {QStringLiteral("XTerm"), QStringLiteral("xterm"), QStringLiteral("XTerm"), Chord::primaryPaste},
        {QString(), QStringLiteral("urxvt"), QStringLiteral("URxvt"), Chord::primaryPaste},
        {QStringLiteral("terminal"), QStringLiteral("terminal"), QString(), Chord::paste}, // exact case
        {QStringLiteral("Firefox"), QStringLiteral("Navigator"), QStringLiteral("firefox"), Chord::paste},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.frontmost.application = FrontmostApplication::Identity{c.name, c.identifier, c.windowClass};
        ASSERT_TRUE(f.service.copyToClipboard(QStringLiteral("dictated")));
        EXPECT_EQ(f.service.pasteAtCursor(), std::nullopt);
        EXPECT_EQ(f.keystrokes.sent, QList<Chord>{c.chord}) << c.name.toStdString();
        // Shift+Insert pastes the primary selection: it holds the text as well.
        EXPECT_EQ(f.pasteboard.primaryText(), c.chord == Chord::primaryPaste ? std::optional<QString>(QStringLiteral("dictated "))
                                                                           : std::nullopt)
            << c.name.toStdString();
    }
    Fixture nothingInFront;
    EXPECT_FALSE(nothingInFront.service.isTerminalFrontmost());
}

// xterm pastes the primary selection with Shift+Insert: the user's earlier selection comes back
// with the clipboard, unless something was selected after the paste, and stays away whenever the
// text is left on the clipboard.
TEST(ClipboardService, AShiftInsertPasteGivesThePrimarySelectionBackLikeTheClipboard)
{
    const ClipboardSnapshot earlierSelection{{{QStringLiteral("text/plain"), "selected earlier"},
                                              {QStringLiteral("text/html"), "<i>selected earlier</i>"}}};
    const ClipboardSnapshot newerSelection{{{QStringLiteral("text/plain"), "selected since"}}};
    enum class After { nothing, newerSelection, echo, notRead, keepOnClipboard };
    const struct {
        const char* name;
        ClipboardSnapshot before;
        After after;
        std::optional<QString> expected;
    } cases[] = {
        {"restored", earlierSelection, After::nothing, QStringLiteral("selected earlier")},
        {"a newer selection stays", earlierSelection, After::newerSelection, QStringLiteral("selected since")},
        {"the delivered text offered again is no newer selection", earlierSelection, After::echo, QStringLiteral("selected earlier")},
        {"a text the terminal did not read stays", earlierSelection, After::notRead, QStringLiteral("dictated ")},
        {"a text kept on the clipboard stays", earlierSelection, After::keepOnClipboard, QStringLiteral("dictated ")},
        {"nothing selected before: the text stays", {}, After::nothing, QStringLiteral("dictated ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.frontmost.application = FrontmostApplication::Identity{QStringLiteral("XTerm"), QStringLiteral("xterm"), QStringLiteral("XTerm")};
        f.pasteboard.selectInAnotherApplication(c.before);
        if (c.after == After::notRead)
            f.keystrokes.onSend = nullptr;
        f.defaults.setBool(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard), c.after == After::keepOnClipboard);
        ASSERT_TRUE(f.deliverOverUserContent(QStringLiteral("dictated")));
        f.delays.advance(0);
        ASSERT_EQ(f.keystrokes.sent, QList<Chord>{Chord::primaryPaste});
        EXPECT_EQ(f.pasteboard.primaryText(), QStringLiteral("dictated "));
        if (c.after == After::newerSelection)
            f.pasteboard.selectInAnotherApplication(newerSelection);
        if (c.after == After::echo)
            f.pasteboard.selectInAnotherApplication({{{QStringLiteral("text/plain"), "dictated "}}});
        f.delays.advance(1);
        EXPECT_EQ(f.pasteboard.primaryText(), c.expected);
        if (c.expected == QStringLiteral("selected earlier")) {
            EXPECT_EQ(f.pasteboard.primarySnapshot(), earlierSelection);
        }
    }
}

TEST(ClipboardService, ADictationThatIsNoLongerCurrentIsNeitherPastedNorRestored)
{
    Fixture f;
    ASSERT_TRUE(f.deliverOverUserContent(QStringLiteral("dictated")));
    f.current = false;
    f.delays.advance(1);
    EXPECT_TRUE(f.keystrokes.sent.isEmpty());
    EXPECT_TRUE(f.completions.isEmpty());

    Fixture g;
    g.keystrokes.onSend = {};
    ASSERT_TRUE(g.deliver(QStringLiteral("dictated")));
    g.delays.advance(0.1);
    g.current = false; // cancelled after the paste
    g.delays.advance(1);
    EXPECT_EQ(g.keystrokes.sent.size(), 1);
    EXPECT_TRUE(g.completions.isEmpty());
}
