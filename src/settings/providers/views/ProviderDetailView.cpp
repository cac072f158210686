/*
 * Builds the OpenAI detail page inside a scroll area, wires its widgets to a
 * ProviderDetailViewModel it owns, and redraws the page from that model in refresh(). User actions
 * flow into the model through setApiKey, setSelectedModel, saveAndVerify and
 * setShowingDeleteConfirmation. The model's apiKeyChanged, stateChanged and selectedModelChanged
 * signals call refresh back, which shows or hides sections, retones the status box and opens or
 * closes the delete sheet. showEvent asks the model to check the stored key each time the page
 * appears. The delete sheet is created and destroyed only in showDeleteSheet, with m_deleteSheet
 * recording whether one exists.
 */
#include "settings/providers/views/ProviderDetailView.h"

#include "settings/providers/ProviderDetailViewModel.h"
#include "settings/providers/views/ProviderActionButton.h"
#include "settings/providers/views/ProviderCard.h"
#include "settings/providers/views/ProviderColors.h"
#include "settings/providers/views/ProviderKeyDeleteConfirmationView.h"
#include "settings/providers/views/ProviderLinkButton.h"
#include "settings/providers/views/ProviderSymbol.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolTile.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using Status = ProviderDetailViewModel::ValidationStatus;

namespace {

// Section heading: a demi-bold label at body size in the primary text colour, used for "API Key",
// "Model Selection" and the configured card's title.
KitLabel* headline(const QString& text, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(AppTheme::bodyTextSize(), QFont::DemiBold), ProviderColors::primaryText(), parent);
}

// Small wrapped text in a colour the caller picks, e.g. red for the keys problem and secondary
// text for notes and the status detail.
KitLabel* caption(const QString& text, const DynamicColor& color, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::captionFont(), color, parent);
    label->setWordWrap(true);
    return label;
}

QFont titleFont()
{
    QFont font = AppTheme::title2Font();
    font.setBold(true);
    return font;
}

// A card of the page: the tile surface with a hairline border.
ProviderCard* tileCard(QWidget* parent)
{
    // The same card is used for the key field and the model row, so both sections share fill,
    // border and corner.
    return new ProviderCard(LoftPalette::cardFill(), 1.0, LoftPalette::hairline(), 1.0, 12, parent);
}

} // namespace

