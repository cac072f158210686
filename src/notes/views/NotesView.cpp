/*
 * Builds the Notes page and keeps it in step with NotesViewModel. The header, filter bar and a
 * stack holding the empty state, the card grid and the row list are built once in the constructor;
 * after that the view model's signals drive listsChanged, filtersChanged, updateContent and
 * syncSheets. Both views share one NotesListModel, which is refilled from filteredNotes, and their
 * delegates' row signals are turned into view-model calls. syncSheets opens and closes the dialogs
 * to match the view model's showing flags, while the note editor is opened directly by openEditor
 * and tracked in m_editor and m_selectedNote.
 */
#include "notes/views/NotesView.h"

#include "library/TagsManager.h"
#include "names/NotificationNames.h"
#include "notes/NotesLog.h"
#include "notes/NotesManager.h"
#include "notes/views/NoteRows.h"
#include "notes/views/NotesListDialogs.h"
#include "notes/views/NotesListModel.h"
#include "notes/views/NotesWidgets.h"
#include "platform/UuidText.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// gridSpacing is the gap counted per card in layOutGrid, and the grid gets half of it as its item
// spacing; a column needs at least minimumCardWidth plus that gap.
constexpr int gridSpacing = 12;
constexpr int minimumCardWidth = 360;
constexpr int maximumCardWidth = 400;

// The rounded panel behind the list: the card fill with a hairline inside its edge.
class NotesListPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Both colours are resolved for the current appearance on every paint, so a theme change shows
    // on the next repaint; the hairline uses the same 18 radius as the fill.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        KitPainter::fill(painter, KitPainter::rounded(rect(), 18), LoftPalette::cardFill().resolve(appearance));
        KitPainter::innerStroke(painter, rect(), 18, LoftPalette::hairline().resolve(appearance));
    }
};

// The search field's card: 220 wide where the bar has the room.
class SearchCard : public OutlinedCard {
public:
    using OutlinedCard::OutlinedCard;
    // Keeps the card's own height and asks for 220 width; buildFilterBar further bounds the width
    // to between 140 and 220.
    QSize sizeHint() const override { return QSize(220, OutlinedCard::sizeHint().height()); }
};

// A selected segment gets inverseText, with primaryText as the Look's optional colour; an
// unselected one gets secondaryText and no optional colour.
NoteTextButton::Look segmentLook(bool selected)
{
    return NoteTextButton::Look{selected ? LoftPalette::inverseText() : LoftPalette::secondaryText(),
                                selected ? std::optional<DynamicColor>(LoftPalette::primaryText()) : std::nullopt, 10, 12, 5};
}

// Common setup of the grid and the list: mouse tracking plus hover on the viewport, at most one
// selected row, no horizontal scrolling, pixel-wise vertical scrolling, and no background fill, so
// the page or panel behind shows through.
QListView* makeNotesView(const QString& objectName, const QString& name, QWidget* parent)
{
    auto* view = new QListView(parent);
    view->setObjectName(objectName);
    view->setAccessibleName(name);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every item is sized like the first one, which holds here because layOutGrid gives all cards
    // one width and rows share listRowHeight.
    view->setUniformItemSizes(true);
    // Long lists are laid out a batch per turn of the event loop.
    view->setLayoutMode(QListView::Batched);
    // With 200 items per batch, 1000 notes are laid out over five turns.
    view->setBatchSize(200);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    return view;
}

} // namespace

// The view model gets a hook that makes sure the default tags exist. The three build steps must
// run before the connections below, because those slots touch the built widgets, and listsChanged
// is called once at the end to fill them.
NotesView::NotesView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notesPage"));
    TagsManager* tags = &m_services.tags;
    m_viewModel = new NotesViewModel(m_services.notes, m_services.defaults, m_services.notifications,
                                     [tags] { tags->ensureDefaultTags(); }, this);
    m_model = new NotesListModel(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(24);
    buildHeader(column);
    buildFilterBar(column);
    buildContent(column);

    connect(m_viewModel, &NotesViewModel::listsChanged, this, &NotesView::listsChanged);
    connect(m_viewModel, &NotesViewModel::filtersChanged, this, &NotesView::filtersChanged);
    // A view mode change only swaps the layout switch's symbol and the stack's page; the model's
    // notes stay as they are.
    connect(m_viewModel, &NotesViewModel::viewModeChanged, this, [this] {
        updateFilterBar();
        updateContent();
    });
    connect(m_viewModel, &NotesViewModel::sheetsChanged, this, &NotesView::syncSheets);
    // A tag change can rename or re-icon what the bar, the empty state, the delegates and an open
    // editor draw, so all of them are refreshed; the delegates read tags when they paint, which is
    // why repainting the viewports is enough.
    connect(&m_services.tags, &TagsManager::tagsChanged, this, [this] {
        updateFilterBar();
        updateContent();
        m_grid->viewport()->update();
        m_list->viewport()->update();
        if (m_editor)
            m_editor->refresh();
    });
    listsChanged();
}

