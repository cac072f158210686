/*
 * Captures the text selected in the application in front. The service first checks that the
 * accessibility reader is trusted, then saves the clipboard as plain text and as a full snapshot.
 * It then takes the focused element's selection; failing that, and only when allowed, it sends a
 * copy keystroke and watches the pasteboard's change count. Results land in flags and optionals
 * that the getters read. restoreOriginalClipboard() puts the saved clipboard back, and
 * clearCapture() drops it. Each capture bumps a serial, so an older coroutine that resumes after a
 * newer one began returns without writing anything.
 */
#include "capture/TranscriptionService.h"

#include "capture/TerminalApplications.h"
#include "platform/FocusedTextReader.h"
#include "platform/KeystrokeSender.h"
#include "platform/Pasteboard.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QPointer>

TranscriptionService::TranscriptionService(Pasteboard& pasteboard, KeystrokeSender& keystrokes,
                                           FocusedTextReader& accessibility, FrontmostApplication& frontmost,
                                           QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_keystrokes(keystrokes)
    , m_accessibility(accessibility)
    , m_frontmost(frontmost)
{
}

QCoro::Task<> TranscriptionService::captureSelectedText(bool allowClipboardFallback)
{
    // Reset before the first co_await, so a capture that returns early never reports the previous
    // one's result.
    m_successfullyCapturedSelectedText = false;
    m_capturedSelectedTextForCopy.reset();
    m_changedClipboard = false;
    QPointer<TranscriptionService> self(this);
    // A capture begun later takes over: this one, still waiting for an answer, leaves its result
    // to it.
    const quint64 serial = ++m_captureSerial;
    // !self is tested first, so m_captureSerial is never read once the service is gone. Example:
    // capture 3 is waiting, capture 4 starts and sets the serial to 4, and capture 3 resumes to
    // find 4 != 3.
    const auto superseded = [&self, this, serial] { return !self || m_captureSerial != serial; };

    // Without trust, neither path is tried and the clipboard is not saved.
    const bool trusted = co_await m_accessibility.isTrusted();
    if (superseded() || !trusted)
        co_return;

    // Saved before any clipboard write. The text is only used by restoreOriginalClipboard() when
    // the snapshot is empty.
    m_originalClipboardBeforeAIEdit = m_pasteboard.text();
    m_originalClipboardContent = m_pasteboard.snapshot();

    const std::optional<QString> selected = co_await readSelectedTextViaAccessibility();
    if (superseded())
        co_return;
    if (selected) {
        m_capturedSelectedTextForCopy = selected;
        m_pasteboard.setText(*selected);
        m_changedClipboard = true;
        m_successfullyCapturedSelectedText = true;
        co_return;
    }
    // The clipboard was never touched, so the saved copy is dropped; a later restore then does
    // nothing.
    if (!allowClipboardFallback) {
        forgetOriginalClipboard();
        co_return;
    }

    const qint64 changeCount = m_pasteboard.changeCount();
    sendCopyKeystroke();
    // Checked right after sending, because the copy may already have landed. Waiting for the
    // changed signal then would last until copyWaitLimit.
    if (m_pasteboard.changeCount() == changeCount)
        co_await qCoro(&m_pasteboard, &Pasteboard::changed, copyWaitLimit);
    if (superseded())
        co_return;
    const std::optional<QString> copied = m_pasteboard.text();

    // Compared with the count from before the keystroke. It is still equal when the wait timed
    // out, or when the terminal branch sent no keystroke at all.
    if (m_pasteboard.changeCount() == changeCount) {
        // Nothing was copied: the clipboard still holds the user's content, untouched.
        forgetOriginalClipboard();
        co_return;
    }
    // The clipboard changed even when it holds no text, such as an image, so the original is kept
    // for a restore but no selection is counted.
    m_changedClipboard = true;
    if (copied && !copied->isEmpty()) {
        m_capturedSelectedTextForCopy = copied;
        m_successfullyCapturedSelectedText = true;
    }
}

void TranscriptionService::restoreOriginalClipboard()
{
    // Nothing saved: nothing to restore. The snapshot is preferred because it holds every format.
    // Afterwards the saved copy is dropped, so a second call does nothing.
    if (!m_originalClipboardBeforeAIEdit && m_originalClipboardContent.isEmpty())
        return;
    if (!m_originalClipboardContent.isEmpty())
        m_pasteboard.restore(m_originalClipboardContent);
    else
        m_pasteboard.setText(*m_originalClipboardBeforeAIEdit);
    forgetOriginalClipboard();
    m_successfullyCapturedSelectedText = false;
}

QCoro::Task<std::optional<QString>> TranscriptionService::readSelectedTextViaAccessibility()
{
    const std::optional<FocusedTextElement> element = co_await m_accessibility.focusedElement();
    if (!element)
        co_return std::nullopt;
    // A non-empty selectedText wins. Otherwise the selection is cut out of the value by its range.
    // Example: value "hello world" with range {6, 5} gives "world"; {6, 6} reaches 12 > 11 and
    // gives nullopt, as does any length 0.
    if (element->selectedText && !element->selectedText->isEmpty())
        co_return element->selectedText;
    if (!element->value || !element->selectedRange)
        co_return std::nullopt;
    const QString& value = *element->value;
    const FocusedTextElement::Range range = *element->selectedRange;
    if (range.location < 0 || range.length < 1 || range.location + range.length > value.size())
        co_return std::nullopt;
    co_return value.mid(range.location, range.length);
}

void TranscriptionService::sendCopyKeystroke()
{
    const std::optional<TerminalApplications::PasteKey> terminal = TerminalApplications::pasteKey(m_frontmost.frontmost());
    // xterm and its kin bind no copy key: Control+Shift+C would reach the running program as
    // Control+C and interrupt it. Their selection is on the primary selection already.
    if (terminal == TerminalApplications::PasteKey::shiftInsert)
        return;
    m_keystrokes.send(terminal ? KeystrokeSender::Chord::terminalCopy : KeystrokeSender::Chord::copy);
}

void TranscriptionService::clearCapture()
{
    forgetOriginalClipboard();
    m_capturedSelectedTextForCopy.reset();
    m_successfullyCapturedSelectedText = false;
}

void TranscriptionService::forgetOriginalClipboard()
{
    m_originalClipboardBeforeAIEdit.reset();
    m_originalClipboardContent = {};
}

#include "moc_TranscriptionService.cpp"
