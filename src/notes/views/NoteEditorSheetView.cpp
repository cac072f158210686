/*
 * Edits one note in a fixed-size, window-modal sheet. The constructor copies the note's fields
 * into the m_edited* members, and the widgets write back into those members as the user types.
 * updateState() repaints every control from those members and the busy flags after each change.
 * Save either passes the trimmed note to the onSave callback or, when an AI command is typed,
 * first runs the rewrite coroutine and fills the editor with its reply. The m_alive flag, which
 * the destructor clears, lets a rewrite that finishes late find out that the sheet is gone.
 */
#include "notes/views/NoteEditorSheetView.h"

#include "names/UserDefaultsKeys.h"
#include "notes/NotesLog.h"
#include "notes/views/NotesListDialogs.h"
#include "notes/views/NotesWidgets.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "processing/ChatRequestError.h"
#include "settings/providers/ProviderDeepLink.h"
#include "settings/providers/views/AILoadingSpinner.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The provider key used both in the verified-flag key that isVerified() reads and in the settings
// deep link, so the two must stay the same.
const QString kOpenAI = QStringLiteral("openai");

// The object name ends with the label text, which is translated, so the name follows the UI
// language.
KitLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(13), LoftPalette::secondaryText(), parent);
    label->setObjectName(QStringLiteral("noteEditor.label.") + text);
    return label;
}

// Starts the field empty and names the inner input as well, with ".input" appended, so the input
// can be found by object name or by accessible name.
AppTextField* formField(const QString& placeholder, const QString& name, const QString& objectName, QWidget* parent)
{
    auto* field = new AppTextField(QString(), placeholder, std::nullopt, parent);
    field->setObjectName(objectName);
    field->input()->setObjectName(objectName + QStringLiteral(".input"));
    field->input()->setAccessibleName(name);
    return field;
}

} // namespace

