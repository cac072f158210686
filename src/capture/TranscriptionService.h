#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class FocusedTextReader;
class FrontmostApplication;
class KeystrokeSender;
class Pasteboard;

// Captures the text selected in the application in front when a dictation starts, so that a voice
// command can act on it: through the accessibility bus, or, when allowed, by a synthetic Control+C.
// The selection is left on the clipboard; the clipboard as it was before (every format of it) is
// kept for restoreOriginalClipboard(). Main thread only; the waits do not block it.
class TranscriptionService : public QObject {
    Q_OBJECT
public:
    TranscriptionService(Pasteboard& pasteboard, KeystrokeSender& keystrokes, FocusedTextReader& accessibility,
                         FrontmostApplication& frontmost, QObject* parent = nullptr);

    // How long the copy fallback waits for the application to put its selection on the clipboard.
    std::chrono::milliseconds copyWaitLimit{250};

    QCoro::Task<> captureSelectedText(bool allowClipboardFallback);
    void restoreOriginalClipboard();
    // Forgets the capture: no selection, no clipboard kept for a restore.
    void clearCapture();
    QCoro::Task<std::optional<QString>> readSelectedTextViaAccessibility();
    // Control+C, or Control+Shift+C in a terminal, where Control+C would interrupt the program.
    void sendCopyKeystroke();

    std::optional<QString> originalClipboardBeforeAIEdit() const { return m_originalClipboardBeforeAIEdit; }
    bool successfullyCapturedSelectedText() const { return m_successfullyCapturedSelectedText; }
    std::optional<QString> capturedSelectedTextForCopy() const { return m_capturedSelectedTextForCopy; }
    // The last capture changed the clipboard: it put the selection there, or the copy keystroke
    // made the application in front do so.
    bool changedClipboard() const { return m_changedClipboard; }

private:
    void forgetOriginalClipboard();

    Pasteboard& m_pasteboard;
    KeystrokeSender& m_keystrokes;
    FocusedTextReader& m_accessibility;
    FrontmostApplication& m_frontmost;

    std::optional<QString> m_originalClipboardBeforeAIEdit;
    bool m_successfullyCapturedSelectedText = false;
    std::optional<QString> m_capturedSelectedTextForCopy;
    bool m_changedClipboard = false;
    // Everything the clipboard held with the text above, so that images and files survive too.
    ClipboardSnapshot m_originalClipboardContent;
    // Counts the captures begun; only the newest one writes its result.
    quint64 m_captureSerial = 0;
};
