#pragma once

#include <QList>
#include <QString>

#include <optional>

// The destinations of the main window, in sidebar order. Each has a text raw value, a card title,
// subtitle and symbol.
enum class QuillvoiceDestination {
    activity,
    notes,
    meetings,
    styles,
    wordReplacements,
    dictionary,
    importFile,
    history,
    settings,
};

namespace Destinations {

QList<QuillvoiceDestination> all();
QString rawValue(QuillvoiceDestination destination);
// Exactly the nine raw values make a destination; any other text none.
std::optional<QuillvoiceDestination> fromRawValue(const QString& rawValue);
QString title(QuillvoiceDestination destination);
QString subtitle(QuillvoiceDestination destination);
QString symbol(QuillvoiceDestination destination);

} // namespace Destinations