// The model is parented to this view, so it lives and dies with the page. Widgets are built first,
// signals are wired after all members exist, and refresh() runs last so visibility matches the
// model before the first show.
ProviderDetailView::ProviderDetailView(ProviderConnection& connection, UserDefaults& defaults, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_model(new ProviderDetailViewModel(connection, defaults, scheduler, this))
{
    setObjectName(QStringLiteral("providerDetail"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("providerDetail.scroll"));
    scroll->setAccessibleName(tr("Provider details"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport does not paint its own background, so only the page's card shows behind the
    // content.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    // The scroll area fills what it is given; the card behind the page shows through instead.
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    // 1. Back.
    auto* back = new ProviderLinkButton(tr("AI Assistant"), QStringLiteral("chevron.left"), ProviderColors::secondaryText(), AppTheme::bodyFont(), page);
    back->setObjectName(QStringLiteral("providerDetail.back"));
    // The page only forwards the click; whoever shows it decides what going back means.
    connect(back, &QPushButton::clicked, this, &ProviderDetailView::backRequested);
    column->addWidget(back, 0, Qt::AlignLeft);

    // 2. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* tile = new SymbolTile(QStringLiteral("sparkles.2"), 56, 12, 28, page);
    tile->setColors(NamedColor::accent(), NamedColor::accent(), 0.1);
    header->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new KitLabel(QStringLiteral("OpenAI"), titleFont(), ProviderColors::primaryText(), page));
    auto* subtitle = new KitLabel(tr("Access OpenAI models for assistant commands and AI editing."), AppTheme::bodyFont(),
                                  LoftPalette::secondaryText(), page);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // 3. Configured card.
    m_configured = new ProviderCard(ProviderColors::green(), 0.1, ProviderColors::green(), 0.3, 8, page);
    m_configured->setObjectName(QStringLiteral("providerDetail.configured"));
    auto* configuredRow = new QHBoxLayout(m_configured);
    configuredRow->setContentsMargins(12, 12, 12, 12);
    configuredRow->setSpacing(12);
    configuredRow->addWidget(new ProviderSymbol(QStringLiteral("checkmark.shield.fill"), 24, ProviderColors::green(), m_configured));
    auto* configuredTexts = new QVBoxLayout;
    configuredTexts->setSpacing(2);
    configuredTexts->addWidget(headline(tr("Active & Configured"), m_configured));
    configuredTexts->addWidget(caption(tr("Your API key is saved and verified."), LoftPalette::secondaryText(), m_configured));
    configuredRow->addLayout(configuredTexts, 1);
    column->addWidget(m_configured);

    // 4. Key section.
    auto* keySection = new QVBoxLayout;
    keySection->setSpacing(8);
    keySection->addWidget(headline(tr("API Key"), page));
    auto* fieldCard = tileCard(page);
    auto* fieldLayout = new QVBoxLayout(fieldCard);
    fieldLayout->setContentsMargins(16, 16, 16, 16);
    auto* fieldFrame = new ProviderCard(NamedColor::formBackground(), 1.0, ProviderColors::gray(), 0.2, 8, fieldCard);
    auto* fieldFrameLayout = new QHBoxLayout(fieldFrame);
    fieldFrameLayout->setContentsMargins(10, 10, 20, 10);
    m_keyField = new QLineEdit(fieldFrame);
    m_keyField->setObjectName(QStringLiteral("providerDetail.keyField"));
    m_keyField->setAccessibleName(tr("API Key"));
    // Password echo keeps the typed key hidden on screen.
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(tr("Enter new API Key"));
    m_keyField->setFrame(false);
    m_keyField->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent background lets the form-coloured frame around the field show through instead
    // of the line edit's own fill.
    m_keyField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // PaletteBinding keeps the text colour in step with the appearance instead of setting it once.
    PaletteBinding::bind(m_keyField, QPalette::Text, ProviderColors::primaryText());
    fieldFrameLayout->addWidget(m_keyField);
    fieldLayout->addWidget(fieldFrame);
    keySection->addWidget(fieldCard);
    auto* keyNote = caption(tr("Keys are stored securely in your desktop's keyring (the Secret Service)."), LoftPalette::secondaryText(), page);
    keyNote->setContentsMargins(4, 0, 0, 0);
    keySection->addWidget(keyNote);
    // Why the saved keys could not be read, while that is so.
    m_keysProblem = caption(QString(), ProviderColors::red(), page);
    m_keysProblem->setObjectName(QStringLiteral("providerDetail.keysProblem"));
    m_keysProblem->setWordWrap(true);
    m_keysProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_keysProblem->setContentsMargins(4, 0, 0, 0);
    // Starts hidden; refresh() shows it only while the model reports a non-empty keysProblem.
    m_keysProblem->hide();
    keySection->addWidget(m_keysProblem);
    column->addLayout(keySection);

    // 5. Model section.
    m_modelSection = new QWidget(page);
    m_modelSection->setObjectName(QStringLiteral("providerDetail.modelSection"));
    auto* modelColumn = new QVBoxLayout(m_modelSection);
    modelColumn->setContentsMargins(0, 0, 0, 0);
    modelColumn->setSpacing(8);
    modelColumn->addWidget(headline(tr("Model Selection"), m_modelSection));
    auto* modelCard = tileCard(m_modelSection);
    auto* modelRow = new QHBoxLayout(modelCard);
    modelRow->setContentsMargins(16, 16, 16, 16);
    auto* modelLabel = new KitLabel(tr("Default Model"), AppTheme::bodyFont(), ProviderColors::primaryText(), modelCard);
    modelRow->addWidget(modelLabel);
    m_modelPicker = new QComboBox(modelCard);
    m_modelPicker->setObjectName(QStringLiteral("providerDetail.modelPicker"));
    m_modelPicker->setAccessibleName(tr("Default Model"));
    for (const LLMModelDefinition& model : ProviderDetailViewModel::models())
        m_modelPicker->addItem(model.displayName, model.id);
    modelRow->addWidget(m_modelPicker, 1);
    modelColumn->addWidget(modelCard);
    column->addWidget(m_modelSection);
    // activated fires only on a user choice, not when refresh() calls setCurrentIndex, so
    // refreshing never writes back into the model.
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) { m_model->setSelectedModel(m_modelPicker->itemData(index).toString()); });

    // 6. Action block.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    // Keyring hint is shown and hidden together with the save button (see offerSave in refresh()).
    m_hint = new QWidget(page);
    auto* hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(16, 0, 16, 0);
    hintRow->setSpacing(6);
    auto* hintSymbol = new ProviderSymbol(QStringLiteral("lock.shield"), 10, LoftPalette::secondaryText(), m_hint);
    hintSymbol->setContentsMargins(0, 2, 0, 0);
    hintRow->addWidget(hintSymbol, 0, Qt::AlignTop);
    auto* hintText = new KitLabel(tr("API keys are stored securely in your desktop's keyring. You may be asked to unlock it to allow access."),
                                  AppTheme::font(11), LoftPalette::secondaryText(), m_hint);
    hintText->setWordWrap(true);
    hintRow->addWidget(hintText, 1);
    actions->addWidget(m_hint);

    // Text flips with the appearance: black on dark, white on light, to stand against the accent
    // fill.
    const DynamicColor saveText(QString(), [](Appearance appearance) { return appearance == Appearance::dark ? QColor(Qt::black) : QColor(Qt::white); });
    m_save = new ProviderActionButton(tr("Save & Verify"),
                                      {NamedColor::accent(), saveText, std::nullopt, DynamicColor::fixed(AppTheme::withOpacity(QColor(142, 142, 147), 0.3)),
                                       ProviderColors::gray(), 8, 10, AppTheme::font(AppTheme::bodyTextSize(), QFont::Medium)},
                                      page);
    m_save->setObjectName(QStringLiteral("providerDetail.save"));
    actions->addWidget(m_save);
    // Same faint red fill is passed in two places of the delete button's style.
    const DynamicColor redFill = DynamicColor::fixed(AppTheme::withOpacity(AppTheme::danger(), 0.1));
    m_delete = new ProviderActionButton(tr("Delete Key"),
                                        {redFill, ProviderColors::red(), DynamicColor::fixed(AppTheme::withOpacity(AppTheme::danger(), 0.3)), redFill,
                                         ProviderColors::red(), 8, 10, AppTheme::font(AppTheme::bodyTextSize(), QFont::Medium)},
                                        page);
    m_delete->setObjectName(QStringLiteral("providerDetail.delete"));
    actions->addWidget(m_delete);
    column->addLayout(actions);

    // 7. Status box.
    m_status = new ProviderCard(ProviderColors::green(), 0.1, ProviderColors::green(), 0.3, 8, page);
    m_status->setObjectName(QStringLiteral("providerDetail.status"));
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(12, 12, 12, 12);
    statusRow->setSpacing(8);
    m_statusSymbol = new ProviderSymbol(QStringLiteral("checkmark.circle.fill"), 16, ProviderColors::green(), m_status);
    statusRow->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(2);
    m_statusTitle = new KitLabel(QString(), AppTheme::bodyBoldFont(), ProviderColors::green(), m_status);
    m_statusTitle->setObjectName(QStringLiteral("providerDetail.statusTitle"));
    m_statusTitle->setWordWrap(true);
    m_statusDetail = caption(QString(), LoftPalette::secondaryText(), m_status);
    m_statusDetail->setObjectName(QStringLiteral("providerDetail.statusDetail"));
    m_statusDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusTexts->addWidget(m_statusTitle);
    statusTexts->addWidget(m_statusDetail);
    statusRow->addLayout(statusTexts, 1);
    column->addWidget(m_status);

    // 8, 9. The link to the provider's key page.
    column->addStretch(1);
    auto* link = new ProviderLinkButton(tr("Get API Key for OpenAI"), QStringLiteral("arrow.up.right"), NamedColor::accent(), AppTheme::font(13), page);
    link->setObjectName(QStringLiteral("providerDetail.getKey"));
    // Right-to-left direction puts the arrow icon after the text rather than before it.
    link->setLayoutDirection(Qt::RightToLeft);
    link->setContentsMargins(0, 16, 0, 0);
    // Opens apiKeysAddress through QDesktopServices, i.e. in the desktop's default handler for the
    // link.
    connect(link, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(apiKeysAddress))); });
    column->addWidget(link, 0, Qt::AlignHCenter);

    // Return in the field does nothing: only the button saves.
    connect(m_keyField, &QLineEdit::textEdited, m_model, &ProviderDetailViewModel::setApiKey);
    connect(m_model, &ProviderDetailViewModel::apiKeyChanged, this, [this](const QString& key) {
        // Comparing first avoids resetting the text and cursor when the model echoes back the key
        // the user just typed.
        if (m_keyField->text() != key)
            m_keyField->setText(key);
        refresh();
    });
    connect(m_model, &ProviderDetailViewModel::stateChanged, this, &ProviderDetailView::refresh);
    connect(m_model, &ProviderDetailViewModel::selectedModelChanged, this, &ProviderDetailView::refresh);
    // m_model is the connection context, so these connections end with the model.
    connect(m_save, &QAbstractButton::clicked, m_model, [this] { m_model->saveAndVerify(); });
    // Delete does not remove anything here: it only raises the model's confirmation flag, and
    // refresh() then opens the sheet.
    connect(m_delete, &QAbstractButton::clicked, m_model, [this] { m_model->setShowingDeleteConfirmation(true); });
    // Initial pass so visibility and texts match the model before any signal arrives.
    refresh();
}

