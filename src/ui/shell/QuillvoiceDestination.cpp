/*
 * Maps each destination to its raw value, title, subtitle and symbol through one table indexed by
 * the enum's value. The per-field lookups read that table directly, and parsing a raw value scans
 * the same table in order.
 */
#include "ui/shell/QuillvoiceDestination.h"

namespace {

struct Entry {
    QuillvoiceDestination destination;
    const char* rawValue;
    const char* title;
    const char* subtitle;
    const char* symbol;
};

// Rows must stay in the enum's declaration order, because entry() indexes by the enum value:
// activity is 0 and reads row 0, settings is 8 and reads row 8. A reordered row would give one
// destination another's texts.
constexpr Entry entries[] = {
    {QuillvoiceDestination::activity, "activity", "Activity", "Usage overview", "chart.xyaxis.line"},
    {QuillvoiceDestination::notes, "notes", "Notes", "Notes & prompts", "note.text"},
    {QuillvoiceDestination::meetings, "meetings", "Meetings", "Meeting guide", "person.2"},
    {QuillvoiceDestination::styles, "styles", "Styles", "Formatting modes", "text.badge.checkmark"},
    {QuillvoiceDestination::wordReplacements, "wordReplacements", "Replacements", "Text shortcuts", "arrow.left.arrow.right"},
    {QuillvoiceDestination::dictionary, "dictionary", "Dictionary", "Custom words", "book.closed"},
    {QuillvoiceDestination::importFile, "importFile", "Import", "Audio & video", "arrow.up.circle"},
    {QuillvoiceDestination::history, "history", "History", "Recent transcriptions", "clock.arrow.circlepath"},
    {QuillvoiceDestination::settings, "settings", "Settings", "App preferences", "slider.horizontal.3"},
};

const Entry& entry(QuillvoiceDestination destination)
{
    return entries[static_cast<int>(destination)];
}

} // namespace

namespace Destinations {

QList<QuillvoiceDestination> all()
{
    QList<QuillvoiceDestination> list;
    // The list follows table order, which is the enum's and so the sidebar's order.
    for (const Entry& e : entries)
        list << e.destination;
    return list;
}

QString rawValue(QuillvoiceDestination destination) { return QString::fromLatin1(entry(destination).rawValue); }
QString title(QuillvoiceDestination destination) { return QString::fromLatin1(entry(destination).title); }
QString subtitle(QuillvoiceDestination destination) { return QString::fromLatin1(entry(destination).subtitle); }
QString symbol(QuillvoiceDestination destination) { return QString::fromLatin1(entry(destination).symbol); }

std::optional<QuillvoiceDestination> fromRawValue(const QString& rawValue)
{
    for (const Entry& e : entries) {
        // The comparison is exact and case-sensitive, so "Notes" or " notes" matches nothing.
        if (rawValue == QLatin1String(e.rawValue))
            return e.destination;
    }
    return std::nullopt;
}

} // namespace Destinations
