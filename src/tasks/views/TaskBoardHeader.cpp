/*
 * Builds the task board's header bar and its filter row as painted Qt controls around one shared
 * TasksViewModel. Each widget holds a reference to that model and turns clicks into model calls:
 * show a dialog, select a tab or tag, toggle bookmarks, copy, search. Each widget re-reads the
 * model in a private refresh() that runs once in its constructor and again on the model's lists,
 * tasks, filters, pulses or tags change signals. The tag menu is filled from the model each time
 * it opens, so its entries and counts match the model at that moment.
 */
#include "tasks/views/TaskBoardHeader.h"

#include "library/TagsManager.h"
#include "platform/UuidText.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace {

// One font is used both to measure (sizeHint, minimumSizeHint) and to paint, so the hinted width
// matches the drawn text.
QFont selectorFont()
{
    return AppTheme::font(22, QFont::Bold);
}

// Falls back to "Select List" when the model has no active list, so the button never shows an
// empty label.
QString selectorText(const TasksViewModel& board)
{
    return board.activeTaskList() ? board.activeTaskList()->name : QStringLiteral("Select List");
}

} // namespace

// TaskListSelector --------------------------------------------------------------------------------

TaskListSelector::TaskListSelector(TasksViewModel& board, QWidget* parent)
    : QAbstractButton(parent)
    , m_board(board)
{
    setObjectName(QStringLiteral("taskBoard.listSelector"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The click only sets the model's flag for the list picker dialog; this widget opens nothing
    // itself.
    connect(this, &QAbstractButton::clicked, this, [this] { m_board.setShowTaskListSelectorDialog(true); });
    // Any listsChanged re-reads the name; the direct refresh() call below gives the button its
    // text before the first paint.
    connect(&board, &TasksViewModel::listsChanged, this, &TaskListSelector::refresh);
    refresh();
}

void TaskListSelector::refresh()
{
    // The label, accessible name and tooltip all come from the same string, so the tooltip still
    // shows the full name when paint elides it.
    setText(selectorText(m_board));
    setAccessibleName(QStringLiteral("Task list: ") + text());
    setToolTip(text());
    // sizeHint depends on the text width, so without updateGeometry() the layout would keep the
    // width of the old name.
    updateGeometry();
    update();
}

QSize TaskListSelector::sizeHint() const
{
    const QFontMetrics metrics(selectorFont());
    // Width is the text, a 4 px gap, the 14 px chevron and 4 px of trailing room; height is the
    // font height plus 4. A 100 px name gives a hint 122 px wide.
    return QSize(metrics.horizontalAdvance(text()) + 4 + 14 + 4, metrics.height() + 4);
}

QSize TaskListSelector::minimumSizeHint() const
{
    const QFontMetrics metrics(selectorFont());
    // Lets the layout squeeze a long name down to the width of a short sample with ellipsis plus
    // the 22 px chevron area, but never above the preferred width, so a short name's minimum is
    // its own full width.
    return QSize(std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("Wwwwww…")) + 22), metrics.height() + 4);
}

void TaskListSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    painter.setFont(selectorFont());
    painter.setPen(NamedColor::textPrimary().resolve(appearance));
    const QFontMetrics metrics(selectorFont());
    // The same 22 px as in sizeHint is kept for the chevron, so the name is elided from the right
    // only when the button is narrower than its preferred width.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - 22);
    const int textWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QRect(0, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The chevron is placed 4 px after the drawn, possibly elided, text rather than at the right
    // edge, so it stays beside the name when stretch factor 1 widens the button; it is centred
    // vertically for any height.
    painter.drawPixmap(QRect(textWidth + 4, (height() - 14) / 2, 14, 14),
                       Icons::tinted(QStringLiteral("chevron.down"), 14, NamedColor::accent().resolve(appearance), devicePixelRatioF()));
    // The ring is inset 1 px so it stays inside the button's own rect.
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 6), appearance);
}

// TaskBoardHeader ---------------------------------------------------------------------------------

