#include "capture/ClipboardService.h"

#include "capture/DeliveryLog.h"
#include "capture/TerminalApplications.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeystrokeSender.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "names/UserDefaultsKeys.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>


ClipboardService::SharedState& ClipboardService::sharedState()
{
    static SharedState state;
    return state;
}

void ClipboardService::resetSharedState()
{
    sharedState() = SharedState();
}

ClipboardService::ClipboardService(SettingsManager& settings, UserDefaults& defaults, Pasteboard& pasteboard,
                                   KeystrokeSender& keystrokes, FrontmostApplication& frontmost, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_pasteboard(pasteboard)
    , m_keystrokes(keystrokes)
    , m_frontmost(frontmost)
{
    keepOnClipboard = [&defaults] { return defaults.boolValue(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard)); };
    scheduleAfter = [this](double seconds, std::function<void()> block) {
        QTimer::singleShot(std::chrono::milliseconds(qRound64(seconds * 1000)), this, std::move(block));
    };
}

void ClipboardService::preserveGlobalClipboard()
{
    SharedState& state = sharedState();
    state.globalRestoreToken = QUuid::createUuid();
    state.globalRestoreScheduled = false;
    state.deliveredText.reset();
    state.primaryBackup.reset();
    state.backupChangeCount = m_pasteboard.changeCount();
    state.backupRenewed = false;
    setBackup(m_pasteboard.snapshot());
}

void ClipboardService::setBackup(ClipboardSnapshot snapshot)
{
    SharedState& state = sharedState();
    if (snapshot.isEmpty())
        state.globalClipboardBackup.reset();
    else
        state.globalClipboardBackup = std::move(snapshot);
}

void ClipboardService::clearGlobalClipboardBackup()
{
    SharedState& state = sharedState();
    state.globalRestoreToken = QUuid::createUuid();
    state.globalClipboardBackup.reset();
    state.globalRestoreScheduled = false;
    state.primaryBackup.reset();
    state.backupChangeCount.reset();
    state.backupRenewed = false;
}

void ClipboardService::disregardClipboardChangesSinceBackup()
{
    SharedState& state = sharedState();
    if (state.backupChangeCount)
        state.backupChangeCount = m_pasteboard.changeCount();
}

bool ClipboardService::userCopiedSinceBackup()
{
    return sharedState().backupRenewed || clipboardChangedSinceBackup();
}

bool ClipboardService::clipboardChangedSinceBackup()
{
    const std::optional<qint64>& backupChangeCount = sharedState().backupChangeCount;
    return backupChangeCount && m_pasteboard.changeCount() != *backupChangeCount;
}

bool ClipboardService::copyToClipboard(const QString& text)
{
    // What the user copied while the dictation was recorded is newer than the backup: that is
    // what they expect back after the paste. From here on, changes are the delivery's own.
    SharedState& state = sharedState();
    if (clipboardChangedSinceBackup()) {
        setBackup(m_pasteboard.snapshot());
        state.backupRenewed = true;
    }
    state.backupChangeCount.reset();

    QString written = text;
    if (!written.isEmpty() && !written.endsWith(QLatin1Char(' ')))
        written += QLatin1Char(' ');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool stored = m_pasteboard.setText(written);
        if (stored && m_pasteboard.text() == written) {
            state.deliveredText = written;
            return true;
        }
        // Written, and another program has the clipboard already: the user copied something just
        // then. Their copy is newer than the dictation: a second attempt would take it away, and
        // the older backup is no longer to come back over it.
        if (stored && !m_pasteboard.ownsContent()) {
            state.backupRenewed = true;
            reportCopyOverDictation("as the dictation was written to the clipboard", written);
            return false;
        }
    }
    return false;
}

