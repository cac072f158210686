/*
 * Backs the replacement-rule page: the input and replacement fields, a search filter and the rule
 * being edited, over a list kept as a StoredRecordList under the local replacements key. It loads
 * at construction and again on each snippetsChanged notification, and loadEntries signals only
 * when the stored list differs from the shown one. Adding and deleting read the stored list fresh,
 * change it, update the shown list and then post snippetsChanged, so every observing page, this
 * one included, reloads.
 */
#include "library/VocabularyReplacementsViewModel.h"

#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"

#include <utility>

VocabularyReplacementsViewModel::VocabularyReplacementsViewModel(UserDefaults& defaults, NotificationCenter& notifications, Clock clock,
                                                                 QObject* parent)
    : QObject(parent)
    , m_store(defaults, QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements), std::move(clock))
    , m_notifications(notifications)
{
    loadEntries();
    // This page also receives its own posts; because m_entries already matches after a save, that
    // reload emits nothing.
    m_notifications.addObserver(QString::fromLatin1(NotificationNames::snippetsChanged), this, [this](const Notification&) { loadEntries(); });
}

void VocabularyReplacementsViewModel::setInput(const QString& input)
{
    if (m_input == input)
        return;
    m_input = input;
    emit inputChanged();
}

void VocabularyReplacementsViewModel::setReplacement(const QString& replacement)
{
    if (m_replacement == replacement)
        return;
    m_replacement = replacement;
    emit replacementChanged();
}

void VocabularyReplacementsViewModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void VocabularyReplacementsViewModel::setEditingEntry(const std::optional<VocabularyReplacement>& entry)
{
    // Whole entries are compared, so setting the same rule again is silent.
    if (m_editingEntry == entry)
        return;
    m_editingEntry = entry;
    emit editingEntryChanged();
}

void VocabularyReplacementsViewModel::cancelEditing()
{
    setEditingEntry(std::nullopt);
    setInput(QString());
    setReplacement(QString());
}

QList<VocabularyReplacement> VocabularyReplacementsViewModel::filteredEntries() const
{
    // With an empty search every rule shows; otherwise a rule matches when its input or
    // replacement contains the search text in any case, for example 'teh' matching input 'Teh'.
    if (m_searchText.isEmpty())
        return m_entries;
    QList<VocabularyReplacement> matches;
    for (const VocabularyReplacement& rule : m_entries) {
        if (rule.input.contains(m_searchText, Qt::CaseInsensitive) || rule.replacement.contains(m_searchText, Qt::CaseInsensitive))
            matches.append(rule);
    }
    return matches;
}

VocabularyReplacementsViewModel::ListState VocabularyReplacementsViewModel::listState() const
{
    if (m_entries.isEmpty())
        return ListState::empty;
    // The empty state wins: with no rules stored, a search never shows the no-match state.
    if (!m_searchText.isEmpty() && filteredEntries().isEmpty())
        return ListState::noMatch;
    return ListState::rows;
}

QString VocabularyReplacementsViewModel::countText() const
{
    // The number counts the filtered rules, so it changes with the search.
    return tr("%1 replacements").arg(filteredEntries().size());
}

void VocabularyReplacementsViewModel::loadEntries()
{
    QList<VocabularyReplacement> stored = m_store.read();
    if (stored == m_entries)
        return;
    m_entries = std::move(stored);
    emit entriesChanged();
}

void VocabularyReplacementsViewModel::addEntry()
{
    const QString input = m_input.trimmed();
    const QString replacement = m_replacement.trimmed();
    // The input must be non-empty once trimmed; an empty replacement is accepted.
    if (input.isEmpty())
        return;
    // The list as stored now, so that rules another page added since this one loaded stay.
    QList<VocabularyReplacement> entries = m_store.read();
    bool replaced = false;
    if (m_editingEntry) {
        for (VocabularyReplacement& rule : entries) {
            // The edited rule is looked up by full equality in the fresh list; if another page
            // changed or removed it, nothing matches and the values are appended as a new rule.
            if (rule == *m_editingEntry) {
                rule.input = input;
                rule.replacement = replacement;
                replaced = true;
                break;
            }
        }
        // Editing ends whether or not the rule was found.
        setEditingEntry(std::nullopt);
    }
    if (!replaced)
        entries.append(VocabularyReplacement{QUuid::createUuid(), input, replacement});
    setInput(QString());
    setReplacement(QString());
    // The fields are cleared before saving, so they end empty even when the write fails.
    saveEntries(entries);
}

void VocabularyReplacementsViewModel::deleteEntry(const QUuid& id)
{
    QList<VocabularyReplacement> entries = m_store.read();
    // An unknown id removes nothing, yet the list is still written and the notification posted.
    entries.removeIf([&](const VocabularyReplacement& rule) { return rule.id == id; });
    saveEntries(entries);
}

void VocabularyReplacementsViewModel::saveEntries(const QList<VocabularyReplacement>& entries)
{
    // The shown list changes before the write, so after a failed encode it still shows the change
    // until the next load.
    if (m_entries != entries) {
        m_entries = entries;
        emit entriesChanged();
    }
    // Nothing is posted when the list could not be encoded.
    if (!m_store.write(entries))
        return;
    m_notifications.post(QString::fromLatin1(NotificationNames::snippetsChanged));
}

#include "moc_VocabularyReplacementsViewModel.cpp"
