/*
 * Looks up a snapshot's items by format with a linear scan; when a format appears twice, the first
 * item is used.
 */
#include "platform/ClipboardSnapshot.h"

namespace {
const QString plainText = QStringLiteral("text/plain");
}

bool ClipboardSnapshot::hasFormat(const QString& format) const
{
    for (const Item& item : items) {
        if (item.format == format)
            return true;
    }
    return false;
}

QByteArray ClipboardSnapshot::data(const QString& format) const
{
    for (const Item& item : items) {
        if (item.format == format)
            return item.data;
    }
    return {};
}

std::optional<QString> ClipboardSnapshot::text() const
{
    // This check separates "no text" from "empty text": an empty text/plain item gives an empty
    // string, not nullopt.
    if (!hasFormat(plainText))
        return std::nullopt;
    return QString::fromUtf8(data(plainText));
}
