/*
 * Builds the modal sheets for notes lists: creating a list, renaming or deleting one, choosing the
 * active list, and confirming a note's deletion. NotesDialog gives each sheet a fixed-size window
 * with a backdrop, a header and a column. The header holds an optional symbol, the title and an
 * optional close button. Subclasses then append a name field and a button row, and appear in the
 * order they call these. Each dialog reports through its signals. The edit and selector dialogs
 * accept themselves after emitting, while the new-list dialog and the delete confirmation replace
 * reject with a signal and leave closing to the listener. Typed names are trimmed, and a blank
 * name keeps the confirming button disabled.
 */
#include "notes/views/NotesListDialogs.h"

#include "notes/views/NotesWidgets.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/kit/StylableTextField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// What the name check leaves of a typed name; empty when it is blank.
QString checkedName(const QString& typed)
{
    // "  Work " gives "Work"; a name of spaces gives empty and so disables the button.
    return typed.trimmed();
}

} // namespace

NotesDialog::NotesDialog(const QString& objectName, const QString& title, const QString& symbol, bool closeButton, QSize size,
                         int spacing, QMargins padding, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Blocks input only to the window it covers, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(size);
    // A sheet is a window of its own: it takes the appearance of the window it covers.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    // No margins, so the backdrop fills the whole dialog.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new LoftWindowBackdrop(true, this);
    outer->addWidget(backdrop);
    // The column is laid out on the backdrop, so everything added to it sits on the backdrop.
    m_column = new QVBoxLayout(backdrop);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    // The selector's header sits 8 from the top; every other dialog's sits 10.
    header->setContentsMargins(16, objectName == QStringLiteral("notesListSelector") ? 8 : 10, 16, 0);
    header->setSpacing(8);
    // An empty symbol leaves the header with only the title, as the delete confirmation does.
    if (!symbol.isEmpty()) {
        auto* tile = new NoteSymbol(symbol, 22, LoftPalette::primaryText(), QSize(26, 26), backdrop);
        tile->setObjectName(objectName + QStringLiteral(".symbol"));
        header->addWidget(tile);
    }
    m_title = new KitLabel(title, AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), backdrop);
    m_title->setObjectName(objectName + QStringLiteral(".title"));
    header->addWidget(m_title);
    header->addStretch();
    if (closeButton) {
        m_close = new NoteSymbolButton(QStringLiteral("xmark.circle.fill"), 18, LoftPalette::tertiaryText(), QSize(26, 26), tr("Close"), backdrop);
        m_close->setObjectName(objectName + QStringLiteral(".close"));
        // Connected to reject through a pointer to the virtual member, so a subclass's reject
        // override runs. For the new-list dialog the close button then only emits cancelRequested.
        connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
        header->addWidget(m_close);
    }
    m_column->addLayout(header);
}

AppTextField* NotesDialog::addNameField(const QString& text)
{
    // The label and field are created without a parent and become the backdrop's children once the
    // section joins the column.
    auto* section = new QVBoxLayout;
    section->setContentsMargins(16, 0, 16, 0);
    section->setSpacing(8);
    auto* label = new KitLabel(tr("Name"), AppTheme::font(13), LoftPalette::secondaryText());
    label->setObjectName(objectName() + QStringLiteral(".nameLabel"));
    section->addWidget(label);
    auto* field = new AppTextField(QString(), tr("Notes list name"), std::nullopt);
    field->setObjectName(objectName() + QStringLiteral(".name"));
    field->input()->setObjectName(objectName() + QStringLiteral(".nameInput"));
    field->input()->setAccessibleName(tr("Name"));
    // The text is set before any dialog connects its check, so each dialog runs its check once
    // explicitly afterwards.
    field->setText(text);
    section->addWidget(field);
    m_column->addLayout(section);
    return field;
}

void NotesDialog::addButtonRow(QWidget* leading, QWidget* middle, QWidget* trailing)
{
    auto* row = new QHBoxLayout;
    // The stretch added before the row pushes the buttons to the bottom. The stretch between
    // middle and trailing pushes the trailing button to the right.
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(leading);
    if (middle)
        row->addWidget(middle);
    row->addStretch();
    row->addWidget(trailing);
    m_column->addStretch();
    m_column->addLayout(row);
}

void NotesDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the rounded shape with radius 12 is filled, in the window base colour resolved for this
    // dialog's appearance.
    KitPainter::fill(painter, KitPainter::rounded(rect(), 12), LoftPalette::windowBase().resolve(KitPainter::appearance(this)));
}

// New list.