TaskBoardHeader::TaskBoardHeader(TasksViewModel& board, std::function<void(const TaskItem&)> openEditor, QWidget* parent)
    : QWidget(parent)
    , m_board(board)
    , m_selector(new TaskListSelector(board, this))
    , m_edit(new BoardOutlinedButton(QStringLiteral("square.and.pencil"), QStringLiteral("Edit"), this))
    , m_newList(new BoardOutlinedButton(QStringLiteral("plus.rectangle.on.folder"), QStringLiteral(" List"), this))
    , m_spec(new BoardOutlinedButton(QStringLiteral("sparkles"), QStringLiteral("Spec"), this))
    , m_addTask(new BoardOutlinedButton(QStringLiteral("plus"), QStringLiteral("Task"), this))
{
    setObjectName(QStringLiteral("taskBoard.header"));
    m_edit->setObjectName(QStringLiteral("taskBoard.editList"));
    m_edit->setAccessibleName(QStringLiteral("Edit list"));
    m_newList->setObjectName(QStringLiteral("taskBoard.newList"));
    m_newList->setAccessibleName(QStringLiteral("New list"));
    m_newList->setToolTip(QStringLiteral("Create new task list"));
    m_spec->setObjectName(QStringLiteral("taskBoard.spec"));
    m_spec->setAccessibleName(QStringLiteral("Project Plan"));
    m_spec->setToolTip(QStringLiteral("View and edit the AI project plan"));
    m_addTask->setObjectName(QStringLiteral("taskBoard.addTask"));
    m_addTask->setAccessibleName(QStringLiteral("Add Task"));
    m_addTask->setToolTip(QStringLiteral("Add Task"));

    // A decorative symbol, not a control, left of the list button.
    auto* symbol = new BoardSymbol(QStringLiteral("checklist"), NamedColor::accent(), 22, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(13, 13, 13, 13);
    layout->setSpacing(8);
    layout->addWidget(symbol);
    // Stretch factor 1 lets the selector take spare width ahead of the four buttons, which stay
    // packed at the right.
    layout->addWidget(m_selector, 1);
    layout->addStretch();
    for (QWidget* button : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_newList), static_cast<QWidget*>(m_spec),
                            static_cast<QWidget*>(m_addTask)})
        layout->addWidget(button);

    // Edit only forwards a request to the model; refresh() hides it without an active list and
    // disables it while canEditList() is false.
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_board.requestEditActiveList(); });
    connect(m_newList, &QAbstractButton::clicked, this, [this] { m_board.setShowNewTaskListDialog(true); });
    connect(m_spec, &QAbstractButton::clicked, this, [this] { m_board.setShowAISpecificationsDialog(true); });
    // openEditor is moved into the lambda, so the header keeps its own copy of the callback and
    // calls it once per click.
    connect(m_addTask, &QAbstractButton::clicked, this, [this, openEditor = std::move(openEditor)] {
        const QDateTime now = QDateTime::currentDateTime();
        // The draft gets a freshly made id, two empty strings, to-do status, both time fields set
        // to the same moment, and the active list's id, or another freshly made id when no list is
        // active. It is only handed to the editor; nothing is added to the model here.
        const TaskItem task{UuidText::make(), QString(), QString(), TaskStatus::todo, false, now, now,
                            m_board.activeTaskList() ? m_board.activeTaskList()->id : UuidText::make(), 0, false};
        openEditor(task);
    });
    // refresh() reads the active list, canEditList() and hasSpecification(), so it is re-run on
    // both list and task changes.
    connect(&board, &TasksViewModel::listsChanged, this, &TaskBoardHeader::refresh);
    connect(&board, &TasksViewModel::tasksChanged, this, &TaskBoardHeader::refresh);
    refresh();
}

void TaskBoardHeader::refresh()
{
    // Without an active list Edit and Spec are hidden; with one they are shown, each enabled only
    // when its own model check passes.
    const bool active = m_board.activeTaskList().has_value();
    m_edit->setVisible(active);
    m_edit->setEnabled(m_board.canEditList());
    m_spec->setVisible(active);
    m_spec->setEnabled(m_board.hasSpecification());
}

void TaskBoardHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole header is one rounded (radius 8) row surface; the child controls paint over it.
    KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 8), AppTheme::rowSurface(false, KitPainter::appearance(this)));
}

// TagFilterButton ---------------------------------------------------------------------------------

TagFilterButton::TagFilterButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("taskBoard.tagFilter"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Starts as the placeholder: the tag symbol, "Tags", not selected.
    setTag(QStringLiteral("tag"), QStringLiteral("Tags"), false);
}

