/*
 * Edits one mode, chosen by id through bind. It keeps no copy of the mode and reads it from
 * ModesViewModel on every access. Each edit copies the mode, changes one field and passes it to
 * write, which calls editMode and then saveMode. The resulting modesChanged returns through
 * modeChanged, which refreshes the fields and rebuilds the application and website rows only when
 * those lists differ from the ones shown. The prompt tester wraps the prompt in fixed instruction
 * text, sends it through the runTest service from a coroutine, and swaps the run and testing
 * buttons while it waits.
 */
#include "modes/views/ModeDetailView.h"

#include "modes/AppIconService.h"
#include "modes/FaviconService.h"
#include "modes/ModesViewModel.h"
#include "modes/views/AppIconView.h"
#include "modes/views/StyleControls.h"
#include "modes/views/UnifiedSearchView.h"
#include "modes/views/WebsiteFaviconView.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The sent instruction is start + prompt + end. The prompt "make it formal" becomes "…this
// instruction: make it formal. IMPORTANT: …". A prompt ending in a full stop gives two.
const QString kInstructionStart = QStringLiteral("Process the input text according to this instruction: ");
const QString kInstructionEnd =
    QStringLiteral(". IMPORTANT: Only return the processed version of the input text. Do NOT engage in conversation or respond as a chatbot.");

KitLabel* fieldLabel(const QString& text, QWidget* parent)
{
    // All field captions share this font and colour.
    return new KitLabel(text, AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), parent);
}

// A card of the editor: radius 8, content padded 12, 16 in from the editor's sides.
QVBoxLayout* addCard(QVBoxLayout* column, int spacing, QWidget* parent)
{
    // The holder carries the 16-pixel side margins, and the card adds its own inner padding around
    // the fields.
    auto* holder = new QWidget(parent);
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(16, 0, 16, 0);
    auto* card = new LoftGlassCard(8, 12, holder);
    card->contentLayout()->setSpacing(spacing);
    margins->addWidget(card);
    column->addWidget(holder);
    return card->contentLayout();
}

StylableTextField* formField(const QString& placeholder, QVBoxLayout* column, QWidget* parent)
{
    // The field goes into the card that formTextField builds; the caller gets the field itself to
    // connect and fill.
    auto* field = new StylableTextField;
    field->setPlaceholderText(placeholder);
    column->addWidget(OutlinedCard::formTextField(field, parent));
    return field;
}

StylableTextEditor* outlinedEditor(QVBoxLayout* column, int minimumHeight, QFont font, const DynamicColor& color, QWidget* parent)
{
    auto* card = new OutlinedCard(14, 12, parent);
    auto* editor = new StylableTextEditor(card);
    editor->setFont(font);
    // The minimum height keeps the editor tall enough to type in even when empty; the prompt,
    // input and output editors each pass their own.
    editor->setMinimumHeight(minimumHeight);
    PaletteBinding::bind(editor, QPalette::Text, color);
    PaletteBinding::bind(editor, QPalette::PlaceholderText, NamedColor::textSecondary());
    card->contentLayout()->addWidget(editor);
    column->addWidget(card);
    return editor;
}

StyleBarButton::Look accentBar()
{
    return StyleBarButton::Look{NamedColor::accent(), 0.12, 6, NamedColor::textPrimary(), 10};
}

// One application or website of the style: its icon, its name and a remove button.
class EntryRow : public QWidget {
public:
    EntryRow(QWidget* icon, const QString& text, bool website, std::function<void()> remove, QWidget* parent)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(12);
        row->addWidget(icon);
        row->addWidget(new KitLabel(text, AppTheme::bodyMediumFont(), NamedColor::textPrimary(), this));
        row->addStretch(1);
        // Only website rows show the "Delete" text beside the trash symbol; app rows show the
        // symbol alone. The accessible name names the entry in both cases.
        auto* button = new StyleBarButton(website ? tr("Delete") : QString(), QStringLiteral("trash"),
                                          StyleBarButton::Look{NamedColor::textSecondary(), 0.0, 4, NamedColor::textSecondary(), 4}, this);
        button->setObjectName(QStringLiteral("styleEditor.removeEntry"));
        button->setAccessibleName(tr("Remove %1").arg(text));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The callback removes the entry through write. The rebuild that follows deletes this row
        // only later, not during its own click.
        connect(button, &QAbstractButton::clicked, this, std::move(remove));
        row->addWidget(button);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The background is resolved against the widget's appearance on each paint, so it follows
        // a change of light or dark appearance.
        KitPainter::fill(painter, KitPainter::rounded(rect(), 8), NamedColor::formBackground().resolve(KitPainter::appearance(this)));
    }
};

} // namespace

