/*
 * Tells its QtPasteboard about every read of the content, then answers from the formats it holds.
 */
#include "platform/linux/ServedMimeData.h"

#include "platform/linux/QtPasteboard.h"

ServedMimeData::ServedMimeData(QtPasteboard* pasteboard)
    : m_pasteboard(pasteboard)
{
}

QVariant ServedMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    // The QPointer is null once the pasteboard is destroyed.
    if (m_pasteboard)
        m_pasteboard->contentRequested();
    return QMimeData::retrieveData(mimeType, type);
}

#include "moc_ServedMimeData.cpp"