// hideEvent normally removes the observer, but it is still registered if the page is destroyed
// while it is shown.
NotesView::~NotesView()
{
    if (m_observer)
        m_services.notifications.removeObserver(*m_observer);
}

void NotesView::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The selector's title is set later by updateHeader. A click only turns on the view model's
    // flag, and syncSheets then opens the selector dialog.
    m_listSelector = new NoteTextButton(QString(), QString(), AppTheme::font(30, QFont::Bold),
                                        NoteTextButton::Look{LoftPalette::primaryText(), std::nullopt, 8, 0, 0}, this);
    m_listSelector->setObjectName(QStringLiteral("notes.listSelector"));
    m_listSelector->setTrailingSymbol(QStringLiteral("chevron.down"));
    // A long name gives way (with an ellipsis) before the buttons do.
    m_listSelector->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_listSelector->setMinimumWidth(80);
    connect(m_listSelector, &QAbstractButton::clicked, this, [this] { m_viewModel->setShowingListSelector(true); });
    header->addWidget(m_listSelector);
    header->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_edit = new LoftPillButton(tr("Edit"), QStringLiteral("square.and.pencil"), false, false, this);
    m_edit->setObjectName(QStringLiteral("notes.editList"));
    // Like the other header buttons, this one only calls the view model; syncSheets opens the edit
    // dialog once showingEditList and listToEdit are both set.
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_viewModel->editActiveList(); });
    // The visible label is short, so the accessible name and the tooltip spell out the action.
    m_newList = new LoftPillButton(tr(" List"), QStringLiteral("plus.rectangle.on.folder"), false, false, this);
    m_newList->setObjectName(QStringLiteral("notes.newList"));
    m_newList->setAccessibleName(tr("New List"));
    m_newList->setToolTip(tr("Create new note list"));
    connect(m_newList, &QAbstractButton::clicked, this, [this] { m_viewModel->setShowingNewList(true); });
    m_newNote = new LoftPillButton(tr("Note"), QStringLiteral("plus"), true, false, this);
    m_newNote->setObjectName(QStringLiteral("notes.newNote"));
    m_newNote->setToolTip(tr("Add Note"));
    connect(m_newNote, &QAbstractButton::clicked, this, &NotesView::newNote);
    // StrongFocus lets the three buttons take focus by Tab as well as by click.
    for (LoftPillButton* button : {m_edit, m_newList, m_newNote}) {
        button->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(button);
    }
    header->addLayout(buttons);
    column->addLayout(header);
}

