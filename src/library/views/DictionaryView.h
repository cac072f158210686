#pragma once

#include <QWidget>

class DictionaryViewModel;
class KitLabel;
class LoftPillButton;
class NotificationCenter;
class QLineEdit;
class QVBoxLayout;
class TagSymbolButton;
class UserDefaults;
class WordListRows;

// The Dictionary page: the words and phrases dictation should spell as written. An add card
// ("Word or Phrase" and "Add"), a search row, and the list card with a count and one row per
// word with its delete button. The page makes its own DictionaryViewModel over the settings and
// the notification centre; every add and delete is stored at once and announced, and every shown
// Dictionary page (main window, settings window) follows. The rows are one item view, so a search
// or a change costs the rows on screen. Named "dictionaryView".
class DictionaryView : public QWidget {
    Q_OBJECT
public:
    DictionaryView(UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent = nullptr);

    DictionaryViewModel& viewModel() const { return *m_model; }
    QLineEdit* wordField() const { return m_word; }
    LoftPillButton* addButton() const { return m_add; }
    QLineEdit* searchField() const { return m_search; }
    TagSymbolButton* clearSearchButton() const { return m_clearSearch; }
    // The count ("3 words"), shown only while words are stored.
    KitLabel* countLabel() const { return m_count; }
    // The message of an empty list or of a search without matches; none while rows show.
    KitLabel* messageLabel() const;
    // The words the rows show, in order.
    QStringList shownWords() const;
    // The rows of the list card, one per word the search lets through.
    WordListRows* rows() const { return m_rows; }

private:
    void syncForm();
    void syncSearch();
    // The rows the search lets through, the count, and the rows or the message.
    void syncListArea();

    DictionaryViewModel* m_model;
    QLineEdit* m_word;
    TagSymbolButton* m_cancelEdit;
    LoftPillButton* m_add;
    QLineEdit* m_search;
    TagSymbolButton* m_clearSearch;
    QWidget* m_header;
    KitLabel* m_count;
    QVBoxLayout* m_list;
    KitLabel* m_message;
    WordListRows* m_rows;
};
