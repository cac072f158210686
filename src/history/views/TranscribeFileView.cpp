/*
 * Builds the import page, a scrollable column with a header, an options card, a drop zone beside a
 * result card, and an action row, and ties every control to TranscribeFileViewModel. User input
 * from the combo box, check boxes, buttons, drops and the file dialog calls into the view model.
 * The model's stateChanged signal runs sync, which copies the model's state into the widgets and
 * then opens any dialog or alert the state asks for. sync sets a value that emits a signal only
 * when the value differs, so a widget calls back into the model only with the model's own value.
 * While a run is going, a timer refreshes the elapsed time, and palette changes rebuild the
 * colours that are held as fixed style-sheet text.
 */
#include "history/views/TranscribeFileView.h"

#include "history/TranscribeFileViewModel.h"
#include "history/views/DropZone.h"
#include "history/views/ProgressBar.h"
#include "history/views/TidyUpDialogView.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolTile.h"
#include "ui/kit/WrappingLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Digits of equal width, for times that count up.
QFont monospacedDigits(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

SymbolTile* symbol(const QString& name, int size, const DynamicColor& color, QWidget* parent)
{
    auto* tile = new SymbolTile(name, size + 2, 0, size, parent);
    tile->setColors(DynamicColor::fixed(Qt::transparent), color);
    return tile;
}

QString languageName(const QString& code)
{
    // An unknown code yields the C locale, so the raw code is shown. For example, "de" shows as
    // "German".
    const QLocale language(code);
    if (language.language() == QLocale::C)
        return code;
    const QString name = QLocale::languageToString(language.language());
    return name.isEmpty() ? code : name;
}

} // namespace

QString TranscribeFileView::speakerCaption()
{
    return QStringLiteral("Runs on the local engine");
}

