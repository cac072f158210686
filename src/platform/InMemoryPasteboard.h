#pragma once

#include "platform/Pasteboard.h"

#include <functional>

// A clipboard in memory for tests. writeFailures makes the next writes fail;
// copyFromAnotherApplication and readByAnotherApplication play the other side, and afterWrite
// lets the other side act right after a write, before the writer reads the clipboard again.
class InMemoryPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() override { return m_changeCount; }
    std::optional<QString> text() override { return m_content.text(); }
    bool setText(const QString& text) override;
    bool ownsContent() override { return m_ownContent; }
    void clearContents() override;
    bool setPrimaryText(const QString& text) override;
    ClipboardSnapshot snapshot() override { return m_content; }
    void restore(const ClipboardSnapshot& snapshot) override;
    ClipboardSnapshot primarySnapshot() override { return m_primary; }
    void restorePrimary(const ClipboardSnapshot& snapshot) override;
    qint64 primaryChangeCount() override { return m_primaryChangeCount; }

    int writeFailures = 0;
    int writes = 0;
    // Called with the text at the end of every setText.
    std::function<void(const QString& text)> afterWrite;
    std::optional<QString> primaryText() const { return m_primary.text(); }

    void copyFromAnotherApplication(const ClipboardSnapshot& content);
    // Another application takes the primary selection (the user selects text there).
    void selectInAnotherApplication(const ClipboardSnapshot& content);
    void readByAnotherApplication() { emit contentRead(); }

private:
    ClipboardSnapshot m_content;
    qint64 m_changeCount = 0;
    bool m_ownContent = false;
    ClipboardSnapshot m_primary;
    qint64 m_primaryChangeCount = 0;
};
