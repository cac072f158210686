/*
 * Builds the Replacements page and keeps it in step with its view-model. Edits and clicks in the
 * widgets call the model's setters and actions, and the model's change signals call the sync
 * methods, which copy the model's state back into the widgets. The page stacks a header, an add
 * card with two fields and Add and Cancel buttons, a search row, and then either a message card or
 * a list card with a count and rows. The constructor ends by running the syncs once, so the page
 * opens already matching the model. The accessors report parts of whichever card is showing.
 */
#include "library/views/VocabularyReplacementsView.h"

#include "library/VocabularyReplacementsViewModel.h"
#include "library/views/TagSheetControls.h"
#include "library/views/WordListPage.h"
#include "library/views/WordListRows.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/OutlinedCard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A labelled field of the add card: the label at 12 medium above the field.
QVBoxLayout* fieldColumn(const QString& label, QLineEdit* field, QWidget* parent)
{
    // Returned without a parent; the form's addLayout takes it over.
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(new KitLabel(label, AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), parent));
    column->addWidget(OutlinedCard::formTextField(field, parent));
    return column;
}

KitLabel* arrow(QWidget* parent)
{
    return new KitLabel(QStringLiteral("→"), AppTheme::font(14), LoftPalette::secondaryText(), parent);
}

} // namespace

VocabularyReplacementsView::VocabularyReplacementsView(UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent)
    , m_model(new VocabularyReplacementsViewModel(defaults, notifications, systemClock(), this))
{
    setObjectName(QStringLiteral("replacementsView"));
    setAccessibleName(tr("Replacements"));
    // The scrolling column receives the page's object name, which is why the name is set first.
    m_column = WordListPage::scrollingColumn(this, objectName());

    m_column->addWidget(new LoftPageHeader(
        tr("Replacements"), tr("Expand abbreviations, insert personal info and fix common transcription mistakes automatically."), this));

    auto* addCard = new LoftSectionCard(
        tr("Add New Replacement"),
        tr("Turn 'addr' into your full address, 'phone' into your phone number, or fix misheard words like 'dash dash' into '--'. Perfect for "
           "names, phone numbers, and frequently used short phrases"),
        22, 24, this);
    addCard->setObjectName(QStringLiteral("replacementsView.addCard"));
    auto* form = new QHBoxLayout;
    form->setSpacing(12);
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("replacementsView.inputField"));
    m_input->setAccessibleName(tr("Input"));
    m_input->setPlaceholderText(tr("e.g. dash dash"));
    form->addLayout(fieldColumn(tr("Input"), m_input, addCard), 1);
    KitLabel* formArrow = arrow(addCard);
    // A bottom margin of 10 with bottom alignment lifts the arrow to sit level with the fields
    // rather than on their lower edge.
    formArrow->setContentsMargins(0, 0, 0, 10);
    form->addWidget(formArrow, 0, Qt::AlignBottom);
    m_replacement = new QLineEdit;
    m_replacement->setObjectName(QStringLiteral("replacementsView.replacementField"));
    m_replacement->setAccessibleName(tr("Replace with"));
    m_replacement->setPlaceholderText(tr("e.g. —"));
    form->addLayout(fieldColumn(tr("Replace with"), m_replacement, addCard), 1);
    m_add = new LoftPillButton(tr("Add"), QString(), true, false, addCard);
    m_add->setObjectName(QStringLiteral("replacementsView.add"));
    form->addWidget(m_add, 0, Qt::AlignBottom);
    // Cancel starts visible, but the syncForm at the end of the constructor hides it unless an
    // entry is being edited.
    m_cancel = new LoftPillButton(tr("Cancel"), QString(), false, false, addCard);
    m_cancel->setObjectName(QStringLiteral("replacementsView.cancelEdit"));
    form->addWidget(m_cancel, 0, Qt::AlignBottom);
    addCard->bodyLayout()->addLayout(form);
    m_column->addWidget(addCard);

    WordListPage::SearchRow search = WordListPage::searchRow(objectName(), tr("Search replacements..."), 13, 6, this);
    m_search = search.field;
    m_clearSearch = search.clear;
    m_column->addWidget(search.card);

    // The list area: the message card while no rule is listed, else the list card.
    m_messageCard = new LoftGlassCard(22, 16, this);
    m_messageCard->setObjectName(QStringLiteral("replacementsView.messageCard"));
    m_message = WordListPage::message(QString(), m_messageCard);
    m_messageCard->contentLayout()->addWidget(m_message);
    m_column->addWidget(m_messageCard);
    m_listCard = new LoftSectionCard(std::nullopt, std::nullopt, 22, 24, this);
    m_listCard->setObjectName(QStringLiteral("replacementsView.listCard"));
    m_listCard->bodyLayout()->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->addWidget(new KitLabel(tr("Replacements"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), m_listCard));
    header->addStretch(1);
    m_count = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_listCard);
    m_count->setObjectName(QStringLiteral("replacementsView.count"));
    header->addWidget(m_count);
    m_listCard->bodyLayout()->addLayout(header);
    m_rows = new WordListRows(tr("Replacements"), m_listCard);
    m_rows->setObjectName(QStringLiteral("replacementsView.rows"));
    m_listCard->bodyLayout()->addWidget(m_rows);
    m_column->addWidget(m_listCard);
    m_column->addStretch(1);

    // textEdited fires only on user edits, not on setText, so when syncForm writes the model's
    // text back it does not feed into the model again.
    connect(m_input, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setInput);
    connect(m_replacement, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setReplacement);
    connect(m_add, &QAbstractButton::clicked, m_model, &VocabularyReplacementsViewModel::addEntry);
    connect(m_cancel, &QAbstractButton::clicked, m_model, &VocabularyReplacementsViewModel::cancelEditing);
    connect(m_search, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setSearchText);
    // Clears the search through the model; the model's searchTextChanged then empties the field
    // and hides this button in syncSearch.
    connect(m_clearSearch, &QAbstractButton::clicked, m_model, [this] { m_model->setSearchText(QString()); });
    connect(m_model, &VocabularyReplacementsViewModel::inputChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::replacementChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::editingEntryChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::searchTextChanged, this, &VocabularyReplacementsView::syncSearch);
    // A change of the stored rules redraws only the list area; the form and the search keep their
    // state.
    connect(m_model, &VocabularyReplacementsViewModel::entriesChanged, this, &VocabularyReplacementsView::syncListArea);
    connect(m_rows, &WordListRows::deleteRequested, m_model, &VocabularyReplacementsViewModel::deleteEntry);
    auto* toast = new PageToast(14, this);
    // The toast mirrors the model's show flag and message, once now and again on every
    // toastChanged.
    const auto syncToast = [this, toast] { toast->setMessage(m_model->showToast(), m_model->toastMessage()); };
    connect(m_model, &VocabularyReplacementsViewModel::toastChanged, toast, syncToast);
    syncToast();
    syncForm();
    // syncSearch ends by calling syncListArea, so these calls also draw the first list or message.
    syncSearch();
}