TranscribeFileView::TranscribeFileView(TranscribeFileViewModel& viewModel, ApiKeySheetFactory apiKeySheet, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_makeApiKeySheet(std::move(apiKeySheet))
    , m_elapsedTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("transcribeFileView"));
    // The page scrolls when the window is too low for its cards; it never scrolls sideways.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("transcribeFileView.scroll"));
    scroll->setAccessibleName(QStringLiteral("Import"));
    // The content follows the viewport's width; with the horizontal bar off, wide content is
    // squeezed rather than scrolled.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the page's controls, not to the scroll area.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport and the content do not fill their backgrounds, so the page's background shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    column->addWidget(new LoftPageHeader(QStringLiteral("Import"),
                                     QStringLiteral("Drop an audio or video file to transcribe it locally. Supports WAV, MP3, M4A, AIFF, MP4, MOV and more."), this));

    // Options card.
    auto* options = new LoftSectionCard(std::nullopt, std::nullopt, 22, 24, this);
    // The options wrap onto a second line in a narrow window; the model and its button stay at
    // the end of their line.
    auto* optionRow = new WrappingLayout(16, 12);
    options->bodyLayout()->addLayout(optionRow);
    auto* pickerCard = new OutlinedCard(14, 12, options);
    QHBoxLayout* pickerLayout = pickerCard->contentLayout();
    m_language = new QComboBox(pickerCard);
    m_language->setObjectName(QStringLiteral("transcribeFileView.language"));
    m_language->setAccessibleName(QStringLiteral("Source language"));
    m_language->setMinimumWidth(140);
    // The item text is a display name and the item data is the code. sync and the index handler
    // both use the data, so the display text never reaches the model.
    for (const QString& code : TranscribeFileViewModel::supportedLanguages())
        m_language->addItem(languageName(code), code);
    pickerLayout->addWidget(m_language);
    optionRow->addWidget(pickerCard);
    m_translate = new QCheckBox(QStringLiteral("Translate to English"), options);
    m_translate->setObjectName(QStringLiteral("transcribeFileView.translate"));
    m_translate->setAccessibleName(m_translate->text());
    m_translate->setFont(AppTheme::font(12));
    PaletteBinding::bind(m_translate, QPalette::WindowText, LoftPalette::primaryText());
    optionRow->addWidget(m_translate);
    // The speaker switch with its caption: one piece that never splits across lines.
    auto* speakers = new QWidget(options);
    auto* speakersRow = new QHBoxLayout(speakers);
    speakersRow->setContentsMargins(0, 0, 0, 0);
    speakersRow->setSpacing(16);
    m_identifySpeakers = new QCheckBox(QStringLiteral("Identify speakers"), speakers);
    m_identifySpeakers->setObjectName(QStringLiteral("transcribeFileView.identifySpeakers"));
    m_identifySpeakers->setAccessibleName(m_identifySpeakers->text());
    m_identifySpeakers->setFont(AppTheme::font(12));
    PaletteBinding::bind(m_identifySpeakers, QPalette::WindowText, LoftPalette::primaryText());
    speakersRow->addWidget(m_identifySpeakers);
    m_caption = new KitLabel(speakerCaption(), AppTheme::font(10, QFont::Medium), LoftPalette::secondaryText(), speakers);
    m_caption->setObjectName(QStringLiteral("transcribeFileView.speakerCaption"));
    m_caption->setContentsMargins(6, 2, 6, 2);
    m_caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    speakersRow->addWidget(m_caption, 0, Qt::AlignVCenter);
    optionRow->addWidget(speakers);
    m_modelChip = new KitLabel(QString(), AppTheme::font(11, QFont::Medium), LoftPalette::secondaryText(), options);
    m_modelChip->setObjectName(QStringLiteral("transcribeFileView.modelChip"));
    m_modelChip->setContentsMargins(10, 5, 10, 5);
    m_modelChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    optionRow->addWidget(m_modelChip, Qt::AlignRight);
    auto* viewModels = new LoftPillButton(QStringLiteral("View Models"), QStringLiteral("square.3.layers.3d"), false, false, options);
    viewModels->setObjectName(QStringLiteral("transcribeFileView.viewModels"));
    optionRow->addWidget(viewModels, Qt::AlignRight);
    column->addWidget(options);

    // The drop zone beside the result.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    auto* dropCard = new LoftGlassCard(22, 0, this);
    m_dropZone = new DropZone(dropCard);
    dropCard->contentLayout()->addWidget(m_dropZone);
    // Equal stretch gives the drop card and the result card the same width.
    cards->addWidget(dropCard, 1);

    auto* result = new LoftSectionCard(std::nullopt, std::nullopt, 22, 0, this);
    result->setObjectName(QStringLiteral("transcribeFileView.result"));
    QVBoxLayout* resultLayout = result->bodyLayout();
    resultLayout->setSpacing(0);
    m_placeholder = new KitLabel(QStringLiteral("Transcribed text will appear here"), AppTheme::font(13), LoftPalette::tertiaryText(), result);
    m_placeholder->setAlignment(Qt::AlignCenter);
    // The placeholder and the transcript card are never shown together: sync shows the placeholder
    // only when there is no text and no run, and the transcript only when there is text.
    resultLayout->addWidget(m_placeholder, 1);
    m_transcriptCard = new OutlinedCard(14, 0, result);
    QHBoxLayout* transcriptLayout = m_transcriptCard->contentLayout();
    m_transcript = new QPlainTextEdit(m_transcriptCard);
    m_transcript->setObjectName(QStringLiteral("transcribeFileView.transcript"));
    // The transcript is read-only, but mouse and keyboard can still select it for copying.
    m_transcript->setReadOnly(true);
    m_transcript->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_transcript->setFrameShape(QFrame::NoFrame);
    m_transcript->setFont(AppTheme::font(13));
    PaletteBinding::bind(m_transcript, QPalette::Text, LoftPalette::primaryText());
    m_transcript->document()->setDocumentMargin(12);
    // A transparent Base lets the outlined card show behind the text.
    PaletteBinding::bind(m_transcript, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    transcriptLayout->addWidget(m_transcript);
    auto* transcriptHolder = new QVBoxLayout;
    transcriptHolder->setContentsMargins(16, 16, 16, 16);
    transcriptHolder->addWidget(m_transcriptCard);
    resultLayout->addLayout(transcriptHolder, 1);
    // Takes the card's height only while neither the placeholder nor the transcript is shown, so
    // the progress stays at the bottom.
    resultLayout->addStretch(0);

    m_progressPanel = new QWidget(result);
    m_progressPanel->setObjectName(QStringLiteral("transcribeFileView.progress"));
    auto* progressColumn = new QVBoxLayout(m_progressPanel);
    progressColumn->setContentsMargins(16, 0, 16, 14);
    progressColumn->setSpacing(8);
    auto* progressLine = new QHBoxLayout;
    auto* transcribing = new KitLabel(QStringLiteral("Transcribing..."), AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), m_progressPanel);
    progressLine->addWidget(transcribing);
    progressLine->addStretch();
    // Fixed-width digits keep the counter from shifting as it ticks.
    m_elapsed = new KitLabel(QString(), monospacedDigits(12, QFont::Medium), LoftPalette::primaryText(), m_progressPanel);
    m_elapsed->setObjectName(QStringLiteral("transcribeFileView.elapsed"));
    progressLine->addWidget(m_elapsed);
    progressColumn->addLayout(progressLine);
    m_progressBar = new ProgressBar(m_progressPanel);
    progressColumn->addWidget(m_progressBar);
    resultLayout->addWidget(m_progressPanel);

    m_completionBar = new QWidget(result);
    m_completionBar->setObjectName(QStringLiteral("transcribeFileView.completion"));
    // Filling the Window role with the hairline colour tints the whole completion strip.
    m_completionBar->setAutoFillBackground(true);
    PaletteBinding::bind(m_completionBar, QPalette::Window, LoftPalette::hairline());
    auto* completionRow = new QHBoxLayout(m_completionBar);
    completionRow->setContentsMargins(16, 10, 16, 10);
    completionRow->setSpacing(6);
    completionRow->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), 12, LoftPalette::primaryText(), m_completionBar));
    completionRow->addWidget(new KitLabel(QStringLiteral("Completed in"), AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), m_completionBar));
    m_completionTime = new KitLabel(QString(), monospacedDigits(13, QFont::Bold), LoftPalette::primaryText(), m_completionBar);
    m_completionTime->setObjectName(QStringLiteral("transcribeFileView.completionTime"));
    completionRow->addWidget(m_completionTime);
    m_completionModel = new KitLabel(QString(), AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), m_completionBar);
    completionRow->addWidget(m_completionModel);
    completionRow->addStretch();
    resultLayout->addWidget(m_completionBar);
    cards->addWidget(result, 1);
    column->addLayout(cards, 1);

    // Action row: history and the result's state on the left, the result's actions on the right;
    // the actions move onto a line of their own in a narrow window.
    auto* actions = new WrappingLayout(10, 10);
    auto* leading = new QWidget(this);
    // The leading group expands, which pushes the trailing actions to the right edge when both
    // share a line.
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(10);
    auto* viewHistory = new LoftPillButton(QStringLiteral("View History"), QStringLiteral("clock.arrow.circlepath"), false, false, leading);
    viewHistory->setObjectName(QStringLiteral("transcribeFileView.viewHistory"));
    leadingRow->addWidget(viewHistory);
    m_reset = new QToolButton(leading);
    m_reset->setObjectName(QStringLiteral("transcribeFileView.reset"));
    m_reset->setAutoRaise(true);
    m_reset->setIconSize(QSize(12, 12));
    m_reset->setAccessibleName(QStringLiteral("Clear result"));
    m_reset->setToolTip(QStringLiteral("Clear result"));
    leadingRow->addWidget(m_reset);
    m_errorRow = new QWidget(leading);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(10, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, LoftPalette::secondaryText(), m_errorRow));
    m_errorText = new KitLabel(QString(), AppTheme::font(11), LoftPalette::secondaryText(), m_errorRow);
    m_errorText->setObjectName(QStringLiteral("transcribeFileView.error"));
    m_errorText->setElideMode(Qt::ElideMiddle);
    // The Ignored horizontal policy lets a long error shrink, cut in the middle, instead of
    // widening the row.
    m_errorText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    errorLayout->addWidget(m_errorText, 1);
    leadingRow->addWidget(m_errorRow, 1);
    leadingRow->addStretch();
    actions->addWidget(leading);
    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    m_copy = new LoftPillButton(QStringLiteral("Copy Transcription"), QStringLiteral("doc.on.doc"), false, false, trailing);
    m_copy->setObjectName(QStringLiteral("transcribeFileView.copy"));
    trailingRow->addWidget(m_copy);
    m_format = new LoftPillButton(QStringLiteral("Format"), QStringLiteral("sparkles"), false, false, trailing);
    m_format->setObjectName(QStringLiteral("transcribeFileView.format"));
    trailingRow->addWidget(m_format);
    m_createNote = new LoftPillButton(QStringLiteral("Create Note"), QStringLiteral("note.text.badge.plus"), true, false, trailing);
    m_createNote->setObjectName(QStringLiteral("transcribeFileView.createNote"));
    trailingRow->addWidget(m_createNote);
    actions->addWidget(trailing, Qt::AlignRight);
    column->addLayout(actions);

    // The model receives the language code stored as item data, not the displayed name.
    connect(m_language, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_viewModel.setSelectedSourceLanguage(m_language->itemData(index).toString()); });
    connect(m_translate, &QCheckBox::toggled, this, [this](bool on) { m_viewModel.setTranslateToEnglish(on); });
    connect(m_identifySpeakers, &QCheckBox::toggled, this, [this](bool on) { m_viewModel.setIdentifySpeakers(on); });
    connect(viewModels, &QAbstractButton::clicked, this, [this] { m_viewModel.viewModels(); });
    connect(viewHistory, &QAbstractButton::clicked, this, [this] { m_viewModel.viewHistory(); });
    connect(m_reset, &QToolButton::clicked, this, [this] { m_viewModel.clearResult(); });
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_viewModel.copyTranscription(); });
    connect(m_format, &QAbstractButton::clicked, this, [this] { m_viewModel.requestTidyUp(); });
    connect(m_createNote, &QAbstractButton::clicked, this, [this] { m_viewModel.saveAsNote(); });
    connect(m_dropZone, &DropZone::draggingChanged, this, [this](bool dragging) { m_viewModel.setDragging(dragging); });
    connect(m_dropZone, &DropZone::fileDropped, this, [this](const QUrl& url) { m_viewModel.handleDroppedItem(url); });
    connect(m_dropZone, &DropZone::chooseFileRequested, this, &TranscribeFileView::chooseFile);
    // Every state change from the model passes through sync, which is the only place the widgets
    // are updated from the model.
    connect(&m_viewModel, &TranscribeFileViewModel::stateChanged, this, &TranscribeFileView::sync);
    // The timer fires every 100 ms, matching the 0.1 s resolution of the elapsed text.
    m_elapsedTimer->setInterval(100);
    connect(m_elapsedTimer, &QTimer::timeout, this, &TranscribeFileView::updateElapsed);
    // The colours and widget states are set before the page is first shown, so it never appears
    // with defaults.
    applyColors();
    sync();
}