// Builds a left group (All/Bookmarked segments and the tags button) and a right group (layout
// switch and search card) with a stretch between them; updateFilterBar later sets their looks and
// titles from the view model.
void NotesView::buildFilterBar(QVBoxLayout* column)
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);

    auto* left = new QHBoxLayout;
    left->setSpacing(8);
    auto* segments = new OutlinedCard(14, 4, this);
    segments->setObjectName(QStringLiteral("notes.bookmarkSwitch"));
    segments->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    segments->contentLayout()->setSpacing(4);
    // m_all starts selected, and updateFilterBar resets both looks after every filter change.
    m_all = new NoteTextButton(tr("All"), QString(), AppTheme::font(13, QFont::DemiBold), segmentLook(true), segments);
    m_all->setObjectName(QStringLiteral("notes.all"));
    m_bookmarked = new NoteTextButton(tr("Bookmarked"), QString(), AppTheme::font(13, QFont::DemiBold), segmentLook(false), segments);
    m_bookmarked->setObjectName(QStringLiteral("notes.bookmarked"));
    segments->contentLayout()->addWidget(m_all);
    segments->contentLayout()->addWidget(m_bookmarked);
    connect(m_all, &QAbstractButton::clicked, this, [this] { m_viewModel->chooseAll(); });
    connect(m_bookmarked, &QAbstractButton::clicked, this, [this] { m_viewModel->chooseBookmarked(); });
    left->addWidget(segments);

    auto* tagsCard = new OutlinedCard(14, 4, this);
    tagsCard->setObjectName(QStringLiteral("notes.tagsCard"));
    tagsCard->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tagsButton = new NoteTextButton(tr("Tags "), QStringLiteral("tag"), AppTheme::font(13, QFont::DemiBold),
                                      NoteTextButton::Look{LoftPalette::primaryText(), std::nullopt, 8, 8, 5}, tagsCard);
    m_tagsButton->setObjectName(QStringLiteral("notes.tags"));
    m_tagsButton->setAccessibleName(tr("Tags"));
    m_tagsButton->setTrailingSymbol(QStringLiteral("chevron.down"));
    m_tagsMenu = new QMenu(m_tagsButton);
    m_tagsMenu->setObjectName(QStringLiteral("notes.tagsMenu"));
    // The menu is rebuilt on each click, so tag names and counts are current, and it pops up at
    // the button's bottom-left corner.
    connect(m_tagsButton, &QAbstractButton::clicked, this, [this] {
        rebuildTagsMenu();
        m_tagsMenu->popup(m_tagsButton->mapToGlobal(QPoint(0, m_tagsButton->height())));
    });
    tagsCard->contentLayout()->addWidget(m_tagsButton);
    left->addWidget(tagsCard);
    bar->addLayout(left);
    bar->addStretch();

    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    auto* layoutCard = new OutlinedCard(14, 4, this);
    layoutCard->setObjectName(QStringLiteral("notes.layoutCard"));
    layoutCard->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layoutSwitch = new NoteSymbolButton(QStringLiteral("list.bullet"), 15, LoftPalette::secondaryText(), QSize(22, 22),
                                          tr("Switch to list view"), layoutCard);
    m_layoutSwitch->setObjectName(QStringLiteral("notes.layoutSwitch"));
    // Flips between card and list modes; the view model's viewModeChanged then updates the bar and
    // the content.
    connect(m_layoutSwitch, &QAbstractButton::clicked, this, [this] {
        m_viewModel->setViewMode(m_viewModel->viewMode() == NotesViewModel::ViewMode::card ? NotesViewModel::ViewMode::list
                                                                                          : NotesViewModel::ViewMode::card);
    });
    layoutCard->contentLayout()->addWidget(m_layoutSwitch);
    right->addWidget(layoutCard);

    auto* searchCard = new SearchCard(14, 4, this);
    searchCard->setObjectName(QStringLiteral("notes.searchCard"));
    // 220 wide, giving way in a narrow window before the switches do.
    searchCard->setMinimumWidth(140);
    searchCard->setMaximumWidth(220);
    searchCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    searchCard->contentLayout()->setContentsMargins(12, 7, 12, 7);
    searchCard->contentLayout()->setSpacing(6);
    searchCard->contentLayout()->addWidget(new NoteSymbol(QStringLiteral("magnifyingglass"), 12, LoftPalette::tertiaryText(), QSize(14, 14), searchCard));
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(QStringLiteral("notes.search"));
    m_search->setAccessibleName(tr("Search notes"));
    m_search->setPlaceholderText(tr("Search notes..."));
    m_search->setFrame(false);
    m_search->setFont(AppTheme::font(13));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setAutoFillBackground(false);
    // The colours are bound to theme colours instead of being set once; Base is transparent so the
    // card's own fill shows behind the text.
    PaletteBinding::bind(m_search, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    PaletteBinding::bind(m_search, QPalette::Text, LoftPalette::primaryText());
    PaletteBinding::bind(m_search, QPalette::PlaceholderText, LoftPalette::tertiaryText());
    searchCard->contentLayout()->addWidget(m_search, 1);
    m_clearSearch = new NoteSymbolButton(QStringLiteral("xmark.circle.fill"), 12, LoftPalette::tertiaryText(), QSize(16, 16),
                                         tr("Clear search"), searchCard);
    m_clearSearch->setObjectName(QStringLiteral("notes.clearSearch"));
    m_clearSearch->hide();
    searchCard->contentLayout()->addWidget(m_clearSearch);
    // Typing goes to the view model, and filtersChanged writes the text back only when it differs,
    // which keeps the two from looping.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_viewModel->setSearchText(text); });
    // Clearing also goes through the view model; filtersChanged then empties the field and hides
    // this button.
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { m_viewModel->setSearchText(QString()); });
    right->addWidget(searchCard);
    bar->addLayout(right);
    column->addLayout(bar);
}

