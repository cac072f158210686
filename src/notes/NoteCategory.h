#pragma once

#include <QList>
#include <QString>

#include <optional>

// The five named note categories. A note's `category` is plain text and is not checked against
// these names.
enum class NoteCategory { general, meeting, idea, todo, research };

namespace NoteCategories {

// "General", "Meeting", "Idea", "Todo", "Research".
QString rawValue(NoteCategory category);
// Exact match of a raw value; anything else is no category.
std::optional<NoteCategory> fromRawValue(const QString& text);
// All five, in declaration order.
const QList<NoteCategory>& allCases();

} // namespace NoteCategories
