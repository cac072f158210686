#pragma once

#include "capture/ClipboardError.h"
#include "platform/ClipboardSnapshot.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class FrontmostApplication;
class KeystrokeSender;
class Pasteboard;
class SettingsManager;
class UserDefaults;

// Delivers a dictation's text: copies it to the clipboard, pastes it at the cursor of the
// application in front with a synthetic Control+V (terminals get the key they paste with, see
// TerminalApplications), and puts the user's earlier clipboard back afterwards, every format of
// it, when nobody has copied anything else in between. The earlier clipboard is the newest thing
// the user copied: what was there when the recording started, or what they copied while it ran.
// After a Shift+Insert paste the user's primary selection comes back the same way, unless
// something else was selected meanwhile. A program that takes the clipboard over with the very
// text it was pasted (some editors do, right after a paste) has not copied anything: the
// clipboard still comes back. A target that has not read the text by the time the clipboard
// would come back keeps it on the clipboard, and the user is told to paste it by hand; so does a
// session without synthetic keys, where the user is told why, once per run. Main thread only; it
// never blocks: the clipboard is served from the event loop while the target application reads it.
class ClipboardService : public QObject {
    Q_OBJECT
public:
    using ScheduleAfter = std::function<void(double seconds, std::function<void()> block)>;

    // On X11 the clipboard is served on request by this process, so the paste may follow the
    // copy at once, and the decision after the paste follows the target's reading of the text,
    // readSettleDelay after its last read, or restoreDecisionLatest after the paste at the latest.
    static constexpr double pasteDelayAfterCopy = 0.0;
    static constexpr double readSettleDelay = 0.05;
    static constexpr double restoreDecisionLatest = 0.5;
    static constexpr double restoreDelay = 0.01;
    static constexpr double restoreEndDelay = 0.02;

    // What the user is told when the target did not take the text.
    static inline const QString textLeftOnClipboardMessage =
        QStringLiteral("Text is on the clipboard: paste it with Ctrl+V");
    // What the user is told when another program copied something while the dictation was
    // delivered.
    static inline const QString copiedOverDictationMessage =
        QStringLiteral("Something else was copied while pasting, and it stays on the clipboard. Your dictation may not have been "
                       "pasted: it's in History.");

    ClipboardService(SettingsManager& settings, UserDefaults& defaults, Pasteboard& pasteboard,
                     KeystrokeSender& keystrokes, FrontmostApplication& frontmost, QObject* parent = nullptr);

    // Whether the dictated text stays on the clipboard: the user default "alsoKeepOnClipboard",
    // read at every call.
    std::function<bool()> keepOnClipboard;
    // Runs a block once on the main thread after a delay; every delay here goes through it.
    ScheduleAfter scheduleAfter;

    // Backs up the clipboard as the recording starts.
    void preserveGlobalClipboard();
    void clearGlobalClipboardBackup();
    // The clipboard's changes since the backup are this program's own (the selection capture puts
    // the selection there): no copy of the user's, so the backup stays.
    void disregardClipboardChangesSinceBackup();
    // Whether the user copied something since the backup, while the dictation was recorded; the
    // answer holds after the copy of the text, which makes that newer content the backup.
    bool userCopiedSinceBackup();
    // Appends a space unless the text is empty or ends with one; true when the clipboard holds
    // the text afterwards. A failed write, or a text that does not read back while the clipboard
    // is still this program's, is tried once more; a copy another program makes right after the
    // write is newer and stays: false, and no backup is put back over it. The clipboard as the
    // user changed it since the backup, if they did, replaces the backup first; such a copy is
    // reported with copiedOverDictation.
    bool copyToClipboard(const QString& text);
    // The paste step, run pasteDelayAfterCopy after a successful copy. `completion` gets true
    // when the text was left on the clipboard (not pasted, not read by the target, or kept by the
    // user's choice); it is not called when the dictation is no longer current or someone else
    // copied something meanwhile, before the keystroke or before the target was done reading:
    // that copy stays, nothing older comes back over it, and copiedOverDictation reports it.
    void performScheduledPaste(qint64 expectedChangeCount, std::function<bool()> isCurrent,
                               std::function<void()> restore, std::function<void(bool)> completion);
    // Nothing on success.
    std::optional<ClipboardError> pasteAtCursor();
    void restoreGlobalClipboard(double after);
    bool isTerminalFrontmost() const;

    bool isCheckingPermission() const { return m_isCheckingPermission; }
    // The clipboard it writes.
    Pasteboard& pasteboard() const { return m_pasteboard; }

    // The state every instance shares for the run: the backup, its token and the restore flag.
    struct SharedState {
        QUuid globalRestoreToken = QUuid::createUuid();
        std::optional<ClipboardSnapshot> globalClipboardBackup;
        // The clipboard's change count when the backup was taken, until the text is copied;
        // nothing without a backup to keep up to date.
        std::optional<qint64> backupChangeCount;
        // The backup was replaced by what the user copied during the recording.
        bool backupRenewed = false;
        bool globalRestoreScheduled = false;
        bool accessibilityPromptShown = false;
        // The text of the last copy, as written; a new owner offering exactly it is an echo.
        std::optional<QString> deliveredText;
        // The primary selection as the user had it before a Shift+Insert paste put the text
        // there, and the selection's change count right after.
        std::optional<ClipboardSnapshot> primaryBackup;
        qint64 primaryChangeCount = 0;
    };
    static SharedState& sharedState();
    // A fresh run's state (tests).
    static void resetSharedState();

signals:
    // The target did not read the pasted text: it stays on the clipboard, and the user should
    // hear so.
    void textLeftOnClipboard(const QString& message);
    // Tells the user that pasting does not work here and the text is on the clipboard.
    void accessibilityAlertRequested(const QString& messageText, const QString& informativeText);
    // Another program copied something between the write of the dictation `text` and the end of
    // its paste: that copy stays on the clipboard, and the dictation may not have been pasted.
    // Sent at most once per dictation.
    void copiedOverDictation(const QString& text);

private:
    // The one way a copy over the dictation is reported: a log line naming the moment, then the
    // signal.
    void reportCopyOverDictation(const char* moment, const QString& text);
    void requestAccessibility();
    // The backup is `snapshot`; an empty clipboard leaves none, so nothing is put back.
    static void setBackup(ClipboardSnapshot snapshot);
    // Someone wrote to the clipboard since the backup, and the text has not been copied yet.
    bool clipboardChangedSinceBackup();
    // The clipboard holds the delivered text still: unchanged since `changeCount`, or taken over
    // by a program that offers the delivered text itself.
    bool holdsDeliveredText(qint64 changeCount);
    // Puts the user's primary selection back after a Shift+Insert paste, when it still holds the
    // delivered text.
    void restorePrimarySelection();

    SettingsManager& m_settings;
    Pasteboard& m_pasteboard;
    KeystrokeSender& m_keystrokes;
    FrontmostApplication& m_frontmost;
    bool m_isCheckingPermission = false;
};
