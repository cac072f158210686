#pragma once

#include <QWidget>

class KitLabel;
class LoftGlassCard;
class LoftSectionCard;
class LoftPillButton;
class NotificationCenter;
class QLineEdit;
class QVBoxLayout;
class TagSymbolButton;
class UserDefaults;
class VocabularyReplacementsViewModel;
class WordListRows;

// The Replacements page: rules that turn an input phrase into other text in every dictation. An
// add card ("Input" → "Replace with", "Add"), a search row, and a list card with a count and one
// row per rule (input → replacement, delete). The page makes its own view-model over the settings
// and the notification centre; every add and delete is stored at once and announced, and every
// shown Replacements page follows. The rows are one item view, so a search or a change costs the
// rows on screen. Named "replacementsView".
class VocabularyReplacementsView : public QWidget {
    Q_OBJECT
public:
    VocabularyReplacementsView(UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent = nullptr);

    VocabularyReplacementsViewModel& viewModel() const { return *m_model; }
    QLineEdit* inputField() const { return m_input; }
    QLineEdit* replacementField() const { return m_replacement; }
    LoftPillButton* addButton() const { return m_add; }
    LoftPillButton* cancelButton() const { return m_cancel; }
    QLineEdit* searchField() const { return m_search; }
    TagSymbolButton* clearSearchButton() const { return m_clearSearch; }
    // The count of the list card; none while a message shows.
    KitLabel* countLabel() const;
    // The message of the empty or no-match card; none while rows show.
    KitLabel* messageLabel() const;
    // The rules the rows show, as "input→replacement", in order.
    QStringList shownRules() const;
    // The rows of the list card, one per rule the search lets through.
    WordListRows* rows() const { return m_rows; }
    // The card below the search row: the list or the message.
    QWidget* listArea() const;

private:
    void syncForm();
    void syncSearch();
    // The rows the search lets through, the count, and the list card or the message.
    void syncListArea();

    VocabularyReplacementsViewModel* m_model;
    QLineEdit* m_input;
    QLineEdit* m_replacement;
    LoftPillButton* m_add;
    LoftPillButton* m_cancel;
    QLineEdit* m_search;
    TagSymbolButton* m_clearSearch;
    QVBoxLayout* m_column;
    LoftGlassCard* m_messageCard;
    KitLabel* m_message;
    LoftSectionCard* m_listCard;
    KitLabel* m_count;
    WordListRows* m_rows;
};