QWidget* ProviderDetailView::configuredCard() const
{
    return m_configured;
}

QWidget* ProviderDetailView::statusBox() const
{
    return m_status;
}

QString ProviderDetailView::statusTitle() const
{
    return m_statusTitle->text();
}

QString ProviderDetailView::keysProblem() const
{
    // The label keeps its last text while hidden, so the hidden state is reported as empty rather
    // than that text.
    return m_keysProblem->isHidden() ? QString() : m_keysProblem->text();
}

QString ProviderDetailView::statusDetail() const
{
    return m_statusDetail->text();
}

void ProviderDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs after the base handler on every show, so a key stored or removed elsewhere is picked up
    // when the page returns.
    m_model->checkStoredKey();
}

// Derives every visible state from the model alone and can be called any number of times; each
// model signal simply reruns it.
void ProviderDetailView::refresh()
{
    const ProviderDetailViewModel& model = *m_model;
    const bool stored = model.hasStoredKey();
    m_configured->setVisible(stored);
    m_modelSection->setVisible(stored);
    m_keysProblem->setText(model.keysProblem());
    // Text is set even when empty; visibility alone decides whether the problem shows.
    m_keysProblem->setVisible(!model.keysProblem().isEmpty());
    const int index = m_modelPicker->findData(model.selectedModel());
    // findData gives -1 when the model's id is not in the list, and index -1 leaves the picker
    // with no selection.
    m_modelPicker->setCurrentIndex(index);

    // No stored key: save shown. Stored key and an empty field: delete shown instead. Stored key
    // and a newly typed key: save shown again, to replace it.
    const bool offerSave = !stored || !model.apiKey().isEmpty();
    m_hint->setVisible(offerSave);
    m_save->setVisible(offerSave);
    m_save->setEnabled(model.canSave());
    m_save->setBusy(model.isValidating());
    m_delete->setVisible(!offerSave);
    // Both buttons show busy while validating, whichever of the two is visible.
    m_delete->setBusy(model.isValidating());

    const Status status = model.validationStatus();
    // Hidden only when there is no validation status and nothing is saved; Status::none with a
    // saved key shows "Key saved to keyring".
    m_status->setVisible(status != Status::none || model.isSaved());
    const bool failed = status == Status::failure;
    // Red only on failure; validating, success and the saved state all use green.
    const DynamicColor tone = failed ? ProviderColors::red() : ProviderColors::green();
    m_status->setColors(tone, 0.1, tone, 0.3);
    m_statusTitle->setColor(tone);
    // No symbol while validating; the title carries the message alone.
    m_statusSymbol->setVisible(status != Status::validating);
    // In none and validating states the detail keeps whatever text it had but stays hidden.
    m_statusDetail->setVisible(status == Status::success || failed);
    switch (status) {
    case Status::none:
        m_statusSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"), tone);
        m_statusTitle->setFont(AppTheme::font(13));
        m_statusTitle->setText(tr("Key saved to keyring"));
        break;
    case Status::validating:
        m_statusTitle->setFont(AppTheme::bodyFont());
        // Overrides the tone set above, so the validating title is grey, not green.
        m_statusTitle->setColor(LoftPalette::secondaryText());
        m_statusTitle->setText(tr("Connecting to service..."));
        break;
    case Status::success:
        m_statusSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"), tone);
        m_statusTitle->setFont(AppTheme::bodyBoldFont());
        m_statusTitle->setText(tr("Valid API Key"));
        m_statusDetail->setText(tr("Successfully connected"));
        break;
    case Status::failure:
        m_statusSymbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), tone);
        m_statusTitle->setFont(AppTheme::bodyBoldFont());
        m_statusTitle->setText(tr("Validation Failed"));
        m_statusDetail->setText(model.validationMessage());
        break;
    }
    // Sheet presence follows the model's flag on every refresh.
    showDeleteSheet(model.showingDeleteConfirmation());
}

