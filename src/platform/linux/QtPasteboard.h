#pragma once

#include "platform/Pasteboard.h"
#include "platform/linux/X11SelectionOwner.h"

#include <functional>

class QClipboard;
class QMimeData;

// The desktop clipboard through QClipboard. On X11 the clipboard's content stays in the process
// that owns it and is handed out on request, so this process serves what it puts there from its
// event loop; a request by another application is reported with contentRead().
//
// Snapshots keep every format the owner offers, as the bytes it offered, and a restore serves
// exactly those formats again.
class QtPasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() override;
    std::optional<QString> text() override;
    bool setText(const QString& text) override;
    bool ownsContent() override;
    void clearContents() override;
    ClipboardSnapshot snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    bool setPrimaryText(const QString& text) override;
    ClipboardSnapshot primarySnapshot() override;
    void restorePrimary(const ClipboardSnapshot& snapshot) override;
    qint64 primaryChangeCount() override;

    // For tests: runs right after Qt has claimed a selection (a QClipboard::Mode) for a write,
    // before the claim is checked, so that another program can copy in just that gap.
    std::function<void(int mode)> afterQtClaim;

private:
    friend class ServedMimeData;

    void contentRequested();
    // Whether the clipboard is still this process's; a loss found here counts as a change.
    bool stillOwned();
    ClipboardSnapshot snapshotOf(int mode);
    X11SelectionOwner::Write serve(const ClipboardSnapshot& snapshot, int mode);
    // Gives Qt `data` for selection `mode` and sees the claim through.
    X11SelectionOwner::Write give(QMimeData* data, int mode);

    QClipboard* m_clipboard;
    qint64 m_changeCount = 0;
    bool m_owned = false;
    qint64 m_primaryChangeCount = 0;
    bool m_primaryOwned = false;
    bool m_readingLocally = false;
};