NotesNewListView::NotesNewListView(QWidget* parent)
    : NotesDialog(QStringLiteral("notesNewList"), tr("New Notes List"), QStringLiteral("folder.badge.plus"), true, QSize(500, 240), 16,
                  QMargins(12, 12, 12, 12), parent)
{
    m_name = addNameField(QString());
    m_cancel = new LoftPillButton(tr("Cancel"), QString(), false, false);
    m_cancel->setObjectName(QStringLiteral("notesNewList.cancel"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    m_create = new LoftPillButton(tr("Create List"), QString(), true, false);
    m_create->setObjectName(QStringLiteral("notesNewList.create"));
    m_create->setFocusPolicy(Qt::StrongFocus);
    addButtonRow(m_cancel, nullptr, m_create);

    // Run once so Create starts disabled on an empty name, then again on every change.
    auto check = [this] { m_create->setEnabled(!checkedName(m_name->text()).isEmpty()); };
    check();
    connect(m_name, &AppTextField::textChanged, this, check);
    connect(m_cancel, &QAbstractButton::clicked, this, &NotesNewListView::reject);
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        // Trimmed again at the click, so the signal never carries surrounding blanks. The dialog
        // stays open until the page closes it.
        const QString name = checkedName(m_name->text());
        if (!name.isEmpty())
            emit createRequested(name);
    });
}

void NotesNewListView::reject()
{
    // Cancel, Escape, the close button and the window's own close all cancel; the page closes it.
    emit cancelRequested();
}

void NotesNewListView::showEvent(QShowEvent* event)
{
    // Focus goes to the name input each time the dialog shows, so the user can type at once.
    NotesDialog::showEvent(event);
    m_name->input()->setFocus();
}

// Edit list.

NotesEditListView::NotesEditListView(const NotesList& list, int totalLists, QWidget* parent)
    : NotesDialog(QStringLiteral("notesEditList"), tr("Edit List"), QStringLiteral("square.and.pencil"), true, QSize(500, 240), 16,
                  QMargins(12, 12, 12, 12), parent)
{
    m_name = addNameField(list.name);
    m_cancel = new LoftPillButton(tr("Cancel"), QString(), false, false);
    m_cancel->setObjectName(QStringLiteral("notesEditList.cancel"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    // Delete is offered only when there are at least two lists, so the last remaining list cannot
    // be deleted here.
    if (totalLists >= 2) {
        m_delete = new LoftPillButton(tr("Delete"), QString(), false, false);
        m_delete->setObjectName(QStringLiteral("notesEditList.delete"));
        m_delete->setFocusPolicy(Qt::StrongFocus);
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            emit deleteRequested();
            // Emits first, then accepts, so listeners act while the dialog still exists.
            accept();
        });
    }
    m_save = new LoftPillButton(tr("Save"), QString(), true, false);
    m_save->setObjectName(QStringLiteral("notesEditList.save"));
    m_save->setFocusPolicy(Qt::StrongFocus);
    addButtonRow(m_cancel, m_delete, m_save);

    auto check = [this] { m_save->setEnabled(!checkedName(m_name->text()).isEmpty()); };
    check();
    connect(m_name, &AppTextField::textChanged, this, check);
    // Unlike the new-list dialog, Cancel here closes through QDialog's own reject.
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        const QString name = checkedName(m_name->text());
        if (name.isEmpty())
            return;
        emit saveRequested(name);
        accept();
    });
}

void NotesEditListView::showEvent(QShowEvent* event)
{
    NotesDialog::showEvent(event);
    m_name->input()->setFocus();
}

// List selector.