void ClipboardService::performScheduledPaste(qint64 expectedChangeCount, std::function<bool()> isCurrent,
                                             std::function<void()> restore, std::function<void(bool)> completion)
{
    if (!isCurrent())
        return;
    // A program that took the clipboard over with the very text written has copied nothing.
    if (!holdsDeliveredText(expectedChangeCount)) {
        reportCopyOverDictation("before the paste keystroke", sharedState().deliveredText.value_or(QString()));
        return;
    }
    auto decided = std::make_shared<bool>(false);
    auto read = std::make_shared<bool>(false);
    auto readConnection = std::make_shared<QMetaObject::Connection>();
    auto pasted = std::make_shared<bool>(false);
    QPointer<ClipboardService> self(this);
    auto decide = [self, decided, read, readConnection, expectedChangeCount, pasted, isCurrent, restore, completion] {
        if (*decided || !self)
            return;
        *decided = true;
        QObject::disconnect(*readConnection);
        if (!isCurrent())
            return;
        if (!self->holdsDeliveredText(expectedChangeCount)) {
            self->reportCopyOverDictation(*pasted ? "while the application in front was pasting the dictation"
                                                  : "after the paste keystroke could not be sent",
                                          sharedState().deliveredText.value_or(QString()));
            return;
        }
        // A target that never asked for the text has not got it: putting the user's clipboard
        // back now would lose the dictation.
        const bool unread = *pasted && !*read;
        const bool kept = self->keepOnClipboard();
        const bool leftOnClipboard = !*pasted || unread || kept;
        if (leftOnClipboard) {
            self->clearGlobalClipboardBackup();
        } else {
            self->restorePrimarySelection();
            restore();
        }
        if (unread && !kept) {
            qCInfo(lcDelivery) << "The application in front did not read the pasted text; it stays on the clipboard.";
            emit self->textLeftOnClipboard(textLeftOnClipboardMessage);
        }
        completion(leftOnClipboard);
    };
    // The target has our text once it has read it; a short pause covers the formats it may still
    // ask for. Only reads from the keystroke on count.
    *readConnection = connect(&m_pasteboard, &Pasteboard::contentRead, this, [this, decide, read] {
        *read = true;
        scheduleAfter(readSettleDelay, decide);
    });
    *pasted = !pasteAtCursor().has_value();
    if (!*pasted)
        QObject::disconnect(*readConnection);
    scheduleAfter(restoreDecisionLatest, decide);
}

void ClipboardService::reportCopyOverDictation(const char* moment, const QString& text)
{
    // Whatever was there before is older than that copy: it must not come back over it.
    sharedState().globalClipboardBackup.reset();
    qCInfo(lcDelivery).nospace() << "Something else was copied " << moment
                                 << "; it stays on the clipboard, nothing older is put back, and the dictation may not have been pasted.";
    emit copiedOverDictation(text);
}

bool ClipboardService::holdsDeliveredText(qint64 changeCount)
{
    if (m_pasteboard.changeCount() == changeCount)
        return true;
    const std::optional<QString>& delivered = sharedState().deliveredText;
    return delivered && m_pasteboard.text() == *delivered;
}

std::optional<ClipboardError> ClipboardService::pasteAtCursor()
{
    const QString unavailable = m_keystrokes.unavailableReason();
    if (!unavailable.isEmpty()) {
        SharedState& state = sharedState();
        if (!state.accessibilityPromptShown) {
            state.accessibilityPromptShown = true;
            QMetaObject::invokeMethod(this, &ClipboardService::requestAccessibility, Qt::QueuedConnection);
        }
        return ClipboardError::accessibilityPermissionDenied;
    }
    const KeystrokeSender::Chord chord = TerminalApplications::pasteChord(m_frontmost.frontmost());
    // Terminals that paste with Shift+Insert paste the primary selection, which gets the text too.
    if (chord == KeystrokeSender::Chord::primaryPaste) {
        SharedState& state = sharedState();
        const std::optional<QString> text = state.deliveredText ? state.deliveredText : m_pasteboard.text();
        if (!text)
            return ClipboardError::pasteOperationFailed;
        state.primaryBackup = m_pasteboard.primarySnapshot();
        if (!m_pasteboard.setPrimaryText(*text)) {
            state.primaryBackup.reset();
            return ClipboardError::pasteOperationFailed;
        }
        state.primaryChangeCount = m_pasteboard.primaryChangeCount();
    }
    if (!m_keystrokes.send(chord))
        return ClipboardError::pasteOperationFailed;
    return std::nullopt;
}