ModeDetailView::ModeDetailView(const Services& services, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("styleEditor"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("styleEditor.scroll"));
    scroll->setAccessibleName(tr("Style Configuration"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget makes the content follow the viewport's width; with the horizontal bar
    // off, long text wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Header.
    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 0);
    headerColumn->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new TintedSymbol(QStringLiteral("square.and.pencil"), 22, NamedColor::accent(), header));
    titleRow->addWidget(new KitLabel(tr("Style Configuration"), AppTheme::font(22, QFont::Bold), NamedColor::textPrimary(), header));
    titleRow->addStretch(1);
    headerColumn->addLayout(titleRow);
    auto* subtitle = new KitLabel(tr("Configure how this style formats your dictation."), AppTheme::bodyFont(), NamedColor::textSecondary(), header);
    subtitle->setContentsMargins(10, 10, 0, 0);
    subtitle->setWordWrap(true);
    headerColumn->addWidget(subtitle);
    column->addWidget(header);

    auto* cards = new QVBoxLayout;
    cards->setSpacing(16);
    column->addLayout(cards);

    QVBoxLayout* nameCard = addCard(cards, 8, content);
    nameCard->addWidget(fieldLabel(tr("Name"), content));
    m_name = formField(tr("Enter mode name"), nameCard, content);
    m_name->setObjectName(QStringLiteral("styleEditor.name"));
    m_name->setAccessibleName(tr("Name"));

    QVBoxLayout* triggerCard = addCard(cards, 8, content);
    triggerCard->addWidget(fieldLabel(tr("Voice Trigger"), content));
    m_trigger = formField(tr("e.g. \"use formal\" \u2014 say this to activate the style"), triggerCard, content);
    m_trigger->setObjectName(QStringLiteral("styleEditor.voiceTrigger"));
    m_trigger->setAccessibleName(tr("Voice Trigger"));
    auto* hint = new KitLabel(tr("Say this phrase at the start of your recording to activate this style"), AppTheme::captionFont(),
                              NamedColor::textSecondary(), content);
    hint->setWordWrap(true);
    triggerCard->addWidget(hint);

    QVBoxLayout* promptCard = addCard(cards, 8, content);
    promptCard->addWidget(fieldLabel(tr("Prompt"), content));
    m_prompt = outlinedEditor(promptCard, 140, AppTheme::font(14), LoftPalette::primaryText(), content);
    m_prompt->setObjectName(QStringLiteral("styleEditor.prompt"));
    m_prompt->setAccessibleName(tr("Prompt"));
    m_prompt->setPlaceholderText(tr("Enter custom prompt for this mode..."));

    QVBoxLayout* appsCard = addCard(cards, 16, content);
    appsCard->addWidget(new KitLabel(tr("Applications"), AppTheme::bodyBoldFont(), NamedColor::textPrimary(), content));
    // Picking an application in the search calls addApp, which checks for duplicates before
    // anything is stored.
    m_search = new UnifiedSearchView(m_services.applicationSearch, [this](const QString& name) { addApp(name); }, content);
    appsCard->addWidget(m_search);
    m_entries = new QWidget(content);
    m_entriesLayout = new QVBoxLayout(m_entries);
    m_entriesLayout->setContentsMargins(0, 0, 0, 0);
    m_entriesLayout->setSpacing(8);
    appsCard->addWidget(m_entries);
    // The list stays hidden until rebuildEntries finds at least one application or website.
    m_entries->hide();

    // The tester and the delete control.
    QVBoxLayout* testCard = addCard(column, 16, content);
    testCard->addWidget(new KitLabel(tr("Test Your Style Prompt"), AppTheme::bodyBoldFont(), NamedColor::textPrimary(), content));
    auto* testBody = new QVBoxLayout;
    testBody->setSpacing(12);
    testCard->addLayout(testBody);
    m_testInput = outlinedEditor(testBody, 80, AppTheme::bodyFont(), NamedColor::textPrimary(), content);
    m_testInput->setObjectName(QStringLiteral("styleTester.input"));
    m_testInput->setAccessibleName(tr("Test input"));
    m_testInput->setPlaceholderText(tr("Type or paste your sample voice transcript text..."));
    m_run = new StyleBarButton(tr("RUN TEST"), QStringLiteral("play.circle"), accentBar(), content);
    m_run->setObjectName(QStringLiteral("styleTester.run"));
    testBody->addWidget(m_run);
    m_testing = new StyleBarButton(tr("TESTING"), QString(), accentBar(), content);
    m_testing->setObjectName(QStringLiteral("styleTester.testing"));
    // The testing button takes no input and only stands in for the run button while a test is
    // waiting.
    m_testing->setInert(true);
    m_testing->hide();
    testBody->addWidget(m_testing);
    m_testError = new KitLabel(QString(), AppTheme::captionFont(), NamedColor::textSecondary(), content);
    m_testError->setObjectName(QStringLiteral("styleTester.error"));
    m_testError->setWordWrap(true);
    m_testError->hide();
    testBody->addWidget(m_testError);
    m_result = new QWidget(content);
    m_result->setObjectName(QStringLiteral("styleTester.result"));
    auto* resultColumn = new QVBoxLayout(m_result);
    resultColumn->setContentsMargins(0, 4, 0, 0);
    resultColumn->setSpacing(12);
    resultColumn->addWidget(new KitLabel(tr("Sample Result:"), AppTheme::captionSemiboldFont(), NamedColor::textSecondary(), m_result));
    m_testOutput = outlinedEditor(resultColumn, 120, AppTheme::bodyFont(), NamedColor::textPrimary(), m_result);
    m_testOutput->setEditable(false);
    m_copy = new StyleBarButton(tr("Copy Output"), QStringLiteral("doc.on.doc"), accentBar(), m_result);
    m_copy->setObjectName(QStringLiteral("styleTester.copy"));
    resultColumn->addWidget(m_copy);
    m_result->hide();
    testBody->addWidget(m_result);
    auto* divider = new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 0.4, content);
    testBody->addSpacing(4);
    testBody->addWidget(divider);
    testBody->addSpacing(4);
    m_delete = new StyleBarButton(tr("DELETE MODE"), QStringLiteral("trash"),
                                  StyleBarButton::Look{NamedColor::textSecondary(), 0.0, 6, NamedColor::textSecondary(), 6}, content);
    m_delete->setObjectName(QStringLiteral("styleEditor.delete"));
    testBody->addWidget(m_delete);
    column->addStretch(1);

    // textEdited fires only for user edits, not for programmatic setText, so refreshing the field
    // from modeChanged does not write the mode back.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (std::optional<Mode> edited = mode()) {
            edited->name = text;
            write(*edited);
        }
    });
    connect(m_trigger, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (std::optional<Mode> edited = mode()) {
            // An emptied trigger is stored as no trigger rather than as an empty text.
            edited->voiceTrigger = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            write(*edited);
        }
    });
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        std::optional<Mode> edited = mode();
        // QPlainTextEdit::textChanged also fires for programmatic changes, so comparing with the
        // stored prompt keeps the refresh in modeChanged from writing the same prompt back.
        if (edited && edited->prompt != m_prompt->text()) {
            edited->prompt = m_prompt->text();
            write(*edited);
        }
    });
    connect(m_testInput, &QPlainTextEdit::textChanged, this, &ModeDetailView::updateRunButton);
    connect(m_run, &QAbstractButton::clicked, this, &ModeDetailView::runTest);
    connect(m_copy, &QAbstractButton::clicked, this, &ModeDetailView::copyOutput);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    // Every list change, including changes to other modes, re-syncs the fields.
    connect(&m_services.modes, &ModesViewModel::modesChanged, this, &ModeDetailView::modeChanged);
    // The run button starts disabled, because the test input starts empty.
    updateRunButton();
}