// Called by TaskBoardFilters::refresh() with either the matching tag or the placeholder; selected
// only changes the background opacity in paintEvent.
void TagFilterButton::setTag(const QString& symbol, const QString& name, bool selected)
{
    m_symbol = symbol;
    m_selected = selected;
    setText(name);
    setAccessibleName(QStringLiteral("Tag filter: ") + name);
    // sizeHint depends on the name's width, so the layout must be told the hint changed.
    updateGeometry();
    update();
}

QSize TagFilterButton::sizeHint() const
{
    const QFontMetrics metrics(AppTheme::bodyFont());
    // Left pad 8, icon 14, gap 6, text capped at 120, gap 6, chevron 10, right pad 8. A 200 px
    // name gives 8+14+6+120+6+10+8 = 172 px wide; height is the font height plus 12.
    return QSize(8 + 14 + 6 + std::min(metrics.horizontalAdvance(text()), 120) + 6 + 10 + 8, metrics.height() + 12);
}

void TagFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QColor primary = NamedColor::textPrimary().resolve(appearance);
    // White at alpha 51 (about 20%) behind a selected tag, alpha 3 otherwise, so the unselected
    // box is barely visible.
    KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 4), QColor(255, 255, 255, m_selected ? 51 : 3));
    const int centre = height() / 2;
    painter.drawPixmap(QRect(8, centre - 7, 14, 14), Icons::tinted(m_symbol, 14, primary, devicePixelRatioF()));
    painter.setFont(AppTheme::bodyFont());
    painter.setPen(primary);
    // The text starts at 28 px, after the icon and gap, and leaves 24 px at the right for gap,
    // chevron and pad. At the capped width of 172 px that is 172-28-24 = 120, the same cap as in
    // sizeHint, so longer names are elided there.
    const QRect textRect(8 + 14 + 6, 0, width() - (8 + 14 + 6) - 24, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(AppTheme::bodyFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
    // The chevron sits 8 px from the right edge, centred vertically.
    painter.drawPixmap(QRect(width() - 8 - 10, centre - 5, 10, 10), Icons::tinted(QStringLiteral("chevron.down"), 10, primary, devicePixelRatioF()));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()), 4), appearance);
}

// TaskBoardFilters --------------------------------------------------------------------------------

TaskBoardFilters::TaskBoardFilters(TasksViewModel& board, QWidget* parent)
    : QWidget(parent)
    , m_board(board)
    , m_tabs(new StatusTabs(this))
    , m_tagButton(new TagFilterButton(this))
    , m_menu(new QMenu(this))
    , m_bookmark(new BoardSymbolButton(QStringLiteral("bookmark"), NamedColor::textPrimary(), 16, QStringLiteral("Bookmark filter"), this))
    , m_copyAll(new BoardSymbolButton(QStringLiteral("doc.on.doc"), NamedColor::accent(), 16, QStringLiteral("Copy all displayed tasks"), this))
    , m_search(new BoardSearchBox(QStringLiteral("Search tasks..."), this))
{
    setObjectName(QStringLiteral("taskBoard.filters"));
    m_menu->setObjectName(QStringLiteral("taskBoard.tagMenu"));
    m_bookmark->setObjectName(QStringLiteral("taskBoard.bookmarkFilter"));
    m_copyAll->setObjectName(QStringLiteral("taskBoard.copyAll"));
    // Fixed 28 by 28 keeps both buttons the same size whichever symbol refresh() sets.
    m_bookmark->setFixedSize(28, 28);
    m_copyAll->setFixedSize(28, 28);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Spacing is 0 because each gap is set explicitly: 10 after the tabs, 12 around Copy all; the
    // stretch pushes bookmark, Copy all and search to the right.
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addSpacing(10);
    layout->addWidget(m_tagButton);
    layout->addStretch(1);
    layout->addWidget(m_bookmark);
    layout->addSpacing(12);
    layout->addWidget(m_copyAll);
    layout->addSpacing(12);
    layout->addWidget(m_search);

    // The tab index goes straight to the model; refresh() sets the highlight from the model's
    // selectedStatusTab().
    connect(m_tabs, &StatusTabs::tabClicked, this, [this](int index) { m_board.selectStatusTab(index); });
    connect(m_tagButton, &QAbstractButton::clicked, this, [this] {
        // The menu is rebuilt just before it shows, so its checkmarks and counts come from the
        // model as it is now; it opens at the button's bottom-left corner in global coordinates.
        rebuildTagMenu();
        m_menu->popup(m_tagButton->mapToGlobal(QPoint(0, m_tagButton->height())));
    });
    // Flips the model's bookmark filter; the filled or outlined symbol follows in refresh().
    connect(m_bookmark, &QAbstractButton::clicked, this, [this] { m_board.setShowBookmarked(!m_board.showBookmarked()); });
    connect(m_copyAll, &QAbstractButton::clicked, this, [this] { m_board.copyAllDisplayed(); });
    connect(m_search, &BoardSearchBox::textEdited, this, [this](const QString& text) { m_board.setSearchText(text); });
    connect(&board, &TasksViewModel::filtersChanged, this, &TaskBoardFilters::refresh);
    // Any of these three signals re-runs the whole refresh(), including the Copy all symbol and
    // tooltip taken from showCopyAllSuccess().
    connect(&board, &TasksViewModel::pulsesChanged, this, &TaskBoardFilters::refresh);
    connect(&board, &TasksViewModel::tagsChanged, this, &TaskBoardFilters::refresh);
    refresh();
}