void VocabularyReplacementsView::syncForm()
{
    // Writes only on a difference, so a field that already matches keeps its cursor and undo
    // history, which setText would reset.
    if (m_input->text() != m_model->input())
        m_input->setText(m_model->input());
    if (m_replacement->text() != m_model->replacement())
        m_replacement->setText(m_model->replacement());
    // While an entry is being edited, Add reads Update and Cancel shows; otherwise Add reads Add
    // and Cancel hides.
    const bool editing = m_model->editingEntry().has_value();
    m_add->setLabel(editing ? tr("Update") : tr("Add"), QString());
    m_cancel->setVisible(editing);
    m_add->setEnabled(m_model->canAdd());
}

void VocabularyReplacementsView::syncSearch()
{
    if (m_search->text() != m_model->searchText())
        m_search->setText(m_model->searchText());
    m_clearSearch->setVisible(!m_model->searchText().isEmpty());
    syncListArea();
}

void VocabularyReplacementsView::syncListArea()
{
    // Only the rows state shows the list card; empty shows "No replacements added yet." and any
    // other state shows the no-match message.
    const VocabularyReplacementsViewModel::ListState state = m_model->listState();
    const bool rows = state == VocabularyReplacementsViewModel::ListState::rows;
    if (rows) {
        QList<WordListRows::Row> shown;
        for (const VocabularyReplacement& rule : m_model->filteredEntries())
            shown.append(WordListRows::Row{rule.id, {rule.input, rule.replacement}, tr("Delete %1").arg(rule.input)});
        m_rows->setRows(std::move(shown));
        m_count->setText(m_model->countText());
    } else {
        m_message->setText(state == VocabularyReplacementsViewModel::ListState::empty ? QStringLiteral("No replacements added yet.")
                                                                                       : QStringLiteral("No replacements match your search."));
    }
    // Exactly one of the two cards is visible after each sync.
    m_listCard->setVisible(rows);
    m_messageCard->setVisible(!rows);
}

QWidget* VocabularyReplacementsView::listArea() const
{
    // isHidden reflects only the card's own flag, so the answer holds even before the page itself
    // is shown, when isVisible would be false for both cards.
    return m_listCard->isHidden() ? static_cast<QWidget*>(m_messageCard) : m_listCard;
}

KitLabel* VocabularyReplacementsView::countLabel() const
{
    // Null while the message card stands in place of the list.
    return m_listCard->isHidden() ? nullptr : m_count;
}

KitLabel* VocabularyReplacementsView::messageLabel() const
{
    return m_messageCard->isHidden() ? nullptr : m_message;
}

QStringList VocabularyReplacementsView::shownRules() const
{
    QStringList rules;
    // With the message card showing, no rules are listed and the list is empty.
    if (m_listCard->isHidden())
        return rules;
    for (const WordListRows::Row& row : m_rows->rows())
        rules.append(row.texts.join(QStringLiteral("→")));
    return rules;
}

#include "moc_VocabularyReplacementsView.cpp"