// Stacks three pages (the empty state, the card grid and the list area), and updateContent picks
// which one shows. Both views use m_model, each with its own delegate.
void NotesView::buildContent(QVBoxLayout* column)
{
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("notes.content"));

    // The empty states: a centred column of symbol, title, explanation and button.
    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("notes.empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 60, 0, 60);
    empty->setSpacing(16);
    empty->addStretch();
    m_emptySymbol = new NoteSymbol(QStringLiteral("bolt.horizontal"), 40, LoftPalette::tertiaryText(), QSize(64, 64), m_empty);
    empty->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new KitLabel(QString(), AppTheme::font(16, QFont::DemiBold), LoftPalette::primaryText(), m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("notes.emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyExplanation = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_empty);
    m_emptyExplanation->setObjectName(QStringLiteral("notes.emptyExplanation"));
    m_emptyExplanation->setAlignment(Qt::AlignHCenter);
    m_emptyExplanation->setWordWrap(true);
    m_emptyExplanation->setFixedWidth(300);
    empty->addWidget(m_emptyExplanation, 0, Qt::AlignHCenter);
    m_emptyButton = new LoftPillButton(QString(), QString(), false, false, m_empty);
    m_emptyButton->setObjectName(QStringLiteral("notes.emptyAction"));
    m_emptyButton->setFocusPolicy(Qt::StrongFocus);
    empty->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    empty->addStretch();
    // In the search state the button clears the filters. Otherwise it opens a new note carrying
    // the selected filter's tag, and it does nothing if that filter names no tag.
    connect(m_emptyButton, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel->emptyState(m_services.tags.tags()) == NotesViewModel::EmptyState::search) {
            m_viewModel->clearFilters();
            return;
        }
        if (const auto tag = NotesViewModel::tagNamed(m_services.tags.tags(), m_viewModel->selectedFilter()))
            openEditor(m_viewModel->makeNewNote(QString(), tag->name));
    });
    m_stack->addWidget(m_empty);

    // Delegates call this each time they need tags instead of holding a copy, so changed tags show
    // on the next paint.
    auto tagsOf = [tags = &m_services.tags] { return tags->tags(); };

    // The grid of cards.
    m_grid = makeNotesView(QStringLiteral("notes.grid"), tr("Notes"), m_stack);
    // List mode with left-to-right flow and wrapping lays the cards out in rows, and Adjust
    // re-lays them when the viewport is resized.
    m_grid->setViewMode(QListView::ListMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setSpacing(gridSpacing / 2);
    m_grid->setModel(m_model);
    m_cards = new NotesCardRow(*m_model, tagsOf, m_services.pasteboard, m_services.scheduler, rowCopyConfirmationMs, m_grid);
    m_grid->setItemDelegate(m_cards);
    // The viewport's resizes reach eventFilter, which recomputes the card width.
    m_grid->viewport()->installEventFilter(this);
    m_stack->addWidget(m_grid);

    // The list of rows in its panel, which is as tall as its rows up to the height of the area.
    m_listArea = new QWidget(m_stack);
    m_listArea->setObjectName(QStringLiteral("notes.listArea"));
    // The area's resizes reach eventFilter, which refits the panel.
    m_listArea->installEventFilter(this);
    m_listPanel = new NotesListPanel(m_listArea);
    m_listPanel->setObjectName(QStringLiteral("notes.listPanel"));
    auto* panelLayout = new QVBoxLayout(m_listPanel);
    // The 1-pixel margin keeps the list inside the panel's hairline; placeListPanel adds the
    // matching 2 pixels to the rows' height.
    panelLayout->setContentsMargins(1, 1, 1, 1);
    m_list = makeNotesView(QStringLiteral("notes.list"), tr("Notes"), m_listPanel);
    m_list->setModel(m_model);
    // Drags only reorder rows inside this list. InternalMove ends in the model's moveRows, which
    // reports the move through rowsMovedByUser; setMovable keeps the model's drag flags off in
    // card mode.
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(true);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_rows = new NotesListRow(*m_model, tagsOf, m_services.pasteboard, m_services.scheduler, rowCopyConfirmationMs, m_list);
    m_list->setItemDelegate(m_rows);
    panelLayout->addWidget(m_list);
    m_stack->addWidget(m_listArea);
    column->addWidget(m_stack, 1);

    // Both delegates report rows of the shared model, so one set of handlers serves the grid and
    // the list.
    for (NoteRowDelegate* delegate : std::initializer_list<NoteRowDelegate*>{m_cards, m_rows}) {
        connect(delegate, &NoteRowDelegate::editRequested, this, [this](int row) { openEditor(m_model->note(row)); });
        // askToDelete goes through the view model; the dialog itself is opened by syncSheets from
        // showingDeleteConfirmation and noteToDelete.
        connect(delegate, &NoteRowDelegate::deleteRequested, this, [this](int row) { m_viewModel->askToDelete(m_model->note(row)); });
        connect(delegate, &NoteRowDelegate::bookmarkRequested, this, [this](int row) { m_viewModel->toggleBookmark(m_model->note(row)); });
        // Both viewports are repainted, including the hidden one, so the other layout is current
        // when the mode switches.
        connect(delegate, &NoteRowDelegate::repaintRequested, this, [this] {
            m_grid->viewport()->update();
            m_list->viewport()->update();
        });
    }
    for (QListView* view : {m_grid, m_list}) {
        connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            // A double click's first click has opened this note already.
            const NoteItem& note = m_model->note(index.row());
            // The note opens unless the editor already shows one with the same id.
            if (!m_editor || !m_selectedNote || m_selectedNote->id != note.id)
                openEditor(note);
        });
    }
    connect(m_model, &NotesListModel::rowsMovedByUser, this, [this](const QList<int>& offsets, int destination) {
        // The move is counted in the notes shown before it, which the view model still holds.
        m_viewModel->moveNotes(m_viewModel->filteredNotes(), offsets, destination);
    });
}

