#include "library/views/VocabularyReplacementsView.h"

#include "library/VocabularyReplacementsViewModel.h"
#include "library/views/TagSheetControls.h"
#include "library/views/WordListPage.h"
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

// A cell of a row: the text on one line, cut at the end with the whole text as hover help.
OutlinedCard* cell(const QString& text, const QString& name, QWidget* parent)
{
    auto* card = new OutlinedCard(14, 12, parent);
    auto* label = new KitLabel(text, AppTheme::font(14), LoftPalette::primaryText(), card);
    label->setObjectName(name);
    label->setElideMode(Qt::ElideRight);
    label->setToolTip(text);
    label->setMinimumHeight(30);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    card->contentLayout()->addWidget(label, 1);
    return card;
}

} // namespace

VocabularyReplacementsView::VocabularyReplacementsView(UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent)
    , m_model(new VocabularyReplacementsViewModel(defaults, notifications, systemClock(), this))
{
    setObjectName(QStringLiteral("replacementsView"));
    setAccessibleName(tr("Replacements"));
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
    m_cancel = new LoftPillButton(tr("Cancel"), QString(), false, false, addCard);
    m_cancel->setObjectName(QStringLiteral("replacementsView.cancelEdit"));
    form->addWidget(m_cancel, 0, Qt::AlignBottom);
    addCard->bodyLayout()->addLayout(form);
    m_column->addWidget(addCard);

    WordListPage::SearchRow search = WordListPage::searchRow(objectName(), tr("Search replacements..."), 13, 6, this);
    m_search = search.field;
    m_clearSearch = search.clear;
    m_column->addWidget(search.card);
    m_column->addStretch(1);

    connect(m_input, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setInput);
    connect(m_replacement, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setReplacement);
    connect(m_add, &QAbstractButton::clicked, m_model, &VocabularyReplacementsViewModel::addEntry);
    connect(m_cancel, &QAbstractButton::clicked, m_model, &VocabularyReplacementsViewModel::cancelEditing);
    connect(m_search, &QLineEdit::textEdited, m_model, &VocabularyReplacementsViewModel::setSearchText);
    connect(m_clearSearch, &QAbstractButton::clicked, m_model, [this] { m_model->setSearchText(QString()); });
    connect(m_model, &VocabularyReplacementsViewModel::inputChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::replacementChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::editingEntryChanged, this, &VocabularyReplacementsView::syncForm);
    connect(m_model, &VocabularyReplacementsViewModel::searchTextChanged, this, &VocabularyReplacementsView::syncSearch);
    connect(m_model, &VocabularyReplacementsViewModel::entriesChanged, this, &VocabularyReplacementsView::rebuildList);
    auto* toast = new PageToast(14, this);
    const auto syncToast = [this, toast] { toast->setMessage(m_model->showToast(), m_model->toastMessage()); };
    connect(m_model, &VocabularyReplacementsViewModel::toastChanged, toast, syncToast);
    syncToast();
    syncForm();
    syncSearch();
}

void VocabularyReplacementsView::syncForm()
{
    if (m_input->text() != m_model->input())
        m_input->setText(m_model->input());
    if (m_replacement->text() != m_model->replacement())
        m_replacement->setText(m_model->replacement());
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
    rebuildList();
}

void VocabularyReplacementsView::rebuildList()
{
    if (m_listArea) {
        m_column->removeWidget(m_listArea);
        m_listArea->hide();
        m_listArea->deleteLater();
    }
    QWidget* content = m_column->parentWidget();
    // The list card stands after the header, the add card and the search row.
    constexpr int listIndex = 3;
    const VocabularyReplacementsViewModel::ListState state = m_model->listState();
    if (state != VocabularyReplacementsViewModel::ListState::rows) {
        auto* card = new LoftGlassCard(22, 16, content);
        card->setObjectName(QStringLiteral("replacementsView.messageCard"));
        card->contentLayout()->addWidget(WordListPage::message(state == VocabularyReplacementsViewModel::ListState::empty
                                                                   ? QStringLiteral("No replacements added yet.")
                                                                   : QStringLiteral("No replacements match your search."),
                                                               card));
        m_listArea = card;
        m_column->insertWidget(listIndex, card);
        return;
    }
    auto* card = new LoftSectionCard(std::nullopt, std::nullopt, 22, 24, content);
    card->setObjectName(QStringLiteral("replacementsView.listCard"));
    card->bodyLayout()->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->addWidget(new KitLabel(tr("Replacements"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), card));
    header->addStretch(1);
    auto* count = new KitLabel(m_model->countText(), AppTheme::font(13), LoftPalette::secondaryText(), card);
    count->setObjectName(QStringLiteral("replacementsView.count"));
    header->addWidget(count);
    card->bodyLayout()->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const VocabularyReplacement& rule : m_model->filteredEntries()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(cell(rule.input, QStringLiteral("replacementsView.input"), card), 1);
        row->addWidget(arrow(card), 0, Qt::AlignVCenter);
        row->addWidget(cell(rule.replacement, QStringLiteral("replacementsView.replacement"), card), 1);
        TagSymbolButton* remove = WordListPage::deleteButton(tr("Delete %1").arg(rule.input), card);
        remove->setObjectName(QStringLiteral("replacementsView.delete"));
        const QUuid id = rule.id;
        // Deleting rebuilds the list, this row included: do it once the click is over.
        connect(remove, &QAbstractButton::clicked, m_model, [model = m_model, id] { model->deleteEntry(id); }, Qt::QueuedConnection);
        row->addWidget(remove, 0, Qt::AlignVCenter);
        rows->addLayout(row);
    }
    card->bodyLayout()->addLayout(rows);
    m_listArea = card;
    m_column->insertWidget(listIndex, card);
}

KitLabel* VocabularyReplacementsView::countLabel() const
{
    return m_listArea ? m_listArea->findChild<KitLabel*>(QStringLiteral("replacementsView.count")) : nullptr;
}

KitLabel* VocabularyReplacementsView::messageLabel() const
{
    if (!m_listArea || m_listArea->objectName() != QStringLiteral("replacementsView.messageCard"))
        return nullptr;
    return m_listArea->findChild<KitLabel*>();
}

QStringList VocabularyReplacementsView::shownRules() const
{
    QStringList rules;
    if (!m_listArea)
        return rules;
    const QList<KitLabel*> inputs = m_listArea->findChildren<KitLabel*>(QStringLiteral("replacementsView.input"));
    const QList<KitLabel*> replacements = m_listArea->findChildren<KitLabel*>(QStringLiteral("replacementsView.replacement"));
    for (int i = 0; i < inputs.size() && i < replacements.size(); ++i)
        rules.append(inputs.at(i)->text() + QStringLiteral("→") + replacements.at(i)->text());
    return rules;
}

TagSymbolButton* VocabularyReplacementsView::deleteButton(int index) const
{
    if (!m_listArea)
        return nullptr;
    const QList<TagSymbolButton*> buttons = m_listArea->findChildren<TagSymbolButton*>(QStringLiteral("replacementsView.delete"));
    return index < buttons.size() ? buttons.at(index) : nullptr;
}
