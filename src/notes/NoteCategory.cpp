/*
 * Maps the five categories to their stored text and back. fromRawValue walks allCases and compares
 * each case through rawValue, so the two directions cannot drift apart.
 */
#include "notes/NoteCategory.h"

namespace NoteCategories {

QString rawValue(NoteCategory category)
{
    switch (category) {
    case NoteCategory::general:
        return QStringLiteral("General");
    case NoteCategory::meeting:
        return QStringLiteral("Meeting");
    case NoteCategory::idea:
        return QStringLiteral("Idea");
    case NoteCategory::todo:
        return QStringLiteral("Todo");
    case NoteCategory::research:
        return QStringLiteral("Research");
    }
    // Reached only by a value outside the enumerators, which gives an empty string.
    return {};
}

std::optional<NoteCategory> fromRawValue(const QString& text)
{
    for (NoteCategory category : allCases()) {
        // The comparison is exact and case-sensitive, so "general" finds nothing.
        if (rawValue(category) == text)
            return category;
    }
    return std::nullopt;
}

const QList<NoteCategory>& allCases()
{
    static const QList<NoteCategory> cases = {NoteCategory::general, NoteCategory::meeting, NoteCategory::idea,
                                              NoteCategory::todo, NoteCategory::research};
    return cases;
}

} // namespace NoteCategories
