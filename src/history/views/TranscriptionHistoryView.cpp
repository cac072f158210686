/*
 * Builds the History page and keeps it in step with the view-model in both directions. User edits
 * in the search field, the clear button and the date-range menu only call view-model setters. The
 * view-model's change signals come back through syncSearch, syncDateRange and the list's
 * applyTranscriptions, which update what is shown. The list is filled once here as a fresh list
 * and afterwards receives only the changes that come with the view-model's lastChange. The "Delete
 * All" confirmation is a single box tracked by one pointer, which is cleared when the box is
 * destroyed.
 */
#include "history/views/TranscriptionHistoryView.h"

#include "history/DateRange.h"
#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/FilterChip.h"
#include "history/views/FullWidthTranscriptionListView.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/GlassCapsuleButton.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolTile.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TranscriptionHistoryView::TranscriptionHistoryView(TranscriptionHistoryViewModel& viewModel, Pasteboard& pasteboard, AudioPlayerFactory& players,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("historyView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header row.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(16);
    // The titles take the row's width, so the subtitle wraps only when the row is short of room.
    header->addWidget(new LoftPageHeader(QStringLiteral("History"), QStringLiteral("Review, search and export your recent transcriptions."), this), 1,
                      Qt::AlignTop);
    m_deleteAll = new GlassCapsuleButton(QStringLiteral("Delete All"), QStringLiteral("trash"), this);
    // A fixed policy stops the button from taking any of the row's spare width away from the
    // titles.
    m_deleteAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_deleteAll->setObjectName(QStringLiteral("historyView.deleteAll"));
    header->addWidget(m_deleteAll, 0, Qt::AlignTop);
    column->addLayout(header);

    // Filter bar.
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(24, 0, 24, 0);
    filters->setSpacing(12);
    auto* searchCard = new OutlinedCard(14, 12, this);
    QHBoxLayout* searchRow = searchCard->contentLayout();
    searchRow->setSpacing(8);
    auto* magnifier = new SymbolTile(QStringLiteral("magnifyingglass"), 16, 0, 14, searchCard);
    // The tile's background is transparent, so only the tinted glyph shows on the card.
    magnifier->setColors(DynamicColor::fixed(Qt::transparent), LoftPalette::secondaryText());
    searchRow->addWidget(magnifier);
    m_searchField = new QLineEdit(searchCard);
    m_searchField->setObjectName(QStringLiteral("historyView.searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search history..."));
    // With no frame, no auto-filled background and a transparent Base, the field draws no box of
    // its own, and the card's outline is the only border around the search.
    m_searchField->setFrame(false);
    m_searchField->setFont(AppTheme::font(14));
    PaletteBinding::bind(m_searchField, QPalette::Text, LoftPalette::primaryText());
    m_searchField->setAccessibleName(QStringLiteral("Search history"));
    // Turns off the macOS focus ring, which would draw a second outline inside the card.
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchField->setAutoFillBackground(false);
    PaletteBinding::bind(m_searchField, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    searchRow->addWidget(m_searchField, 1);
    // Shown only while there is search text; syncSearch sets its visibility.
    m_clearSearch = new QToolButton(searchCard);
    m_clearSearch->setObjectName(QStringLiteral("historyView.clearSearch"));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setIconSize(QSize(14, 14));
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    m_clearSearch->setToolTip(QStringLiteral("Clear search"));
    m_clearSearch->setCursor(Qt::PointingHandCursor);
    searchRow->addWidget(m_clearSearch);
    filters->addWidget(searchCard, 1);

    m_dateChip = new FilterChip(this);
    m_dateChip->setObjectName(QStringLiteral("historyView.dateRange"));
    auto* menu = new QMenu(m_dateChip);
    menu->setObjectName(QStringLiteral("historyView.dateRangeMenu"));
    auto* ranges = new QActionGroup(menu);
    // An exclusive group unchecks the other ranges when one is picked from the menu. syncDateRange
    // also sets the checks itself, which covers ranges set by the view-model rather than the menu.
    ranges->setExclusive(true);
    for (DateRange range : DateRanges::allCases()) {
        QAction* action = menu->addAction(DateRanges::rawValue(range));
        action->setCheckable(true);
        // syncDateRange compares this stored integer with the selected range to find the action to
        // check.
        action->setData(static_cast<int>(range));
        ranges->addAction(action);
        // The action only tells the view-model. The chip's label and the checks change when
        // selectedDateRangeChanged comes back.
        connect(action, &QAction::triggered, this, [this, range] { m_viewModel.setSelectedDateRange(range); });
    }
    m_dateChip->setMenu(menu);
    filters->addWidget(m_dateChip, 0, Qt::AlignVCenter);
    column->addLayout(filters);

    m_list = new FullWidthTranscriptionListView(pasteboard, players, this);
    column->addWidget(m_list, 1);

    connect(m_deleteAll, &QAbstractButton::clicked, this, &TranscriptionHistoryView::showDeleteAllConfirmation);
    // textEdited fires only on user edits, not on setText, so syncSearch writing the field does
    // not loop back into setSearchText.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) { m_viewModel.setSearchText(text); });
    // The field is emptied, and the button hidden, by syncSearch once searchTextChanged arrives.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_viewModel.setSearchText(QString()); });
    connect(&m_viewModel, &TranscriptionHistoryViewModel::searchTextChanged, this, &TranscriptionHistoryView::syncSearch);
    connect(&m_viewModel, &TranscriptionHistoryViewModel::selectedDateRangeChanged, this, &TranscriptionHistoryView::syncDateRange);
    connect(&m_viewModel, &TranscriptionHistoryViewModel::visibleTranscriptionsChanged, this,
            [this] { m_list->applyTranscriptions(m_viewModel.visibleTranscriptions(), m_viewModel.lastChange()); });
    // No change exists yet at construction, so the list starts as a fresh list.
    m_list->setTranscriptions(m_viewModel.visibleTranscriptions());
    // The icon is tinted with the colour resolved for the current appearance, and changeEvent
    // tints it again whenever the palette changes.
    m_clearSearch->setIcon(Icons::tintedIcon(QStringLiteral("xmark.circle.fill"), 14, LoftPalette::secondaryText().resolve(KitPainter::appearance(this))));
    // Both syncs run once so the controls match whatever the view-model already holds.
    syncSearch();
    syncDateRange();
}

