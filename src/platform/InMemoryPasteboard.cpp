#include "platform/InMemoryPasteboard.h"

bool InMemoryPasteboard::setText(const QString& text)
{
    ++writes;
    ++m_changeCount;
    if (writeFailures > 0) {
        --writeFailures;
        m_content = {};
        return false;
    }
    m_content = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    return true;
}

void InMemoryPasteboard::clearContents()
{
    ++m_changeCount;
    m_content = {};
}

void InMemoryPasteboard::restore(const ClipboardSnapshot& snapshot)
{
    ++writes;
    ++m_changeCount;
    m_content = snapshot;
}

void InMemoryPasteboard::copyFromAnotherApplication(const ClipboardSnapshot& content)
{
    ++m_changeCount;
    m_content = content;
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