void TaskBoardFilters::refresh()
{
    m_tabs->setSelected(m_board.selectedStatusTab());
    const bool bookmarked = m_board.showBookmarked();
    m_bookmark->setSymbol(bookmarked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"),
                          bookmarked ? NamedColor::accent() : NamedColor::textPrimary());
    m_bookmark->setToolTip(bookmarked ? QStringLiteral("Show all tasks") : QStringLiteral("Show bookmarked tasks"));
    const bool copied = m_board.showCopyAllSuccess();
    m_copyAll->setSymbol(copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"), NamedColor::accent());
    m_copyAll->setToolTip(copied ? QStringLiteral("Copied!") : QStringLiteral("Copy all displayed tasks"));
    // Writes the model's search text back into the box so the two agree after the model changes
    // it.
    m_search->setText(m_board.searchText());

    // A tag that was renamed or deleted while selected keeps filtering; the label falls back.
    const QList<Tag> tags = m_board.tagsManager().tags();
    // Matches the selected tag by name; a name with no tag, such as the All value, falls to the
    // placeholder shown unselected.
    const auto selected = std::find_if(tags.cbegin(), tags.cend(), [this](const Tag& tag) { return tag.name == m_board.selectedTag(); });
    if (selected != tags.cend())
        m_tagButton->setTag(selected->icon, selected->name, true);
    else
        m_tagButton->setTag(QStringLiteral("tag"), QStringLiteral("Tags"), false);
}

void TaskBoardFilters::rebuildTagMenu()
{
    // clear() deletes the previous actions and with them their connections, so entries do not pile
    // up from one opening to the next.
    m_menu->clear();
    const QString selected = m_board.selectedTag();
    // selected is captured by reference; this is valid because addEntry is only called inside this
    // function.
    auto addEntry = [this, &selected](const QString& symbol, const QString& label, const QString& value, int count) {
        // The count stands at the right end of the entry, as a shortcut would.
        QAction* action = m_menu->addAction(Icons::symbol(symbol), label + QLatin1Char('\t') + QStringLiteral("(%1)").arg(count));
        action->setCheckable(true);
        action->setChecked(selected == value);
        // value is captured by copy because this lambda outlives rebuildTagMenu().
        connect(action, &QAction::triggered, this, [this, value] { m_board.setSelectedTag(value); });
    };
    // "All" carries TasksViewModel::allTags with the total count; each tag entry carries its name,
    // the same key refresh() matches on.
    addEntry(QStringLiteral("square.grid.2x2"), QStringLiteral("All"), QString::fromLatin1(TasksViewModel::allTags), m_board.totalTaskCount());
    for (const Tag& tag : m_board.tagsManager().tags())
        addEntry(tag.icon, tag.name, tag.name, m_board.taskCount(tag.name));
    m_menu->addSeparator();
    QAction* manage = m_menu->addAction(Icons::symbol(QStringLiteral("tag")), QStringLiteral("Manage"));
    // Manage only sets the model's flag for the tag manager.
    connect(manage, &QAction::triggered, this, [this] { m_board.setShowingTagManager(true); });
}

#include "moc_TaskBoardHeader.cpp"
