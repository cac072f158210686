/*
 * Builds the Dictionary page and keeps it in step with its DictionaryViewModel in both directions.
 * User edits in the word and search fields reach the model through textEdited. The model's change
 * signals drive syncForm, syncSearch and syncListArea, which copy its state back into the widgets.
 * The list card holds a header with the count, a message label and the rows, and syncListArea
 * shows either the message or the rows. messageLabel() and shownWords() report only what is
 * visible.
 */
#include "library/views/DictionaryView.h"

#include "library/DictionaryViewModel.h"
#include "library/views/TagSheetControls.h"
#include "library/views/WordListPage.h"
#include "library/views/WordListRows.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/OutlinedCard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

DictionaryView::DictionaryView(UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent)
    , m_model(new DictionaryViewModel(defaults, notifications, systemClock(), this))
{
    setObjectName(QStringLiteral("dictionaryView"));
    setAccessibleName(tr("Dictionary"));
    QVBoxLayout* column = WordListPage::scrollingColumn(this, objectName());

    column->addWidget(new LoftPageHeader(tr("Dictionary"), tr("Teach Quillvoice your names, technical terms and specialised vocabulary."), this));

    auto* addCard = new LoftSectionCard(
        tr("Add New Dictionary Word"),
        tr("Add custom words, names, acronyms, and technical terms to improve transcription accuracy. Perfect for specialized vocabulary, "
           "proper nouns, and unique spellings the speech model might miss. Example: Add 'Kubernetes' to ensure proper recognition."),
        22, 24, this);
    addCard->setObjectName(QStringLiteral("dictionaryView.addCard"));
    auto* form = new QHBoxLayout;
    form->setSpacing(12);
    auto* wordColumn = new QVBoxLayout;
    wordColumn->setSpacing(8);
    wordColumn->addWidget(new KitLabel(tr("Word or Phrase"), AppTheme::font(13), LoftPalette::secondaryText(), addCard));
    m_word = new QLineEdit;
    m_word->setObjectName(QStringLiteral("dictionaryView.wordField"));
    m_word->setAccessibleName(tr("Word or Phrase"));
    m_word->setPlaceholderText(tr("e.g. Quillvoice"));
    wordColumn->addWidget(OutlinedCard::formTextField(m_word, addCard));
    form->addLayout(wordColumn, 1);
    // Hidden until an entry is being edited; syncForm toggles it.
    m_cancelEdit = new TagSymbolButton(QStringLiteral("xmark"), 13, LoftPalette::secondaryText(), QSize(34, 34), tr("Cancel editing"), addCard);
    m_cancelEdit->setObjectName(QStringLiteral("dictionaryView.cancelEdit"));
    form->addWidget(m_cancelEdit, 0, Qt::AlignBottom);
    m_add = new LoftPillButton(tr("Add"), QStringLiteral("plus"), true, false, addCard);
    m_add->setObjectName(QStringLiteral("dictionaryView.add"));
    form->addWidget(m_add, 0, Qt::AlignBottom);
    addCard->bodyLayout()->addLayout(form);
    column->addWidget(addCard);

    // searchRow supplies both the field and its clear button, which syncSearch shows only while
    // there is search text.
    WordListPage::SearchRow search = WordListPage::searchRow(objectName(), tr("Search dictionary words..."), 14, 8, this);
    m_search = search.field;
    m_clearSearch = search.clear;
    column->addWidget(search.card);

    auto* listCard = new LoftSectionCard(std::nullopt, std::nullopt, 22, 24, this);
    listCard->setObjectName(QStringLiteral("dictionaryView.listCard"));
    m_list = listCard->bodyLayout();
    m_list->setSpacing(16);
    m_header = new QWidget(listCard);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new KitLabel(tr("Dictionary Words"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), m_header));
    headerRow->addStretch(1);
    m_count = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_header);
    m_count->setObjectName(QStringLiteral("dictionaryView.count"));
    headerRow->addWidget(m_count);
    m_list->addWidget(m_header);
    // Below the header, the message while no word is listed, else the rows.
    m_message = WordListPage::message(QString(), listCard);
    m_list->addWidget(m_message);
    m_rows = new WordListRows(tr("Dictionary Words"), listCard);
    m_rows->setObjectName(QStringLiteral("dictionaryView.rows"));
    m_list->addWidget(m_rows);
    column->addWidget(listCard);
    column->addStretch(1);

    // textEdited fires only on user typing, not on setText, so syncForm writing the model's input
    // back into the field does not loop into setInput again.
    connect(m_word, &QLineEdit::textEdited, m_model, &DictionaryViewModel::setInput);
    connect(m_add, &QAbstractButton::clicked, m_model, &DictionaryViewModel::addEntry);
    connect(m_cancelEdit, &QAbstractButton::clicked, m_model, &DictionaryViewModel::cancelEditing);
    connect(m_search, &QLineEdit::textEdited, m_model, &DictionaryViewModel::setSearchText);
    // Clearing goes through the model; its searchTextChanged then empties the field and refreshes
    // the list via syncSearch.
    connect(m_clearSearch, &QAbstractButton::clicked, m_model, [this] { m_model->setSearchText(QString()); });
    connect(m_model, &DictionaryViewModel::inputChanged, this, &DictionaryView::syncForm);
    connect(m_model, &DictionaryViewModel::editingEntryChanged, this, &DictionaryView::syncForm);
    connect(m_model, &DictionaryViewModel::searchTextChanged, this, &DictionaryView::syncSearch);
    connect(m_model, &DictionaryViewModel::entriesChanged, this, &DictionaryView::syncListArea);
    // Each row's delete button passes that row's id, which is the entry id set in syncListArea.
    connect(m_rows, &WordListRows::deleteRequested, m_model, &DictionaryViewModel::deleteEntry);
    auto* toast = new PageToast(12, this);
    // The toast mirrors the model's showToast and toastMessage pair; it is synced once now and
    // again on every toastChanged.
    const auto syncToast = [this, toast] { toast->setMessage(m_model->showToast(), m_model->toastMessage()); };
    connect(m_model, &DictionaryViewModel::toastChanged, toast, syncToast);
    // These calls fill the widgets before any model signal arrives; syncSearch also runs
    // syncListArea, so the list is drawn once here.
    syncToast();
    syncForm();
    syncSearch();
}