void NotesView::listsChanged()
{
    updateHeader();
    showNotes();
}

void NotesView::filtersChanged()
{
    // setText would emit textChanged and send the same text back to the view model, so the field
    // is written only when it differs.
    if (m_search->text() != m_viewModel->searchText())
        m_search->setText(m_viewModel->searchText());
    m_clearSearch->setVisible(!m_viewModel->searchText().isEmpty());
    updateFilterBar();
    showNotes();
}

// The reset replaces every row at once, which also drops the views' selection; only then is the
// page chosen to show.
void NotesView::showNotes()
{
    m_model->setNotes(m_viewModel->filteredNotes());
    updateContent();
}

void NotesView::updateHeader()
{
    // Without an active list the selector reads "Select List" and both Edit and Note are hidden;
    // Edit is also disabled while there are no lists at all.
    const auto& active = m_viewModel->activeList();
    m_listSelector->setTitle(active ? active->name : tr("Select List"));
    m_listSelector->setAccessibleName(active ? tr("Note list %1").arg(active->name) : tr("Select List"));
    m_edit->setVisible(active.has_value());
    m_edit->setEnabled(!m_viewModel->lists().isEmpty());
    m_newNote->setVisible(active.has_value());
}

void NotesView::updateFilterBar()
{
    const QString& filter = m_viewModel->selectedFilter();
    const bool bookmarked = m_viewModel->showBookmarked();
    // All is highlighted only for the "all" filter with bookmarks off. A tag filter with bookmarks
    // off highlights neither segment and shows the tag's icon and name on the tags button instead.
    m_all->setLook(segmentLook(filter == QStringLiteral("all") && !bookmarked));
    m_bookmarked->setLook(segmentLook(bookmarked));
    if (const auto tag = NotesViewModel::tagNamed(m_services.tags.tags(), filter)) {
        m_tagsButton->setSymbol(tag->icon);
        m_tagsButton->setTitle(tag->name);
    } else {
        m_tagsButton->setSymbol(QStringLiteral("tag"));
        m_tagsButton->setTitle(tr("Tags "));
    }
    const bool cards = m_viewModel->viewMode() == NotesViewModel::ViewMode::card;
    // The switch shows the layout it would switch to: list.bullet while cards are shown.
    m_layoutSwitch->setSymbol(cards ? QStringLiteral("list.bullet") : QStringLiteral("square.grid.2x2"), LoftPalette::secondaryText());
    m_layoutSwitch->setToolTip(cards ? tr("Switch to list view") : tr("Switch to card view"));
    m_layoutSwitch->setAccessibleName(m_layoutSwitch->toolTip());
}

void NotesView::rebuildTagsMenu()
{
    // Clearing removes the old actions along with their connections. Each new action captures the
    // tag name by value, so its handler does not depend on the Tag in the loop.
    m_tagsMenu->clear();
    for (const Tag& tag : m_services.tags.tags()) {
        // The tab separates name and count, for example "Work\t(3)" for a tag Work counted at 3 by
        // notesCount.
        QAction* action = m_tagsMenu->addAction(Icons::symbol(tag.icon),
                                                tag.name + QLatin1Char('\t') + QStringLiteral("(%1)").arg(m_viewModel->notesCount(tag.name)));
        const QString name = tag.name;
        connect(action, &QAction::triggered, this, [this, name] { m_viewModel->setSelectedFilter(name); });
    }
    m_tagsMenu->addSeparator();
    QAction* manage = m_tagsMenu->addAction(Icons::symbol(QStringLiteral("tag")), tr("Manage"));
    connect(manage, &QAction::triggered, this, [this] { m_viewModel->setShowingTagManager(true); });
}

