/*
 * Mimics a clipboard and a primary selection, each with its own change counter bumped on every
 * write or outside change; m_ownContent records whether the last clipboard content was written by
 * this side.
 */
#include "platform/InMemoryPasteboard.h"

bool InMemoryPasteboard::setText(const QString& text)
{
    ++writes;
    ++m_changeCount;
    // A pending failure is used up: with writeFailures at 2, the next two writes empty the
    // clipboard and return false, and the third succeeds.
    const bool written = writeFailures == 0;
    if (written) {
        m_content = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    } else {
        --writeFailures;
        m_content = {};
    }
    m_ownContent = written;
    // Runs after a failed write too, once the state is set, so the hook sees the clipboard as the
    // writer left it.
    if (afterWrite)
        afterWrite(text);
    return written;
}

void InMemoryPasteboard::clearContents()
{
    ++m_changeCount;
    m_content = {};
    m_ownContent = false;
}

void InMemoryPasteboard::restore(const ClipboardSnapshot& snapshot)
{
    ++writes;
    ++m_changeCount;
    m_content = snapshot;
    m_ownContent = true;
}

void InMemoryPasteboard::copyFromAnotherApplication(const ClipboardSnapshot& content)
{
    ++m_changeCount;
    m_content = content;
    m_ownContent = false;
    emit changed();
}

bool InMemoryPasteboard::setPrimaryText(const QString& text)
{
    ++m_primaryChangeCount;
    m_primary = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    return true;
}

void InMemoryPasteboard::restorePrimary(const ClipboardSnapshot& snapshot)
{
    ++m_primaryChangeCount;
    m_primary = snapshot;
}

void InMemoryPasteboard::selectInAnotherApplication(const ClipboardSnapshot& content)
{
    ++m_primaryChangeCount;
    m_primary = content;
}

#include "moc_InMemoryPasteboard.cpp"