NotesListSelectorDialog::NotesListSelectorDialog(const QList<NotesList>& lists, const std::optional<NotesList>& activeList, QWidget* parent)
    : NotesDialog(QStringLiteral("notesListSelector"), tr("Select Notes List"), QStringLiteral("folder.fill"), true,
                  lists.isEmpty() ? QSize(600, 280) : QSize(600, 360), 8, QMargins(12, 12, 12, 12), parent)
{
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    if (lists.isEmpty()) {
        body->setSpacing(16);
        auto* empty = new KitLabel(tr("No lists found"), AppTheme::font(15), LoftPalette::secondaryText());
        empty->setObjectName(QStringLiteral("notesListSelector.empty"));
        body->addWidget(empty, 0, Qt::AlignHCenter);
        m_createFirst = new LoftPillButton(tr("Create First List"), QStringLiteral("plus"), true, false);
        m_createFirst->setObjectName(QStringLiteral("notesListSelector.createFirst"));
        m_createFirst->setFocusPolicy(Qt::StrongFocus);
        body->addWidget(m_createFirst, 0, Qt::AlignHCenter);
        connect(m_createFirst, &QAbstractButton::clicked, this, [this] {
            emit createRequested();
            accept();
        });
    } else {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("notesListSelector.lists"));
        scroll->setAccessibleName(tr("Note lists"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Capped at 200 high; more rows than fit scroll inside it.
        scroll->setMaximumHeight(200);
        // The scroll area takes no focus, so Tab moves between the rows and buttons themselves.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Viewport and holder stay unfilled, so the backdrop shows through behind the rows.
        scroll->viewport()->setAutoFillBackground(false);
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(holder);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        for (const NotesList& list : lists) {
            // The active list is matched by id, not by name. Without an active list no row is
            // marked.
            const bool active = activeList && activeList->id == list.id;
            // The active row inverts: inverse text on a fill in the primary colour. Other rows get
            // primary text on a hairline fill.
            NoteTextButton::Look look{active ? LoftPalette::inverseText() : LoftPalette::primaryText(),
                                      active ? LoftPalette::primaryText() : LoftPalette::hairline(), 10, 12, 8};
            auto* row = new NoteTextButton(list.name, QStringLiteral("folder"), AppTheme::font(14, QFont::DemiBold), look, holder);
            row->setObjectName(QStringLiteral("notesListSelector.row"));
            // A list with an empty name is still announced to accessibility tools as "Unnamed
            // list".
            row->setAccessibleName(list.name.isEmpty() ? tr("Unnamed list") : list.name);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            if (active)
                row->setTrailingSymbol(QStringLiteral("checkmark"));
            // Each lambda holds its own copy of the list, so a click emits exactly the list that
            // row shows.
            connect(row, &QAbstractButton::clicked, this, [this, list] {
                emit listSelected(list);
                accept();
            });
            rows->addWidget(row);
            m_rows.append(row);
        }
        // Keeps the rows at the top when they do not fill the scroll area.
        rows->addStretch();
        scroll->setWidget(holder);
        body->addWidget(scroll);
    }
    column()->addLayout(body);
    column()->addStretch();

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 8);
    footer->addStretch();
    // Shown in both states, so an empty selector offers two buttons that emit the same
    // createRequested.
    m_createNew = new LoftPillButton(tr("Create New List"), QStringLiteral("plus"), true, false);
    m_createNew->setObjectName(QStringLiteral("notesListSelector.createNew"));
    m_createNew->setFocusPolicy(Qt::StrongFocus);
    footer->addWidget(m_createNew);
    column()->addLayout(footer);
    connect(m_createNew, &QAbstractButton::clicked, this, [this] {
        emit createRequested();
        accept();
    });
}

void NotesListSelectorDialog::keyPressEvent(QKeyEvent* event)
{
    // The selector binds no key: only its close button and its rows close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every other key, Return included, keeps the base dialog's handling.
    NotesDialog::keyPressEvent(event);
}

// Delete confirmation.

NoteDeleteConfirmationView::NoteDeleteConfirmationView(const NoteItem& note, QWidget* parent)
    : NotesDialog(QStringLiteral("noteDeleteConfirmation"), tr("Delete Note?"), QString(), false, QSize(300, 200), 16,
                  QMargins(12, 12, 12, 12), parent)
    , m_note(note)
{
    // Word-wrapped within the fixed 300-wide window, with 16 at each side.
    auto* message = new KitLabel(tr("Are you sure you want to delete this note? This action cannot be undone."), AppTheme::font(13),
                                 LoftPalette::secondaryText());
    message->setObjectName(QStringLiteral("noteDeleteConfirmation.message"));
    message->setWordWrap(true);
    message->setContentsMargins(16, 0, 16, 0);
    column()->addWidget(message);
    m_cancel = new LoftPillButton(tr("Cancel"), QString(), false, false);
    m_cancel->setObjectName(QStringLiteral("noteDeleteConfirmation.cancel"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    m_delete = new LoftPillButton(tr("DELETE"), QStringLiteral("trash"), true, false);
    m_delete->setObjectName(QStringLiteral("noteDeleteConfirmation.delete"));
    m_delete->setFocusPolicy(Qt::StrongFocus);
    addButtonRow(m_cancel, nullptr, m_delete);
    connect(m_cancel, &QAbstractButton::clicked, this, &NoteDeleteConfirmationView::reject);
    // Delete only emits confirmed; like reject below, it leaves closing to the listener.
    connect(m_delete, &QAbstractButton::clicked, this, &NoteDeleteConfirmationView::confirmed);
}

void NoteDeleteConfirmationView::reject()
{
    emit cancelled();
}

void NoteDeleteConfirmationView::keyPressEvent(QKeyEvent* event)
{
    // Plain or keypad Return or Enter clicks Delete, emitting confirmed. A modified key such as
    // Shift+Return goes to the base handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        m_delete->click();
        return;
    }
    NotesDialog::keyPressEvent(event);
}

#include "moc_NotesListDialogs.cpp"