std::optional<Mode> ModeDetailView::mode() const
{
    // The mode is looked up by id on every call, so a deletion elsewhere is noticed the next time
    // any handler asks.
    for (const Mode& listed : m_services.modes.modes()) {
        if (listed.id == m_modeId)
            return listed;
    }
    return std::nullopt;
}

void ModeDetailView::bind(const QUuid& id)
{
    // If the id is not listed, modeChanged returns early and the fields keep what they showed
    // before.
    m_modeId = id;
    modeChanged();
}

void ModeDetailView::write(const Mode& mode)
{
    // The style may have been deleted since the field was typed in: the change goes nowhere.
    if (mode.id != m_modeId || !this->mode())
        return;
    // editMode puts the change in the list and triggers modeChanged here. saveMode then stores it
    // at its list position. If the save fails, the in-memory change remains and the view model
    // shows its error toast.
    m_services.modes.editMode(mode);
    m_services.modes.saveMode(mode);
}

void ModeDetailView::modeChanged()
{
    const std::optional<Mode> current = mode();
    // With no bound mode listed, the fields are left untouched.
    if (!current)
        return;
    m_name->setBoundText(current->name);
    m_trigger->setBoundText(current->voiceTrigger.value_or(QString()));
    m_prompt->setBoundText(current->prompt);
    // Rows are rebuilt only when the app or website lists differ from the shown ones. Typing in
    // the name or prompt therefore never recreates the icon rows.
    if (current->apps != m_shownApps || current->websites != m_shownWebsites)
        rebuildEntries(*current);
}