void ProviderDetailView::showDeleteSheet(bool show)
{
    // Already in the wanted state: repeated refreshes neither stack sheets nor close one twice.
    if (show == (m_deleteSheet != nullptr))
        return;
    if (!show) {
        ProviderKeyDeleteConfirmationView* sheet = m_deleteSheet;
        // Cleared before close(): closing a QDialog goes through reject(), which can run the
        // cancel callback and re-enter refresh(); with the member already null, that nested call
        // sees the closed state and returns.
        m_deleteSheet = nullptr;
        sheet->close();
        // deleteLater, because this can run inside a call chain started by the sheet's own
        // buttons, where deleting it at once would destroy an object still in use.
        sheet->deleteLater();
        return;
    }
    // Confirm asks the model to delete the key; cancel only lowers the confirmation flag. Parented
    // to this page so it covers the page's window and takes its appearance.
    m_deleteSheet = new ProviderKeyDeleteConfirmationView(
        QStringLiteral("OpenAI"),
        [this] {
            m_model->deleteKey();
        },
        [this] { m_model->setShowingDeleteConfirmation(false); }, this);
    // open() shows the window-modal sheet without blocking, so the page keeps running its event
    // handlers.
    m_deleteSheet->open();
}

#include "moc_ProviderDetailView.cpp"
