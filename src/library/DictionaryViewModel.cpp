/*
 * Holds the Dictionary page's state: the stored word list, the word field, the search text and the
 * entry being edited. Adds and deletes read the latest stored list, change it and hand it to
 * saveEntries. saveEntries updates the local copy, writes the list and posts the change
 * notification. The notification makes pages reread the store through loadEntries, which emits
 * only when the list differs.
 */
#include "library/DictionaryViewModel.h"

#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"

#include <utility>

DictionaryViewModel::DictionaryViewModel(UserDefaults& defaults, NotificationCenter& notifications, Clock clock, QObject* parent)
    : QObject(parent)
    , m_store(defaults, QString::fromLatin1(UserDefaultsKeys::localDictionaryWords), std::move(clock))
    , m_notifications(notifications)
{
    loadEntries();
    // Other pages' writes reach this one as a reload of the whole stored list.
    m_notifications.addObserver(QString::fromLatin1(NotificationNames::dictionaryChanged), this, [this](const Notification&) { loadEntries(); });
}

void DictionaryViewModel::setInput(const QString& input)
{
    if (m_input == input)
        return;
    m_input = input;
    emit inputChanged();
}

void DictionaryViewModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void DictionaryViewModel::setEditingEntry(const std::optional<DictionaryWord>& entry)
{
    if (m_editingEntry == entry)
        return;
    m_editingEntry = entry;
    emit editingEntryChanged();
}

void DictionaryViewModel::cancelEditing()
{
    setEditingEntry(std::nullopt);
    setInput(QString());
}

QList<DictionaryWord> DictionaryViewModel::filteredEntries() const
{
    if (m_searchText.isEmpty())
        return m_entries;
    QList<DictionaryWord> matches;
    for (const DictionaryWord& entry : m_entries) {
        if (entry.word.contains(m_searchText, Qt::CaseInsensitive))
            matches.append(entry);
    }
    return matches;
}

DictionaryViewModel::ListState DictionaryViewModel::listState() const
{
    if (m_entries.isEmpty())
        return ListState::empty;
    return filteredEntries().isEmpty() ? ListState::noMatch : ListState::rows;
}

QString DictionaryViewModel::countText() const
{
    return tr("%1 words").arg(filteredEntries().size());
}

void DictionaryViewModel::loadEntries()
{
    QList<DictionaryWord> stored = m_store.read();
    // Equal lists emit nothing. A page reloading after its own save therefore triggers no second
    // redraw.
    if (stored == m_entries)
        return;
    m_entries = std::move(stored);
    emit entriesChanged();
}

void DictionaryViewModel::addEntry()
{
    // Surrounding white space is trimmed, so a field holding only spaces adds nothing.
    const QString word = m_input.trimmed();
    if (word.isEmpty())
        return;
    // The list as stored now, so that words another page added since this one loaded stay.
    QList<DictionaryWord> entries = m_store.read();
    bool replaced = false;
    if (m_editingEntry) {
        for (DictionaryWord& entry : entries) {
            // The edited entry is matched by full equality. If it was changed or deleted
            // elsewhere, nothing matches and the word is appended as a new entry with a fresh id.
            if (entry == *m_editingEntry) {
                entry.word = word;
                replaced = true;
                break;
            }
        }
        setEditingEntry(std::nullopt);
    }
    if (!replaced)
        entries.append(DictionaryWord{QUuid::createUuid(), word});
    setInput(QString());
    saveEntries(entries);
}

void DictionaryViewModel::deleteEntry(const QUuid& id)
{
    QList<DictionaryWord> entries = m_store.read();
    // Deleting an id that is no longer stored leaves the list unchanged, and it is still written
    // and announced.
    entries.removeIf([&](const DictionaryWord& entry) { return entry.id == id; });
    saveEntries(entries);
}

void DictionaryViewModel::saveEntries(const QList<DictionaryWord>& entries)
{
    if (m_entries != entries) {
        m_entries = entries;
        emit entriesChanged();
    }
    // The local list changes even when the write fails. The notification is posted only after a
    // successful write.
    if (!m_store.write(entries))
        return;
    m_notifications.post(QString::fromLatin1(NotificationNames::dictionaryChanged));
}

#include "moc_DictionaryViewModel.cpp"