void ModeDetailView::rebuildEntries(const Mode& mode)
{
    // The layout is emptied from the front. Each widget is hidden at once and deleted later,
    // because the removal may come from a click inside that very row.
    while (QLayoutItem* item = m_entriesLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const QString& app : mode.apps) {
        // The icon is created without a parent; adding it to the row's layout makes the row its
        // parent.
        auto* icon = new AppIconView(app, m_services.appIcons, 26);
        m_entriesLayout->addWidget(new EntryRow(icon, app, false, [this, app] { removeApp(app); }, m_entries));
    }
    for (const QString& domain : mode.websites) {
        auto* icon = new WebsiteFaviconView(domain, m_services.favicons, 26);
        m_entriesLayout->addWidget(new EntryRow(icon, domain, true, [this, domain] { removeWebsite(domain); }, m_entries));
    }
    m_shownApps = mode.apps;
    m_shownWebsites = mode.websites;
    // The list area shows only when there is at least one application or website.
    m_entries->setVisible(!mode.apps.isEmpty() || !mode.websites.isEmpty());
}

void ModeDetailView::addApp(const QString& name)
{
    std::optional<Mode> edited = mode();
    if (!edited)
        return;
    // An application may belong to only one mode. If another mode lists exactly this name, the
    // alert opens and nothing is added.
    for (const Mode& other : m_services.modes.modes()) {
        if (other.id == edited->id || !other.apps.contains(name))
            continue;
        // One alert is reused while it is open, with its text replaced. When it closes it is
        // deleted and the pointer is cleared, so the next duplicate gets a new one.
        if (!m_duplicateAlert) {
            m_duplicateAlert = new QMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok, this);
            m_duplicateAlert->setObjectName(QStringLiteral("styleEditor.duplicateAlert"));
            connect(m_duplicateAlert, &QDialog::finished, this, [this] {
                m_duplicateAlert->deleteLater();
                m_duplicateAlert = nullptr;
            });
        }
        m_duplicateAlert->setWindowTitle(tr("App Already in Use"));
        m_duplicateAlert->setText(tr("App Already in Use"));
        m_duplicateAlert->setInformativeText(
            tr("The app \"%1\" is already configured in the \"%2\" mode. Each app can only be used in one mode to avoid conflicts.")
                .arg(name, other.name));
        // open() shows the alert without blocking, so this method returns at once.
        m_duplicateAlert->open();
        return;
    }
    // A name already in this mode is ignored silently.
    if (edited->apps.contains(name))
        return;
    edited->apps.append(name);
    write(*edited);
    // Requesting the icon now means the new row's icon view, which listens for cacheChanged, fills
    // in once the lookup finishes.
    m_services.appIcons.icon(name);
}

