#pragma once

#include "library/StoredRecordList.h"
#include "platform/Clock.h"
#include "storage/VocabularyReplacement.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class NotificationCenter;
class UserDefaults;

// The Replacements page's state: the rules kept under "localVocabularyReplacements", the form's
// two fields and the search. Each add or delete applies to the list as stored at that moment,
// writes the whole list and posts "SnippetsChanged" once; every shown page reloads on that
// notification. The dictation reads the key afresh for every text.
class VocabularyReplacementsViewModel : public QObject {
    Q_OBJECT
public:
    enum class ListState { empty, noMatch, rows };

    VocabularyReplacementsViewModel(UserDefaults& defaults, NotificationCenter& notifications, Clock clock = systemClock(),
                                    QObject* parent = nullptr);

    QList<VocabularyReplacement> entries() const { return m_entries; }
    QString input() const { return m_input; }
    void setInput(const QString& input);
    QString replacement() const { return m_replacement; }
    void setReplacement(const QString& replacement);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The rule being edited ("Add" then reads "Update" and saves in its place); none unless set.
    std::optional<VocabularyReplacement> editingEntry() const { return m_editingEntry; }
    void setEditingEntry(const std::optional<VocabularyReplacement>& entry);
    // Leaves editing and empties both fields, storing nothing.
    void cancelEditing();
    // A confirmation message over the page; nothing sets it yet.
    bool showToast() const { return m_showToast; }
    QString toastMessage() const { return m_toastMessage; }

    // "Add" is enabled while the input field holds any text (as typed, not trimmed).
    bool canAdd() const { return !m_input.isEmpty(); }
    // The rules whose input or replacement contains the search text, ignoring letter case.
    QList<VocabularyReplacement> filteredEntries() const;
    ListState listState() const;
    // "<number of matching rules> replacements".
    QString countText() const;

    void loadEntries();
    void addEntry();
    void deleteEntry(const QUuid& id);

signals:
    void entriesChanged();
    void inputChanged();
    void replacementChanged();
    void searchTextChanged();
    void editingEntryChanged();
    void toastChanged();

private:
    void saveEntries(const QList<VocabularyReplacement>& entries);

    StoredRecordList<VocabularyReplacement> m_store;
    NotificationCenter& m_notifications;
    QList<VocabularyReplacement> m_entries;
    QString m_input;
    QString m_replacement;
    QString m_searchText;
    std::optional<VocabularyReplacement> m_editingEntry;
    bool m_showToast = false;
    QString m_toastMessage;
};