void NotesView::updateContent()
{
    using Empty = NotesViewModel::EmptyState;
    const Empty state = m_viewModel->emptyState(m_services.tags.tags());
    // Movability is set before any return below, so it follows the view mode even while an empty
    // state is shown.
    m_model->setMovable(m_viewModel->viewMode() == NotesViewModel::ViewMode::list);
    if (state == Empty::none) {
        if (m_viewModel->viewMode() == NotesViewModel::ViewMode::list) {
            m_stack->setCurrentWidget(m_listArea);
            placeListPanel();
        } else {
            m_stack->setCurrentWidget(m_grid);
            layOutGrid();
        }
        return;
    }
    m_stack->setCurrentWidget(m_empty);
    // The blank state shows an empty page with all four parts hidden, and only the search and
    // category states have a button.
    const bool blank = state == Empty::blank;
    m_emptySymbol->setVisible(!blank);
    m_emptyTitle->setVisible(!blank);
    m_emptyExplanation->setVisible(!blank);
    m_emptyButton->setVisible(state == Empty::search || state == Empty::category);
    switch (state) {
    case Empty::search:
        m_emptySymbol->setSymbol(QStringLiteral("magnifyingglass"));
        m_emptyTitle->setText(tr("No matching notes found"));
        m_emptyExplanation->setText(tr("Try adjusting your search query or category filter."));
        m_emptyButton->setLabel(tr("Clear Filters"), QStringLiteral("arrow.clockwise"));
        m_emptyButton->setProminent(false);
        break;
    case Empty::category: {
        const Tag tag = *NotesViewModel::tagNamed(m_services.tags.tags(), m_viewModel->selectedFilter());
        m_emptySymbol->setSymbol(tag.icon);
        m_emptyTitle->setText(tr("No %1 notes found").arg(tag.name.toLower()));
        m_emptyExplanation->setText(tr("Create a new note with this category or select a different category."));
        m_emptyButton->setLabel(tr("Create %1 Note").arg(tag.name), QStringLiteral("plus.circle"));
        m_emptyButton->setProminent(true);
        break;
    }
    case Empty::noNotes:
        m_emptySymbol->setSymbol(QStringLiteral("bolt.horizontal"));
        m_emptyTitle->setText(tr("No notes added yet"));
        m_emptyExplanation->setText(tr("Click '+ Note' to create a new note"));
        break;
    case Empty::blank:
    case Empty::none:
        break;
    }
    // Fixes the wrapped explanation's height to what its text needs at the 300 width, so the
    // centred column lays the whole text out.
    m_emptyExplanation->setFixedHeight(m_emptyExplanation->heightForWidth(m_emptyExplanation->width()));
}

void NotesView::placeListPanel()
{
    // The panel is as tall as its rows plus the 2 pixels of margin, but no taller than the area
    // less 16. With a row height of 50 in a 400-high area, 3 rows give 152 and 20 rows give 384.
    const int available = qMax(0, m_listArea->height() - 16);
    const int height = qMin(listRowHeight * m_model->rowCount() + 2, available);
    m_listPanel->setGeometry(0, 0, m_listArea->width(), height);
}

void NotesView::layOutGrid()
{
    // A 1000-wide viewport gives 1000 / 372 = 2 columns and 1000 / 2 - 12 = 488, capped to 400; a
    // 300-wide one gives 1 column of 288. The grid is laid out again only when the width changes.
    const int width = m_grid->viewport()->width();
    // Every card takes its width and the spacing around it.
    const int columns = qMax(1, width / (minimumCardWidth + gridSpacing));
    const int cardWidth = qBound(120, width / columns - gridSpacing, maximumCardWidth);
    if (cardWidth != m_cards->cardWidth()) {
        m_cards->setCardWidth(cardWidth);
        m_grid->doItemsLayout();
    }
}

// Only resizes are acted on: the list area's resize refits the panel and the grid viewport's
// resize refits the cards. Every event is still passed on.
bool NotesView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_listArea)
            placeListPanel();
        else if (watched == m_grid->viewport())
            layOutGrid();
    }
    return QWidget::eventFilter(watched, event);
}