// Each m_edited* member starts as a copy of the note and is the only place edits live until save
// or cancel; m_note keeps the id and list id.
NoteEditorSheetView::NoteEditorSheetView(const NoteItem& note, bool isNew, Services services, Callbacks callbacks, QWidget* parent)
    : QDialog(parent)
    , m_note(note)
    , m_isNew(isNew)
    , m_services(std::move(services))
    , m_callbacks(std::move(callbacks))
    , m_editedVoiceKey(note.voiceKey)
    , m_editedDescription(note.description)
    , m_editedNoteText(note.noteText)
    , m_editedCategory(note.category)
    , m_isBookmarked(note.isBookmarked)
{
    setObjectName(QStringLiteral("noteEditor"));
    setWindowTitle(isNew ? tr("Create Note") : tr("Edit Note"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(740, 650);
    // Without a parent the sheet keeps its default appearance instead of taking the parent's.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new LoftWindowBackdrop(false, this);
    outer->addWidget(backdrop);
    auto* column = new QVBoxLayout(backdrop);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    // Header: symbol, title, category, copy, bookmark, delete.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    header->addWidget(new NoteSymbol(QStringLiteral("square.and.pencil"), 18, LoftPalette::primaryText(), QSize(22, 22), backdrop));
    m_title = new KitLabel(isNew ? tr("Create Note") : tr("Edit Note"), AppTheme::font(22, QFont::Bold), LoftPalette::primaryText(), backdrop);
    m_title->setObjectName(QStringLiteral("noteEditor.title"));
    header->addWidget(m_title);
    header->addStretch();
    m_categoryButton = new NoteTextButton(QString(), QStringLiteral("tag"), AppTheme::font(14),
                                          NoteTextButton::Look{LoftPalette::primaryText(), std::nullopt, -1, 8, 5}, backdrop);
    m_categoryButton->setObjectName(QStringLiteral("noteEditor.category"));
    m_categoryButton->setTrailingSymbol(QStringLiteral("chevron.down"));
    m_categoryButton->setMaximumWidth(140);
    m_categoryButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_categoryMenu = new QMenu(m_categoryButton);
    m_categoryMenu->setObjectName(QStringLiteral("noteEditor.categoryMenu"));
    // The menu is rebuilt on every open, so its counts and tags are current, and it is ignored
    // while a rewrite runs.
    connect(m_categoryButton, &QAbstractButton::clicked, this, [this] {
        if (m_isProcessingAI)
            return;
        rebuildCategoryMenu();
        // Pops the menu up just below the button's bottom-left corner.
        m_categoryMenu->popup(m_categoryButton->mapToGlobal(QPoint(0, m_categoryButton->height())));
    });
    header->addWidget(m_categoryButton);
    m_copy = new NoteSymbolButton(QStringLiteral("doc.on.doc"), 17, LoftPalette::secondaryText(), QSize(28, 28), tr("Copy note text"), backdrop);
    m_copy->setObjectName(QStringLiteral("noteEditor.copy"));
    m_copy->setToolTip(tr("Copy note text"));
    connect(m_copy, &QAbstractButton::clicked, this, &NoteEditorSheetView::copyNoteText);
    header->addWidget(m_copy);
    m_bookmark = new NoteSymbolButton(QStringLiteral("bookmark"), 17, LoftPalette::secondaryText(), QSize(28, 28), tr("Bookmark"), backdrop);
    m_bookmark->setObjectName(QStringLiteral("noteEditor.bookmark"));
    connect(m_bookmark, &QAbstractButton::clicked, this, &NoteEditorSheetView::toggleBookmark);
    header->addWidget(m_bookmark);
    m_delete = new NoteSymbolButton(QStringLiteral("trash"), 17, LoftPalette::secondaryText(), QSize(28, 28), tr("Delete note"), backdrop);
    m_delete->setObjectName(QStringLiteral("noteEditor.delete"));
    m_delete->setToolTip(tr("Delete note"));
    connect(m_delete, &QAbstractButton::clicked, this, &NoteEditorSheetView::askToDelete);
    header->addWidget(m_delete);
    column->addLayout(header);
    column->addSpacing(30);

    // Fields: title, voice key, note.
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(20, 0, 20, 0);
    fields->setSpacing(16);
    auto addSection = [&](const QString& label, QWidget* control, int extraTop) {
        auto* section = new QVBoxLayout;
        section->setContentsMargins(0, extraTop, 0, 0);
        section->setSpacing(8);
        section->addWidget(sectionLabel(label, backdrop));
        section->addWidget(control);
        fields->addLayout(section);
    };
    // Each field is seeded from the edited copy before its textChanged is connected, so seeding
    // does not trigger an update.
    m_titleField = formField(tr("Note title"), tr("Title"), QStringLiteral("noteEditor.titleField"), backdrop);
    m_titleField->setText(m_editedDescription);
    addSection(tr("Title"), m_titleField, 0);
    m_voiceKeyField = formField(tr("Voice key (e.g., 'meeting notes')"), tr("Voice Key"), QStringLiteral("noteEditor.voiceKey"), backdrop);
    m_voiceKeyField->setText(m_editedVoiceKey);
    addSection(tr("Voice Key"), m_voiceKeyField, 0);
    auto* noteArea = new OutlinedCard(14, 0, backdrop);
    noteArea->setObjectName(QStringLiteral("noteEditor.noteArea"));
    noteArea->setFixedHeight(225);
    m_text = new StylableTextEditor(noteArea);
    m_text->setObjectName(QStringLiteral("noteEditor.text"));
    m_text->setAccessibleName(tr("Note"));
    m_text->setFont(AppTheme::font(13));
    m_text->setPlaceholderText(tr("Enter your note here..."));
    PaletteBinding::bind(m_text, QPalette::Text, LoftPalette::primaryText());
    PaletteBinding::bind(m_text, QPalette::PlaceholderText, LoftPalette::tertiaryText());
    m_text->setPlainText(m_editedNoteText);
    noteArea->contentLayout()->addWidget(m_text);
    addSection(tr("Note"), noteArea, 0);
    fields->addStretch();
    column->addLayout(fields, 1);

    // Footer: Cancel, the AI command, Save.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 12, 0, 0);
    m_cancel = new LoftPillButton(tr("Cancel"), QStringLiteral("chevron.left"), false, false, backdrop);
    m_cancel->setObjectName(QStringLiteral("noteEditor.cancel"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    connect(m_cancel, &QAbstractButton::clicked, this, &NoteEditorSheetView::cancelEdits);
    footer->addWidget(m_cancel);

    m_commandSection = new QWidget(backdrop);
    m_commandSection->setObjectName(QStringLiteral("noteEditor.command"));
    auto* command = new QHBoxLayout(m_commandSection);
    command->setContentsMargins(8, 2, 8, 2);
    command->setSpacing(4);
    command->addWidget(new NoteSymbol(QStringLiteral("sparkles"), 18, LoftPalette::secondaryText(), QSize(22, 22), m_commandSection));
    m_command = formField(QString(), tr("AI Command"), QStringLiteral("noteEditor.commandField"), m_commandSection);
    m_command->setMinimumWidth(180);
    m_command->setContentsMargins(3, 0, 0, 0);
    command->addWidget(m_command, 1);
    m_commandError = new KitLabel(QString(), AppTheme::font(12), LoftPalette::secondaryText(), m_commandSection);
    m_commandError->setObjectName(QStringLiteral("noteEditor.commandError"));
    m_commandError->setElideMode(Qt::ElideRight);
    m_commandError->hide();
    command->addWidget(m_commandError, 1);
    // The cover is a child of the command section that updateState() shows, sizes and raises over
    // it while the provider is not verified; its clicks go through eventFilter() to the provider
    // settings.
    m_cover = new QWidget(m_commandSection);
    m_cover->setObjectName(QStringLiteral("noteEditor.commandCover"));
    m_cover->setCursor(Qt::PointingHandCursor);
    m_cover->setToolTip(tr("Add your OpenAI key in Settings to run AI enhancements"));
    m_cover->installEventFilter(this);
    m_commandSection->installEventFilter(this);
    footer->addWidget(m_commandSection, 1);

    auto* saveColumn = new QVBoxLayout;
    saveColumn->setSpacing(4);
    m_saveError = new KitLabel(QString(), AppTheme::font(12), LoftPalette::secondaryText(), backdrop);
    m_saveError->setObjectName(QStringLiteral("noteEditor.saveError"));
    m_saveError->hide();
    saveColumn->addWidget(m_saveError, 0, Qt::AlignRight);
    m_save = new NoteTextButton(QString(), QString(), AppTheme::font(13, QFont::DemiBold),
                                NoteTextButton::Look{LoftPalette::inverseText(), LoftPalette::primaryText(), -1, 16, 11}, backdrop);
    m_save->setObjectName(QStringLiteral("noteEditor.save"));
    connect(m_save, &QAbstractButton::clicked, this, &NoteEditorSheetView::saveEdits);
    saveColumn->addWidget(m_save, 0, Qt::AlignRight);
    footer->addLayout(saveColumn);
    // The spinner is a child of the save button, so updateState() positions it in the button's own
    // coordinates.
    m_spinner = new AILoadingSpinner(16, 2, m_save);
    m_spinner->hide();
    column->addLayout(footer);

    // The title and voice key only record their text; the note text and the command also call
    // updateState(), because the copy button, the command placeholder and Save depend on them.
    connect(m_titleField, &AppTextField::textChanged, this, [this](const QString& text) { m_editedDescription = text; });
    connect(m_voiceKeyField, &AppTextField::textChanged, this, [this](const QString& text) { m_editedVoiceKey = text; });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_editedNoteText = m_text->toPlainText();
        updateState();
    });
    connect(m_command, &AppTextField::textChanged, this, [this](const QString& text) {
        m_aiCommand = text;
        updateState();
    });
    // Runs once here so the controls show the initial state before the sheet appears.
    updateState();
}

NoteEditorSheetView::~NoteEditorSheetView()
{
    *m_alive = false;
}

// Builds the note from the original id and list id plus the edited fields, untrimmed. Both
// timestamps are set to the current time and sortOrder to 0, so callers that keep the stored dates
// or order must take them from elsewhere.
NoteItem NoteEditorSheetView::currentNote() const
{
    NoteItem note;
    note.id = m_note.id;
    note.listId = m_note.listId;
    note.voiceKey = m_editedVoiceKey;
    note.description = m_editedDescription;
    note.noteText = m_editedNoteText;
    note.category = m_editedCategory;
    note.isBookmarked = m_isBookmarked;
    note.createdAt = QDateTime::currentDateTime();
    note.updatedAt = note.createdAt;
    note.sortOrder = 0;
    return note;
}

// Reads the boolean stored under the verified prefix followed by "openai", for example the prefix
// plus "openai" as a single key.
bool NoteEditorSheetView::isVerified() const
{
    return m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + kOpenAI);
}

bool NoteEditorSheetView::noteTextPresent() const
{
    return !m_editedNoteText.trimmed().isEmpty();
}

// m_copies counts copies whose confirmation is still showing. Two copies half a period apart raise
// it to 2, and the checkmark stays until the second timer brings it back to 0.
void NoteEditorSheetView::copyNoteText()
{
    if (m_editedNoteText.isEmpty() || m_isProcessingAI)
        return;
    m_services.pasteboard.setText(m_editedNoteText);
    ++m_copies;
    updateState();
    m_services.scheduler.callAfter(copyConfirmationMs, this, [this] {
        --m_copies;
        updateState();
    });
}

void NoteEditorSheetView::toggleBookmark()
{
    if (m_isProcessingAI)
        return;
    m_isBookmarked = !m_isBookmarked;
    updateState();
}

void NoteEditorSheetView::chooseCategory(const QString& name)
{
    if (m_isProcessingAI)
        return;
    m_editedCategory = name;
    updateState();
}

// Each item shows the tag name, a tab, then the count from notesCount (0 without that callback),
// for example "Work\t(3)". The name is captured by value so a later rebuild does not affect
// earlier actions.
void NoteEditorSheetView::rebuildCategoryMenu()
{
    m_categoryMenu->clear();
    for (const Tag& tag : m_services.tags()) {
        const int count = m_callbacks.notesCount ? m_callbacks.notesCount(tag.name) : 0;
        QAction* action = m_categoryMenu->addAction(Icons::symbol(tag.icon), tag.name + QLatin1Char('\t') + QStringLiteral("(%1)").arg(count));
        const QString name = tag.name;
        connect(action, &QAction::triggered, this, [this, name] { chooseCategory(name); });
    }
    m_categoryMenu->addSeparator();
    QAction* manage = m_categoryMenu->addAction(Icons::symbol(QStringLiteral("gear")), tr("Manage Tags"));
    connect(manage, &QAction::triggered, this, [this] {
        if (m_callbacks.onShowTagManager)
            m_callbacks.onShowTagManager();
    });
}

// Only one confirmation at a time. The confirmation is built from currentNote(), so it shows the
// edits rather than the stored note.
void NoteEditorSheetView::askToDelete()
{
    if (m_isProcessingAI || m_confirmation)
        return;
    m_confirmation = new NoteDeleteConfirmationView(currentNote(), this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // The lambdas capture a QPointer because the dialog deletes itself on close; they skip close()
    // once it is gone.
    const QPointer<NoteDeleteConfirmationView> confirmation = m_confirmation;
    // onDelete runs first and may tear down this sheet. The confirmation is then closed only if it
    // still exists.
    connect(m_confirmation, &NoteDeleteConfirmationView::confirmed, this, [this, confirmation] {
        const QPointer<NoteEditorSheetView> self(this);
        if (m_callbacks.onDelete)
            m_callbacks.onDelete();
        if (confirmation)
            confirmation->close();
        Q_UNUSED(self);
    });
    connect(m_confirmation, &NoteDeleteConfirmationView::cancelled, this, [confirmation] {
        if (confirmation)
            confirmation->close();
    });
    m_confirmation->open();
}

// m_isSaving is set before anything else, so updateState() disables Cancel, the fields and Save
// for the whole operation.
void NoteEditorSheetView::saveEdits()
{
    m_isSaving = true;
    m_aiError.reset();
    m_saveError->hide();
    // With a command typed, Save becomes "Enhance": it runs the rewrite instead of storing.
    // m_isSaving stays true until rewrite() clears it, so nothing is stored until a second press.
    if (!m_aiCommand.isEmpty()) {
        runAICommand();
        return;
    }
    // Only the stored copy is trimmed; the editor keeps the untrimmed text.
    NoteItem note = currentNote();
    note.voiceKey = m_editedVoiceKey.trimmed();
    note.description = m_editedDescription.trimmed();
    note.noteText = m_editedNoteText.trimmed();
    updateState();
    // onSave may close and delete the sheet, so the QPointer is checked before any member is
    // touched again.
    const QPointer<NoteEditorSheetView> self(this);
    // A missing onSave counts as a refused save and shows the error.
    const bool stored = m_callbacks.onSave && m_callbacks.onSave(note);
    if (!self)
        return;
    m_isSaving = false;
    if (!stored) {
        // A refused save keeps the sheet open with every edit.
        m_saveError->setText(tr("The note could not be saved."));
        m_saveError->show();
    }
    updateState();
}

// Ignored while a save or rewrite runs. Otherwise the untrimmed current note goes to onCancel,
// which decides whether the sheet closes.
void NoteEditorSheetView::cancelEdits()
{
    if (m_isProcessingAI || m_isSaving)
        return;
    if (m_callbacks.onCancel)
        m_callbacks.onCancel(currentNote());
}

// The returned task is not awaited; rewrite() finishes on its own and reports back through the
// members.
void NoteEditorSheetView::runAICommand()
{
    m_isProcessingAI = true;
    m_aiError.reset();
    updateState();
    rewrite(m_editedNoteText, m_aiCommand);
}

// Takes the text and instruction by value so the request keeps its own copies. The shared flag is
// copied before the first suspension so it outlives the sheet.
QCoro::Task<> NoteEditorSheetView::rewrite(QString text, QString instruction)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> reply;
    QString failure;
    // A ChatRequestError gives its localized description, and any other std::exception gives its
    // what() text. Either leaves reply unset.
    try {
        reply = co_await m_services.rewrite(std::move(text), std::move(instruction));
    } catch (const ChatRequestError& error) {
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The sheet may have gone while the request ran: the reply has nowhere to go.
    if (!*alive) {
        qCInfo(lcNotes) << "A note rewrite finished after its editor closed; the reply is dropped.";
        co_return;
    }
    m_isProcessingAI = false;
    m_isSaving = false;
    // An empty reply counts as a failure, so the note text is never replaced by nothing.
    if (reply && reply->isEmpty())
        failure = tr("The AI returned no text.");
    if (reply && failure.isEmpty()) {
        // setPlainText also fires textChanged, which records the text and calls updateState().
        // Clearing the command field likewise empties m_aiCommand again, turning Save back into
        // "Save" or "Create".
        m_editedNoteText = *reply;
        m_text->setPlainText(*reply);
        m_aiCommand.clear();
        m_command->setText(QString());
    } else {
        // The message appears in the command section in place of the command field, until the next
        // save or rewrite resets m_aiError.
        m_aiError = failure;
    }
    updateState();
}

void NoteEditorSheetView::openProviderSettings()
{
    ProviderDeepLink::openProviderSettings(m_services.defaults, m_services.notifications, kOpenAI);
}

void NoteEditorSheetView::refresh()
{
    updateState();
}

// busy covers both a save and a rewrite. Some controls only lock during a rewrite: the category,
// copy, bookmark and delete buttons, and the note text.
void NoteEditorSheetView::updateState()
{
    const bool busy = m_isSaving || m_isProcessingAI;
    const bool verified = isVerified();
    const bool present = noteTextPresent();

    // Category: the first tag of that exact name, else "Tag".
    QString symbol = QStringLiteral("tag");
    QString name = tr("Tag");
    // Without a matching tag, for example a category whose tag was deleted, the button shows "Tag"
    // with the tag symbol, while m_editedCategory is kept.
    for (const Tag& tag : m_services.tags()) {
        if (tag.name == m_editedCategory) {
            symbol = tag.icon;
            name = tag.name;
            break;
        }
    }
    m_categoryButton->setTitle(name);
    m_categoryButton->setSymbol(symbol);
    m_categoryButton->setEnabled(!m_isProcessingAI);

    const bool copied = m_copies > 0;
    m_copy->setSymbol(copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"),
                      copied ? LoftPalette::primaryText() : LoftPalette::secondaryText());
    m_copy->setEnabled(!m_isProcessingAI && !m_editedNoteText.isEmpty());
    m_bookmark->setSymbol(m_isBookmarked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"),
                          m_isBookmarked ? LoftPalette::primaryText() : LoftPalette::secondaryText());
    m_bookmark->setAccessibleName(m_isBookmarked ? tr("Remove bookmark") : tr("Add bookmark"));
    m_bookmark->setEnabled(!m_isProcessingAI);
    m_delete->setEnabled(!m_isProcessingAI);
    // A note being created is not stored yet: there is nothing to delete, Cancel drops it.
    m_delete->setVisible(!m_isNew);

    m_titleField->setDisabled(busy);
    m_voiceKeyField->setDisabled(busy);
    // The note text stays editable during a plain save; only a rewrite, whose reply would
    // overwrite it, locks it.
    m_text->setEditable(!m_isProcessingAI);

    // The placeholder follows the same order as the enablement below: missing verification first,
    // then missing note text, then the normal prompt.
    QString placeholder;
    if (!verified)
        placeholder = tr("Add your OpenAI key in Settings to run AI enhancements");
    else if (!present)
        placeholder = tr("Add note content first...");
    else
        placeholder = tr("AI Command (e.g., 'Expand, make more concise or reword')");
    m_command->input()->setPlaceholderText(placeholder);
    m_command->setDisabled(!verified || busy || !present);
    m_cover->setVisible(!verified);
    // The geometry is also set here because the section may have been laid out before the cover
    // was first shown.
    m_cover->setGeometry(m_commandSection->rect());
    m_cover->raise();
    m_commandError->setText(m_aiError.value_or(QString()));
    m_commandError->setVisible(m_aiError.has_value());

    m_cancel->setEnabled(!busy);
    if (m_aiCommand.isEmpty())
        m_save->setTitle(m_isNew ? tr("Create") : tr("Save"));
    else
        m_save->setTitle(m_isNew ? tr("Create with AI") : tr("Enhance"));
    // Save needs non-blank note text and no running operation, and an AI command needs a verified
    // provider. For example, with text present, a command "shorten" and no verified key, Save is
    // disabled.
    const bool saveEnabled = present && !busy && !(!m_aiCommand.isEmpty() && !verified);
    m_save->setEnabled(saveEnabled);
    NoteTextButton::Look look = m_save->look();
    look.fill = saveEnabled ? LoftPalette::primaryText() : LoftPalette::tertiaryText();
    m_save->setLook(look);
    m_spinner->setVisible(busy);
    // Centers the spinner on the button. A 120×40 button with a 20×20 spinner puts it at (50, 10).
    m_spinner->move((m_save->width() - m_spinner->width()) / 2, (m_save->height() - m_spinner->height()) / 2);
}

// QDialog::reject() is not called, so the sheet only closes when onCancel closes it.
void NoteEditorSheetView::reject()
{
    // Escape and the window's close are Cancel, which waits while a save or a rewrite runs.
    cancelEdits();
}

// The close is refused here and handed to Cancel, so a running save or rewrite keeps the sheet
// open.
void NoteEditorSheetView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    cancelEdits();
}

// A press on the cover opens the provider settings and is consumed, so the disabled command field
// below gets nothing. A resize of the section keeps the cover matching it.
bool NoteEditorSheetView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cover && event->type() == QEvent::MouseButtonPress) {
        openProviderSettings();
        return true;
    }
    if (watched == m_commandSection && event->type() == QEvent::Resize)
        m_cover->setGeometry(m_commandSection->rect());
    return QDialog::eventFilter(watched, event);
}

#include "moc_NoteEditorSheetView.cpp"
