#pragma once

#include "library/StoredRecordList.h"
#include "platform/Clock.h"
#include "storage/DictionaryWord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class NotificationCenter;
class UserDefaults;

// The Dictionary page's state: the user's words kept under "localDictionaryWords", the word
// field and the search. Each add or delete applies to the list as stored at that moment, writes
// the whole list and posts "DictionaryChanged" once; every shown page (the main window's and the
// settings window's) reloads on that notification, so none drops the others' words. The
// dictation reads the same key.
class DictionaryViewModel : public QObject {
    Q_OBJECT
public:
    // What the list card shows.
    enum class ListState { empty, noMatch, rows };

    DictionaryViewModel(UserDefaults& defaults, NotificationCenter& notifications, Clock clock = systemClock(), QObject* parent = nullptr);

    QList<DictionaryWord> entries() const { return m_entries; }
    QString input() const { return m_input; }
    void setInput(const QString& input);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The entry being edited (the add button then saves in its place); none unless set.
    std::optional<DictionaryWord> editingEntry() const { return m_editingEntry; }
    void setEditingEntry(const std::optional<DictionaryWord>& entry);
    // Leaves editing and empties the word field.
    void cancelEditing();
    // A confirmation message over the page; nothing sets it yet.
    bool showToast() const { return m_showToast; }
    QString toastMessage() const { return m_toastMessage; }

    // Whether the word field holds more than white space.
    bool canAdd() const { return !m_input.trimmed().isEmpty(); }
    // The entries whose word contains the search text, ignoring letter case; all without one.
    QList<DictionaryWord> filteredEntries() const;
    ListState listState() const;
    // "<number of matching entries> words".
    QString countText() const;

    void loadEntries();
    void addEntry();
    void deleteEntry(const QUuid& id);

signals:
    void entriesChanged();
    void inputChanged();
    void searchTextChanged();
    void editingEntryChanged();
    void toastChanged();

private:
    void saveEntries(const QList<DictionaryWord>& entries);

    StoredRecordList<DictionaryWord> m_store;
    NotificationCenter& m_notifications;
    QList<DictionaryWord> m_entries;
    QString m_input;
    QString m_searchText;
    std::optional<DictionaryWord> m_editingEntry;
    bool m_showToast = false;
    QString m_toastMessage;
};