// Each showing reloads the lists and makes sure the default tags and the one-time tag migration
// are in place. It then subscribes to createNoteWithText notifications, and the check keeps the
// subscription to a single observer.
void NotesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_viewModel->reloadLists();
    m_services.tags.ensureDefaultTags();
    m_services.tags.migrateToTagsOnce();
    if (!m_observer) {
        m_observer = m_services.notifications.addObserver(QLatin1String(NotificationNames::createNoteWithText), this,
                                                          [this](const Notification& notification) { dictatedNote(notification); });
    }
}

// Hiding unsubscribes, so dictated notes open the editor only while the page is visible.
void NotesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_observer) {
        m_services.notifications.removeObserver(*m_observer);
        m_observer.reset();
    }
}

void NotesView::dictatedNote(const Notification& notification)
{
    const QVariant text = notification.userInfo.value(QLatin1String(NotificationUserInfoKeys::noteText));
    // Notifications without non-empty string text are ignored.
    if (text.typeId() != QMetaType::QString || text.toString().isEmpty())
        return;
    const QVariant noteId = notification.userInfo.value(QLatin1String(NotificationUserInfoKeys::noteId));
    // The rest runs after the notification has been delivered.
    QTimer::singleShot(0, this, [this, text = text.toString(), noteId] {
        std::optional<NoteItem> stored;
        if (noteId.typeId() == QMetaType::QString) {
            if (const auto id = UuidText::parse(noteId.toString()))
                stored = m_services.notes.getNote(*id);
        }
        // A string id that parses and finds a stored note opens that note; in any other case a new
        // note is made from the dictated text. The data is refreshed before the editor opens.
        const NoteItem note = stored ? *stored : m_viewModel->makeNewNote(text);
        m_viewModel->refreshData();
        openEditor(note);
    });
}

void NotesView::newNote()
{
    openEditor(m_viewModel->makeNewNote());
}

void NotesView::openEditor(const NoteItem& note)
{
    // One editor at a time: the open one is rejected and destroyed after the current event instead
    // of at once.
    if (m_editor) {
        // Another note takes the sheet's place; the open one's edits are dropped.
        m_editor->done(QDialog::Rejected);
        m_editor->deleteLater();
    }
    // m_selectedNote lets activation and delete confirmation tell which note the editor shows.
    m_selectedNote = note;
    // A note the view model has not stored opens as a new one.
    const bool isNew = !m_viewModel->isStored(note.id);
    NoteEditorSheetView::Services services{[tags = &m_services.tags] { return tags->tags(); },
                                           m_services.pasteboard,
                                           m_services.scheduler,
                                           m_services.defaults,
                                           m_services.notifications,
                                           m_services.rewrite};
    NoteEditorSheetView::Callbacks callbacks;
    callbacks.onSave = [this](const NoteItem& edited) {
        // A failed save returns false and leaves the editor open; any other result closes it.
        if (m_viewModel->saveNote(edited) == NotesViewModel::SaveResult::failed)
            return false;
        closeEditor();
        return true;
    };
    callbacks.onCancel = [this](const NoteItem&) { closeEditor(); };
    // The captured note is the one the editor was opened with, not the edited copy.
    callbacks.onDelete = [this, note] {
        m_viewModel->deleteNote(note);
        closeEditor();
    };
    // The tag manager opens over the editor, and fromEditor keeps it from touching the view
    // model's tag-manager flag.
    callbacks.onShowTagManager = [this] {
        if (m_editor)
            openTagManager(m_editor, true);
    };
    callbacks.notesCount = [this](const QString& name) { return m_viewModel->notesCount(name); };
    m_editor = new NoteEditorSheetView(note, isNew, std::move(services), std::move(callbacks), this);
    m_editor->open();
}

void NotesView::closeEditor()
{
    // The selection is cleared even when no editor is open. m_editor is emptied at once, while the
    // dialog itself is destroyed after the current event.
    m_selectedNote.reset();
    if (!m_editor)
        return;
    m_editor->done(QDialog::Accepted);
    m_editor->deleteLater();
    m_editor.clear();
}

// At most one tag manager is open at a time. If one is already open or there is no factory, the
// request is dropped, and a request that came from the view model's flag turns that flag off
// again. When a tag manager finishes, the tags are reloaded with a fresh cache.
void NotesView::openTagManager(QWidget* over, bool fromEditor)
{
    if (m_tagManager || !m_services.makeTagManager) {
        if (!fromEditor)
            m_viewModel->setShowingTagManager(false);
        return;
    }
    m_tagManager = m_services.makeTagManager(over);
    // A null result from the factory opens nothing.
    if (!m_tagManager)
        return;
    m_tagManager->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_tagManager, &QDialog::finished, this, [this, fromEditor] {
        m_services.tags.invalidateCache();
        m_services.tags.loadTags();
        if (!fromEditor)
            m_viewModel->setShowingTagManager(false);
    });
    m_tagManager->open();
}