TranscribeFileView::~TranscribeFileView() = default;

void TranscribeFileView::chooseFile()
{
    QStringList patterns;
    // Each extension is listed in both cases, for example "mp3" becomes "*.mp3 *.MP3", so
    // upper-case names also match where the filter is case-sensitive.
    for (const QString& extension : TranscribeFileViewModel::acceptedExtensions())
        patterns.append(QStringLiteral("*.") + extension + QStringLiteral(" *.") + extension.toUpper());
    auto* dialog = new QFileDialog(window(), QStringLiteral("Select Audio or Video File"));
    dialog->setObjectName(QStringLiteral("transcribeFileView.openDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // For example, the filter reads "Audio and video (*.mp3 *.MP3 *.wav *.WAV)".
    dialog->setNameFilter(QStringLiteral("Audio and video (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler checks that this view still exists and that the path is non-empty before passing
    // it to the model.
    const QPointer<TranscribeFileView> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty())
            self->m_viewModel.handleChosenFile(path);
    });
    // open() does not block, and the dialog deletes itself on close.
    dialog->open();
}

void TranscribeFileView::sync()
{
    const TranscribeFileViewModel& vm = m_viewModel;
    // Most of the enabled and visible states below depend on whether there is transcribed text.
    const bool hasText = !vm.transcribedText().isEmpty();

    // The index is set only when it differs, since setCurrentIndex emits currentIndexChanged,
    // which writes the language back to the model.
    if (const int index = m_language->findData(vm.selectedSourceLanguage()); index != m_language->currentIndex())
        m_language->setCurrentIndex(index);
    // The translate box is hidden for models without translation, but its checked state still
    // follows the model.
    m_translate->setVisible(vm.selectedModelSupportsTranslation());
    if (m_translate->isChecked() != vm.translateToEnglish())
        m_translate->setChecked(vm.translateToEnglish());
    if (m_identifySpeakers->isChecked() != vm.identifySpeakers())
        m_identifySpeakers->setChecked(vm.identifySpeakers());
    const std::optional<QString> model = vm.selectedModelShortName();
    // The chip is hidden when the model reports no selected model.
    m_modelChip->setVisible(model.has_value());
    m_modelChip->setText(model.value_or(QString()));

    // One import at a time: neither the button nor the drop target takes a file during a run.
    m_dropZone->chooseFileButton().setEnabled(!vm.isTranscribing());
    m_dropZone->setDropEnabled(!vm.isTranscribing());

    // The placeholder is hidden during a run, so the card then shows only the progress panel at
    // the bottom.
    m_placeholder->setVisible(!hasText && !vm.isTranscribing());
    m_transcriptCard->setVisible(hasText);
    if (m_transcript->toPlainText() != vm.transcribedText())
        m_transcript->setPlainText(vm.transcribedText());
    m_progressPanel->setVisible(vm.isTranscribing());
    // setProgress ignores a repeated value, so repeated syncs do not restart the fill animation.
    m_progressBar->setProgress(vm.progress());
    // The timer is started only when it is idle, because start() on a running QTimer restarts its
    // interval, and frequent syncs would then delay every tick.
    if (vm.isTranscribing() && !m_elapsedTimer->isActive())
        m_elapsedTimer->start();
    else if (!vm.isTranscribing())
        m_elapsedTimer->stop();
    // The label is refreshed at once instead of waiting for the first tick; it also hides when the
    // model reports no elapsed time.
    updateElapsed();
    // The completion strip needs a finished run, a recorded time and some text. For example, 12.34
    // shows as "12.3s".
    const bool completed = !vm.isTranscribing() && vm.transcriptionTime() && hasText;
    m_completionBar->setVisible(completed);
    if (completed)
        m_completionTime->setText(QString::asprintf("%0.1fs", *vm.transcriptionTime()));
    // The model name follows "Completed in", prefixed by a middle dot.
    m_completionModel->setVisible(model.has_value());
    m_completionModel->setText(model ? QStringLiteral("· ") + *model : QString());

    // Clearing is offered whenever there is text or a run in progress.
    m_reset->setEnabled(hasText || vm.isTranscribing());
    m_errorRow->setVisible(vm.errorMessage().has_value());
    // With no error the text is empty and the row is hidden.
    const QString error = vm.errorMessage().value_or(QString());
    m_errorText->setToolTip(error);
    m_errorText->setText(error);
    // While the model asks for feedback, the copy button swaps both its label and its symbol.
    m_copy->setLabel(vm.showCopiedFeedback() ? QStringLiteral("Copied!") : QStringLiteral("Copy Transcription"),
                     vm.showCopiedFeedback() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setEnabled(hasText);
    // While tidying, the button shows no symbol and is disabled, so a second tidy-up cannot start
    // from here.
    m_format->setLabel(vm.isTidyingUp() ? QStringLiteral("Formatting...") : QStringLiteral("Format"), vm.isTidyingUp() ? QString() : QStringLiteral("sparkles"));
    m_format->setEnabled(hasText && !vm.isTidyingUp());
    m_createNote->setLabel(vm.showNoteCreatedFeedback() ? QStringLiteral("Note Created!") : QStringLiteral("Create Note"),
                           vm.showNoteCreatedFeedback() ? QStringLiteral("checkmark") : QStringLiteral("note.text.badge.plus"));
    m_createNote->setEnabled(hasText);
    // Dialogs and alerts are opened last, once the widgets already reflect the state.
    syncPresentations();
}

void TranscribeFileView::syncPresentations()
{
    TranscribeFileViewModel& vm = m_viewModel;
    // The tidy-up dialog: one presentation per opening.
    if (vm.formatSheetData() && vm.formatSheetData()->id != m_shownSheetId && !m_tidyUpDialog) {
        m_shownSheetId = vm.formatSheetData()->id;
        // The dialog writes the names straight into the view model.
        m_tidyUpDialog = new TidyUpDialogView(vm.formatSheetData()->speakers, vm, this);
        m_tidyUpDialog->setAttribute(Qt::WA_DeleteOnClose);
        // The pointer is cleared before the model is told, so a sync that applyFormatSheet or
        // dismissFormatSheet triggers can open a new dialog.
        connect(m_tidyUpDialog, &QDialog::finished, this, [this](int result) {
            m_tidyUpDialog = nullptr;
            if (result == QDialog::Accepted)
                m_viewModel.applyFormatSheet();
            else
                m_viewModel.dismissFormatSheet();
        });
        m_tidyUpDialog->open();
    }
    // At most one alert is open at a time, and the model's error is cleared once it closes.
    if (vm.tidyUpError() && !m_tidyUpAlert) {
        m_tidyUpAlert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tidy Up Failed"), *vm.tidyUpError(), QMessageBox::NoButton, this);
        m_tidyUpAlert->setObjectName(QStringLiteral("transcribeFileView.tidyUpFailed"));
        m_tidyUpAlert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        m_tidyUpAlert->setAttribute(Qt::WA_DeleteOnClose);
        // Any way of closing the alert clears the error, so it does not reopen on the next sync.
        connect(m_tidyUpAlert, &QMessageBox::finished, this, [this] {
            m_tidyUpAlert = nullptr;
            m_viewModel.clearTidyUpError();
        });
        m_tidyUpAlert->open();
    }
    if (vm.showAPIKeyModal() && !m_apiKeySheet) {
        // The factory may be empty or return null; in either case a plain message box says where
        // to add the key.
        m_apiKeySheet = m_makeApiKeySheet ? m_makeApiKeySheet(this) : nullptr;
        if (!m_apiKeySheet) {
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("API Key Required"),
                                        QStringLiteral("Formatting uses OpenAI. Add your OpenAI API key in Settings → Providers."),
                                        QMessageBox::NoButton, this);
            box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            m_apiKeySheet = box;
        }
        // Whichever dialog was chosen deletes itself when closed.
        m_apiKeySheet->setAttribute(Qt::WA_DeleteOnClose);
        // Resetting the model's flag on close lets a later request show the sheet again.
        connect(m_apiKeySheet, &QDialog::finished, this, [this] {
            m_apiKeySheet = nullptr;
            m_viewModel.setShowAPIKeyModal(false);
        });
        m_apiKeySheet->open();
    }
}

void TranscribeFileView::updateElapsed()
{
    // For example, 3.14 seconds shows as "3.1s"; with no value the label is hidden.
    const std::optional<double> elapsed = m_viewModel.elapsedSeconds();
    m_elapsed->setVisible(elapsed.has_value());
    if (elapsed)
        m_elapsed->setText(QString::asprintf("%0.1fs", *elapsed));
}

void TranscribeFileView::hideEvent(QHideEvent* event)
{
    // Leaving the page (not minimising the window) stops a running import.
    if (!event->spontaneous())
        m_viewModel.pageDisappeared();
    QWidget::hideEvent(event);
}

void TranscribeFileView::changeEvent(QEvent* event)
{
    // The chips' colours are fixed text in style sheets and the reset icon is a pre-tinted image,
    // so neither follows a palette change unless rebuilt here.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void TranscribeFileView::applyColors()
{
    const Appearance appearance = KitPainter::appearance(this);
    // The two chips sit on the hairline colour; a style sheet draws the rounded fill, so their
    // text colour is given there too.
    const QColor fill = LoftPalette::hairline().resolve(appearance);
    const QColor text = LoftPalette::secondaryText().resolve(appearance);
    // For example, QColor(255, 0, 0, 128) becomes "rgba(255, 0, 0, 128)".
    const auto rgba = [](const QColor& c) { return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); };
    m_caption->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 7px; }").arg(rgba(fill), rgba(text)));
    m_modelChip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 5px; }").arg(rgba(fill), rgba(text)));
    // The icon is built from a resolved colour, so it is rebuilt on each palette change.
    m_reset->setIcon(Icons::tintedIcon(QStringLiteral("arrow.clockwise"), 12, LoftPalette::secondaryText().resolve(appearance)));
}

QLabel& TranscribeFileView::errorLabel() const
{
    return *m_errorText;
}

#include "moc_TranscribeFileView.cpp"
