#pragma once

#include "platform/Pasteboard.h"

// A clipboard in memory for tests. writeFailures makes the next writes leave the clipboard as it
// was; copyFromAnotherApplication and readByAnotherApplication play the other side.
class InMemoryPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() override { return m_changeCount; }
    std::optional<QString> text() override { return m_content.text(); }
    bool setText(const QString& text) override;
    void clearContents() override;
    bool setPrimaryText(const QString& text) override
    {
        primaryText = text;
        return true;
    }
    ClipboardSnapshot snapshot() override { return m_content; }
    void restore(const ClipboardSnapshot& snapshot) override;

    int writeFailures = 0;
    int writes = 0;
    std::optional<QString> primaryText;

    void copyFromAnotherApplication(const ClipboardSnapshot& content);
    void readByAnotherApplication() { emit contentRead(); }

private:
    ClipboardSnapshot m_content;
    qint64 m_changeCount = 0;
};