// Brings each dialog in line with its showing flag: a flag that is on with no dialog opens one,
// and a flag that is off with a dialog closes it. Delete and new-list dialogs are closed from
// here, while the selector and edit dialogs delete themselves on close and turn their flag off
// through finished.
void NotesView::syncSheets()
{
    NotesViewModel& model = *m_viewModel;

    if (model.showingDeleteConfirmation() && model.noteToDelete() && !m_deleteDialog) {
        const NoteItem note = *model.noteToDelete();
        m_deleteDialog = new NoteDeleteConfirmationView(note, this);
        // Confirming deletes the captured note, turns the flag off so that a later sync closes
        // this dialog, and closes the editor if it shows the same note.
        connect(m_deleteDialog, &NoteDeleteConfirmationView::confirmed, this, [this, note] {
            m_viewModel->deleteNote(note);
            m_viewModel->setShowingDeleteConfirmation(false);
            if (m_selectedNote && m_selectedNote->id == note.id)
                closeEditor();
        });
        connect(m_deleteDialog, &NoteDeleteConfirmationView::cancelled, this, [this] { m_viewModel->setShowingDeleteConfirmation(false); });
        m_deleteDialog->open();
    } else if (!model.showingDeleteConfirmation() && m_deleteDialog) {
        // The dialog is closed with Accepted whether it was confirmed or cancelled; nothing
        // listens to its finished signal.
        m_deleteDialog->done(QDialog::Accepted);
        m_deleteDialog->deleteLater();
        m_deleteDialog.clear();
    }

    if (model.showingNewList() && !m_newListDialog) {
        m_newListDialog = new NotesNewListView(this);
        // Creating and cancelling both only turn the flag off; the dialog is closed by the branch
        // below on the next sync.
        connect(m_newListDialog, &NotesNewListView::createRequested, this, [this](const QString& name) {
            m_viewModel->createList(name);
            m_viewModel->setShowingNewList(false);
        });
        connect(m_newListDialog, &NotesNewListView::cancelRequested, this, [this] { m_viewModel->setShowingNewList(false); });
        m_newListDialog->open();
    } else if (!model.showingNewList() && m_newListDialog) {
        m_newListDialog->done(QDialog::Accepted);
        m_newListDialog->deleteLater();
        m_newListDialog.clear();
    }

    if (model.showingListSelector() && !m_selectorDialog) {
        m_selectorDialog = new NotesListSelectorDialog(model.lists(), model.activeList(), this);
        m_selectorDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_selectorDialog, &NotesListSelectorDialog::listSelected, this, [this](const NotesList& list) { m_viewModel->selectList(list); });
        connect(m_selectorDialog, &NotesListSelectorDialog::createRequested, this, [this] { m_viewModel->setShowingNewList(true); });
        // finished turns the flag off whatever ended the dialog, including choosing create, which
        // has just turned the new-list flag on.
        connect(m_selectorDialog, &QDialog::finished, this, [this] { m_viewModel->setShowingListSelector(false); });
        m_selectorDialog->open();
    } else if (!model.showingListSelector() && m_selectorDialog) {
        // close() also deletes the dialog, because WA_DeleteOnClose is set.
        m_selectorDialog->close();
    }

    if (model.showingEditList() && model.listToEdit() && !m_editListDialog) {
        const NotesList list = *model.listToEdit();
        // The list count is taken when the dialog opens, and the dialog decides from it whether to
        // offer deletion.
        m_editListDialog = new NotesEditListView(list, static_cast<int>(model.lists().size()), this);
        m_editListDialog->setAttribute(Qt::WA_DeleteOnClose);
        // Rename and delete act on the list as it was when the dialog opened.
        connect(m_editListDialog, &NotesEditListView::saveRequested, this, [this, list](const QString& name) { m_viewModel->renameList(list, name); });
        connect(m_editListDialog, &NotesEditListView::deleteRequested, this, [this, list] { m_viewModel->deleteList(list); });
        connect(m_editListDialog, &QDialog::finished, this, [this] { m_viewModel->setShowingEditList(false); });
        m_editListDialog->open();
    } else if (!model.showingEditList() && m_editListDialog) {
        m_editListDialog->close();
    }

    // The tag manager is opened from the flag, and openTagManager turns the flag off again when it
    // cannot open one.
    if (model.showingTagManager() && !m_tagManager)
        openTagManager(this, false);
}

#include "moc_NotesView.cpp"