void ModeDetailView::removeApp(const QString& name)
{
    if (std::optional<Mode> edited = mode()) {
        // removeAll drops every copy of the name, so duplicates in the list disappear together.
        edited->apps.removeAll(name);
        write(*edited);
    }
}

void ModeDetailView::removeWebsite(const QString& domain)
{
    if (std::optional<Mode> edited = mode()) {
        edited->websites.removeAll(domain);
        write(*edited);
    }
}

void ModeDetailView::updateRunButton()
{
    // Whitespace-only input leaves the button disabled, matching the trimmed text that runTest
    // sends.
    m_run->setEnabled(!m_testInput->text().trimmed().isEmpty());
}

void ModeDetailView::runTest()
{
    const std::optional<Mode> tested = mode();
    const QString prompt = tested ? tested->prompt : QString();
    // The missing prompt is checked before the running guard, so this message can appear while an
    // earlier test is still waiting.
    if (prompt.isEmpty()) {
        m_testError->setText(tr("Please add a custom prompt to this mode first."));
        m_testError->show();
        return;
    }
    // Only one test runs at a time; further presses are ignored until the reply arrives.
    if (m_testRunning)
        return;
    m_testError->hide();
    m_testError->clear();
    m_result->hide();
    m_testOutput->setBoundText(QString());
    m_testRunning = true;
    m_run->hide();
    m_testing->show();
    // The coroutine is not awaited here. sendTest restores the buttons and shows the result or
    // error when the reply comes.
    sendTest(m_testInput->text().trimmed(), kInstructionStart + prompt + kInstructionEnd);
}

QCoro::Task<> ModeDetailView::sendTest(QString text, QString instruction)
{
    // The QPointer becomes null if the editor is destroyed while the coroutine waits, so no member
    // is touched after that.
    QPointer<ModeDetailView> self(this);
    std::optional<QString> reply;
    // Without a runTest service the reply stays empty, which reaches the failure message below.
    if (m_services.runTest)
        reply = co_await m_services.runTest(std::move(text), std::move(instruction));
    // The editor may be gone by the time the reply comes: the reply is dropped with it.
    if (!self)
        co_return;
    m_testRunning = false;
    m_testing->hide();
    m_run->show();
    // An empty reply means the test failed, and it is reported the same way as a missing service.
    if (!reply) {
        m_testError->setText(tr("Failed to process test. Please try again."));
        m_testError->show();
        co_return;
    }
    m_testOutput->setBoundText(*reply);
    m_result->show();
}

void ModeDetailView::copyOutput()
{
    // The text copied is what the output editor shows, which is the last reply.
    m_services.pasteboard.setText(m_testOutput->text());
    setCopyFeedback(true);
    // Each press ends its own confirmation; a later press does not extend an earlier one.
    m_services.scheduler.callAfter(copyFeedbackMs, this, [this] { setCopyFeedback(false); });
}

void ModeDetailView::setCopyFeedback(bool shown)
{
    // The label and symbol swap between the confirmation and the normal copy label.
    if (shown)
        m_copy->setLabel(tr("Copied!"), QStringLiteral("checkmark.circle.fill"));
    else
        m_copy->setLabel(tr("Copy Output"), QStringLiteral("doc.on.doc"));
}

#include "moc_ModeDetailView.cpp"