void ClipboardService::restoreGlobalClipboard(double after)
{
    SharedState& state = sharedState();
    if (keepOnClipboard()) {
        state.globalRestoreScheduled = false;
        return;
    }
    // Nothing was copied for this dictation, and the user copied something since the backup:
    // the clipboard holds their newest content already.
    if (clipboardChangedSinceBackup()) {
        state.globalClipboardBackup.reset();
        state.backupRenewed = true;
    }
    const QUuid token = state.globalRestoreToken;
    const qint64 changeCount = m_pasteboard.changeCount();
    const std::optional<ClipboardSnapshot> backup = state.globalClipboardBackup;
    if (state.globalRestoreScheduled)
        return;
    state.globalRestoreScheduled = true;
    QPointer<ClipboardService> self(this);
    scheduleAfter(after, [self, token, changeCount, backup] {
        SharedState& state = sharedState();
        if (state.globalRestoreToken != token || !self)
            return;
        if (self->keepOnClipboard() || !self->holdsDeliveredText(changeCount) || !backup) {
            state.globalRestoreScheduled = false;
            return;
        }
        self->m_pasteboard.restore(*backup);
        state.globalClipboardBackup.reset();
        self->scheduleAfter(restoreEndDelay, [token] {
            if (sharedState().globalRestoreToken == token)
                sharedState().globalRestoreScheduled = false;
        });
    });
}

void ClipboardService::restorePrimarySelection()
{
    SharedState& state = sharedState();
    std::optional<ClipboardSnapshot> backup = std::exchange(state.primaryBackup, std::nullopt);
    // Nothing was selected before: like an empty clipboard, the selection is left as it is.
    if (!backup || backup->isEmpty())
        return;
    const QUuid token = state.globalRestoreToken;
    const qint64 changeCount = state.primaryChangeCount;
    QPointer<ClipboardService> self(this);
    scheduleAfter(restoreDelay, [self, token, changeCount, backup = std::move(*backup)] {
        if (!self || sharedState().globalRestoreToken != token)
            return;
        // Something selected since the paste is the user's newer selection (a program offering
        // exactly the delivered text has selected nothing new).
        Pasteboard& pasteboard = self->m_pasteboard;
        const std::optional<QString>& delivered = sharedState().deliveredText;
        const bool ours = pasteboard.primaryChangeCount() == changeCount || (delivered && pasteboard.primarySnapshot().text() == *delivered);
        if (ours)
            pasteboard.restorePrimary(backup);
    });
}

bool ClipboardService::isTerminalFrontmost() const
{
    return TerminalApplications::isTerminal(m_frontmost.frontmost());
}

void ClipboardService::requestAccessibility()
{
    QPointer<SettingsManager> settings(&m_settings);
    const auto markChecked = [settings] {
        if (settings)
            settings->setAccessibilityPermissionChecked(true);
    };
    if (m_keystrokes.unavailableReason().isEmpty()) {
        QTimer::singleShot(0, this, markChecked);
        return;
    }
    if (m_isCheckingPermission)
        return;
    m_isCheckingPermission = true;
    QTimer::singleShot(0, this, markChecked);
    // Linux has no permission to ask for; the answer is whether synthetic keys work here.
    QTimer::singleShot(0, this, [this, markChecked] {
        const QString reason = m_keystrokes.unavailableReason();
        markChecked();
        if (!reason.isEmpty()) {
            const QString informative =
                QStringList{
                    QStringLiteral("Quillvoice needs to send a synthetic Ctrl+V to paste your dictation at the "
                                   "cursor. Until it can, your dictated text is left on the clipboard so you can "
                                   "paste it yourself with Ctrl+V."),
                    QString(), reason, QString(),
                    QStringLiteral("App Path: ") + QCoreApplication::applicationFilePath()}
                    .join(QLatin1Char('\n'));
            qCWarning(lcDelivery).noquote() << reason;
            emit accessibilityAlertRequested(QStringLiteral("Accessibility Access Required"), informative);
        }
        m_isCheckingPermission = false;
    });
}

#include "moc_ClipboardService.cpp"