void DictionaryView::syncForm()
{
    // Comparing first keeps the cursor where the user typed, since QLineEdit::setText moves the
    // cursor to the end and clears undo history.
    if (m_word->text() != m_model->input())
        m_word->setText(m_model->input());
    const bool editing = m_model->editingEntry().has_value();
    m_cancelEdit->setVisible(editing);
    // In edit mode the button reads Save with a checkmark and the cancel button appears. Its
    // enabled state follows canAdd in both modes, so an empty field disables saving too.
    m_add->setLabel(editing ? tr("Save") : tr("Add"), editing ? QStringLiteral("checkmark") : QStringLiteral("plus"));
    m_add->setEnabled(m_model->canAdd());
}

void DictionaryView::syncSearch()
{
    if (m_search->text() != m_model->searchText())
        m_search->setText(m_model->searchText());
    m_clearSearch->setVisible(!m_model->searchText().isEmpty());
    // A new search text changes which entries match, so the list area is redrawn right away.
    syncListArea();
}

void DictionaryView::syncListArea()
{
    const DictionaryViewModel::ListState state = m_model->listState();
    // The header and count stay visible when a search matches nothing; only the empty state hides
    // them.
    m_header->setVisible(state != DictionaryViewModel::ListState::empty);
    m_count->setText(m_model->countText());
    // Rows are rebuilt in full from filteredEntries. Each row carries the entry id, its word as
    // the single text, and an accessible delete label such as "Delete Kubernetes".
    if (state == DictionaryViewModel::ListState::rows) {
        QList<WordListRows::Row> shown;
        for (const DictionaryWord& entry : m_model->filteredEntries())
            shown.append(WordListRows::Row{entry.id, {entry.word}, tr("Delete %1").arg(entry.word)});
        m_rows->setRows(std::move(shown));
    } else {
        // Both empty and noMatch reach here; the message text tells them apart, and the hidden
        // rows keep whatever they last held.
        m_message->setText(state == DictionaryViewModel::ListState::empty ? QStringLiteral("No dictionary words added yet.")
                                                                          : QStringLiteral("No dictionary words match your search."));
    }
    m_rows->setVisible(state == DictionaryViewModel::ListState::rows);
    m_message->setVisible(state != DictionaryViewModel::ListState::rows);
}

KitLabel* DictionaryView::messageLabel() const
{
    // Returns null while the rows show, so callers can tell which state the list is in from the
    // result alone.
    return m_message->isHidden() ? nullptr : m_message;
}

QStringList DictionaryView::shownWords() const
{
    QStringList words;
    // Hidden rows yield an empty list, so rows left over from an earlier state are never reported.
    if (m_rows->isHidden())
        return words;
    for (const WordListRows::Row& row : m_rows->rows())
        words.append(row.texts.value(0));
    return words;
}

#include "moc_DictionaryView.cpp"