void TranscriptionHistoryView::syncSearch()
{
    const QString text = m_viewModel.searchText();
    // QLineEdit::setText moves the cursor to the end and clears undo, so the field is written only
    // when the text differs, for example when the change came from elsewhere.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    m_clearSearch->setVisible(!text.isEmpty());
}

void TranscriptionHistoryView::syncDateRange()
{
    const DateRange range = m_viewModel.selectedDateRange();
    // The flag passed is true only for ranges other than DateRange::all.
    m_dateChip->setChip(DateRanges::rawValue(range), range != DateRange::all, QStringLiteral("clock"));
    for (QAction* action : m_dateChip->menu()->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(range));
}

void TranscriptionHistoryView::showDeleteAllConfirmation()
{
    // While a confirmation is open, another click on "Delete All" does nothing.
    if (m_confirmation)
        return;
    m_confirmation = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete All Transcriptions"),
                                     QStringLiteral("Are you sure you want to delete all transcriptions? This action cannot be undone."),
                                     QMessageBox::NoButton, window());
    m_confirmation->setObjectName(QStringLiteral("historyView.deleteAllConfirmation"));
    QPushButton* cancel = m_confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = m_confirmation->addButton(QStringLiteral("Delete All"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("historyView.confirmDeleteAll"));
    // Cancel is the default, so pressing Enter does not delete anything.
    m_confirmation->setDefaultButton(cancel);
    // The box is freed when it closes; the destroyed handler below then clears m_confirmation so
    // the next click builds a new box.
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Only the captured "Delete All" button deletes; Cancel or closing the box does nothing.
    connect(m_confirmation, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* button) {
        if (button == confirm)
            m_viewModel.deleteAllTranscriptions();
    });
    connect(m_confirmation, &QObject::destroyed, this, [this] { m_confirmation = nullptr; });
    // open() shows the box window-modal and returns at once; the choice arrives through
    // buttonClicked.
    m_confirmation->open();
}

void TranscriptionHistoryView::showEvent(QShowEvent* event)
{
    // The page's own state starts afresh each time it is shown; the search text is the store's.
    if (!event->spontaneous()) {
        m_viewModel.setSelectedDateRange(DateRange::all);
        m_viewModel.refresh();
    }
    QWidget::showEvent(event);
}

void TranscriptionHistoryView::changeEvent(QEvent* event)
{
    // Re-tints the clear icon so it follows a light or dark palette switch.
    if (event->type() == QEvent::PaletteChange)
        m_clearSearch->setIcon(Icons::tintedIcon(QStringLiteral("xmark.circle.fill"), 14, LoftPalette::secondaryText().resolve(KitPainter::appearance(this))));
    QWidget::changeEvent(event);
}

#include "moc_TranscriptionHistoryView.cpp"
