/*
 * Builds the task editor as a widget tree over a TaskEditorModel, which holds every editable value
 * and state flag. Widget edits flow into the model through signal connections. Each model change,
 * and each change to the board's tags, reruns refresh, which pushes the model's values, enabled
 * states and error texts back into every widget. A few children sit outside the layouts and are
 * placed by hand in resizeEvent or the constructor: the tinted surface, the title's loading
 * overlay, the AI click shield and the description placeholder. Deleting a task goes through a
 * confirmation sheet, and plain Escape is claimed by the panel and turned into the model's cancel.
 */
#include "tasks/views/TaskEditorPanel.h"

#include "library/TagsManager.h"
#include "names/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "settings/providers/views/AIButtonLoadingOverlay.h"
#include "settings/providers/views/AILoadingSpinner.h"
#include "tasks/board/TaskEditorModel.h"
#include "tasks/board/TasksViewModel.h"
#include "tasks/views/TaskBoardControls.h"
#include "tasks/views/TaskDeleteSheet.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/StyledButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Passed at 22% opacity, together with white at 18%, to the tinted surface that fills the panel
// behind its content.
const QColor kDarkTint(0x19, 0x19, 0x1B);

// The header's tag menu button: the chosen tag's symbol and name as a small chip.
class TagChip : public QAbstractButton {
public:
    // With a fixed size policy and a 140 px cap, the chip takes its size hint and never grows with
    // the header row, so a long tag name is elided in paintEvent rather than widening the chip.
    explicit TagChip(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMaximumWidth(140);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The panel's refresh calls this with the matched tag's symbol and name, or with a fallback.
    // updateGeometry is needed because the size hint depends on the name's width, so the header
    // row must lay out again when the name changes.
    void setTag(const QString& symbol, const QString& name)
    {
        m_symbol = symbol;
        setText(name);
        setAccessibleName(QStringLiteral("Tag: ") + name);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The name's width rounded up: a width rounded down is a fraction short of the text, and
        // the painted name would lose its last letters to an ellipsis.
        const QFontMetricsF metrics(AppTheme::font(14));
        const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
        // The width is 8 left pad + 14 icon + 5 gap + name + 5 gap + 12 chevron + 8 right pad,
        // capped at 140. A 60 px name gives 112; a 100 px name would give 152 and is held to 140.
        // The height is the font's line height plus 10.
        return QSize(std::min(140, 8 + 14 + 5 + textWidth + 5 + 12 + 8), QFontMetrics(AppTheme::font(14)).height() + 10);
    }
    // Lets a tight header squeeze the chip down to 70 px, or to its full hint if that is smaller,
    // while keeping its full height; the name then elides.
    QSize minimumSizeHint() const override { return QSize(std::min(sizeHint().width(), 70), sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        QColor primary = NamedColor::textPrimary().resolve(appearance);
        if (!isEnabled())
            primary = AppTheme::withOpacity(primary, 0.4);
        // The half-pixel inset keeps the 1 px stroke, which is centred on the edge, inside the
        // widget and on whole pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        KitPainter::fill(painter, KitPainter::rounded(box, 4), QColor(255, 255, 255, 51));
        KitPainter::centredStroke(painter, KitPainter::rounded(box, 4), QColor(255, 255, 255, 77), 1.0);
        // Integer midpoint: the 14 px icon starts 7 above it and the 12 px chevron 6 above it, so
        // both are vertically centred.
        const int centre = height() / 2;
        painter.drawPixmap(QRect(8, centre - 7, 14, 14), Icons::tinted(m_symbol, 14, primary, devicePixelRatioF()));
        // The name gets the space between the icon column (27 px from the left) and the chevron
        // column (25 px from the right); at the 140 px cap that is 88 px.
        const QRect textRect(8 + 14 + 5, 0, width() - (8 + 14 + 5) - (12 + 8 + 5), height());
        painter.setFont(AppTheme::font(14));
        painter.setPen(primary);
        // Elided with the same font the size hint measures with, so a name that fits the hint is
        // drawn whole.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(AppTheme::font(14)).elidedText(text(), Qt::ElideRight, textRect.width()));
        painter.drawPixmap(QRect(width() - 8 - 12, centre - 6, 12, 12), Icons::tinted(QStringLiteral("chevron.down"), 12, primary, devicePixelRatioF()));
        // The ring is drawn only while the chip holds keyboard focus, which StrongFocus allows
        // from both Tab and click.
        if (hasFocus())
            KitPainter::focusRing(painter, KitPainter::rounded(box, 4), appearance);
    }

private:
    QString m_symbol;
};

// A card with the row surface behind the header's controls.
class HeaderCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills the whole rect with radius 8 in the non-highlighted row surface for the current
        // appearance, with no stroke.
        KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 8), AppTheme::rowSurface(false, KitPainter::appearance(this)));
    }
};

// The description's box: the form background with the theme border.
class DescriptionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // Half-pixel inset as in the chip, so the theme border's 1 px stroke is drawn crisply
        // inside the box.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        KitPainter::fill(painter, KitPainter::rounded(box, 8), NamedColor::formBackground().resolve(appearance));
        KitPainter::centredStroke(painter, KitPainter::rounded(box, 8), NamedColor::themeBorder().resolve(appearance), 1.0);
    }
};

// Lies over the AI section while no key is verified: a click anywhere on it leads to the settings.
class ClickShield : public QWidget {
public:
    // The panel shows the shield while the model reports no verified key and raises it in refresh
    // so it stays above the AI field; its geometry follows the AI section in the panel's
    // resizeEvent.
    ClickShield(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Add your OpenAI key in Settings to run AI enhancements"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts only on a left release inside the shield, so dragging off it before letting go does
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// Shared style for the Title and Description captions: size 13 in primary text colour.
KitLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(13), NamedColor::textPrimary(), parent);
}

} // namespace

// EditorSaveButton --------------------------------------------------------------------------------

EditorSaveButton::EditorSaveButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_spinner(new AILoadingSpinner(16, 2, this))
{
    setObjectName(QStringLiteral("taskEditor.save"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The spinner starts hidden. setBusy is its only switch, and paintEvent checks its visibility
    // to decide whether to draw the label.
    m_spinner->hide();
}

void EditorSaveButton::setBusy(bool busy)
{
    // The spinner's visibility is the busy state itself; paintEvent reads it back instead of
    // keeping a separate flag.
    m_spinner->setVisible(busy);
}

QSize EditorSaveButton::sizeHint() const
{
    QFont font = AppTheme::bodyFont();
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // Text width plus 14 px padding per side, and line height plus 8 per side, measured with the
    // same DemiBold body font paintEvent draws with. The panel calls updateGeometry after changing
    // the text so this is read again.
    return QSize(metrics.horizontalAdvance(text()) + 28, metrics.height() + 16);
}

void EditorSaveButton::resizeEvent(QResizeEvent*)
{
    const QSize spinner = m_spinner->sizeHint();
    // Centres the spinner at its own size hint; it is in no layout, so this is the only place it
    // is positioned.
    m_spinner->setGeometry(QRect(QPoint((width() - spinner.width()) / 2, (height() - spinner.height()) / 2), spinner));
}

void EditorSaveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const bool dark = appearance == Appearance::dark;
    const QPainterPath shape = KitPainter::rounded(QRectF(rect()), 8);
    QColor textColor;
    // The enabled state follows the model's canSave. Enabled gets an accent fill with black text
    // on dark and white text on light; disabled gets grey at 60% with dimmed text.
    if (isEnabled()) {
        KitPainter::fill(painter, shape, NamedColor::accent().resolve(appearance));
        textColor = dark ? Qt::black : Qt::white;
    } else {
        KitPainter::fill(painter, shape, AppTheme::withOpacity(Qt::gray, 0.6));
        textColor = dark ? AppTheme::withOpacity(Qt::white, 0.8) : AppTheme::withOpacity(Qt::black, 0.6);
    }
    // While busy, the fill is still painted but the label and focus ring are skipped, so the
    // spinner child drawn on top stands alone on the coloured shape.
    if (m_spinner->isVisible())
        return;
    QFont font = AppTheme::bodyFont();
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);
}

// TaskEditorPanel ---------------------------------------------------------------------------------

TaskEditorPanel::TaskEditorPanel(std::unique_ptr<TaskEditorModel> model, TasksViewModel& board, NotificationCenter& notifications,
                                 Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_board(board)
    , m_actions(std::move(actions))
    , m_surface(new TintedEffectView(ContentVisualEffectView::Material::underWindowBackground,
                                     ContentVisualEffectView::BlendingMode::behindWindow, AppTheme::withOpacity(kDarkTint, 0.22),
                                     AppTheme::withOpacity(Qt::white, 0.18), this))
{
    setObjectName(QStringLiteral("taskEditor"));
    setAccessibleName(QStringLiteral("Task editor"));
    // The panel draws no styled background of its own; m_surface, sized to the whole panel in
    // resizeEvent, supplies it.
    setAttribute(Qt::WA_StyledBackground, false);
    // Sent to the bottom of the sibling stack so every control added afterwards paints over it; it
    // is in no layout.
    m_surface->lower();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(14);

    // Header card.
    auto* header = new HeaderCard(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(13, 10, 13, 10);
    headerRow->setSpacing(8);
    headerRow->addWidget(new BoardSymbol(QStringLiteral("square.and.pencil"), NamedColor::accent(), 22, header));
    // The heading is chosen once from isNew, and refresh never changes it.
    m_heading = new KitLabel(m_model->isNew() ? QStringLiteral("New Task") : QStringLiteral("Edit Task"), AppTheme::font(22, QFont::Bold),
                             NamedColor::textPrimary(), header);
    headerRow->addWidget(m_heading);
    headerRow->addStretch();
    auto* chip = new TagChip(header);
    chip->setObjectName(QStringLiteral("taskEditor.tag"));
    m_tagButton = chip;
    // The menu is empty here; rebuildTagMenu fills it each time the chip is clicked.
    m_tagMenu = new QMenu(this);
    m_tagMenu->setObjectName(QStringLiteral("taskEditor.tagMenu"));
    headerRow->addWidget(m_tagButton);
    m_copy = new BoardSymbolButton(QStringLiteral("doc.on.doc"), NamedColor::textPrimary(), 17, QStringLiteral("Copy task description"), header);
    m_copy->setObjectName(QStringLiteral("taskEditor.copy"));
    m_copy->setToolTip(QStringLiteral("Copy task description"));
    m_bookmark = new BoardSymbolButton(QStringLiteral("bookmark"), NamedColor::textPrimary(), 17, QStringLiteral("Bookmark"), header);
    m_bookmark->setObjectName(QStringLiteral("taskEditor.bookmark"));
    m_delete = new BoardSymbolButton(QStringLiteral("trash"), NamedColor::textPrimary(), 17, QStringLiteral("Delete task"), header);
    m_delete->setObjectName(QStringLiteral("taskEditor.delete"));
    m_delete->setToolTip(QStringLiteral("Delete task"));
    // The three icon buttons share one 30 px square size at the end of the header row.
    for (BoardSymbolButton* button : {m_copy, m_bookmark, m_delete}) {
        button->setFixedSize(30, 30);
        headerRow->addWidget(button);
    }
    layout->addWidget(header);

    // Title.
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(6);
    titleColumn->addWidget(fieldLabel(QStringLiteral("Title"), this));
    m_title = new AppTextField(QString(), QStringLiteral("Task title"), std::nullopt, this);
    m_title->setObjectName(QStringLiteral("taskEditor.titleField"));
    m_title->input()->setObjectName(QStringLiteral("taskEditor.title"));
    m_title->input()->setAccessibleName(QStringLiteral("Title"));
    titleColumn->addWidget(m_title);
    layout->addLayout(titleColumn);
    // The overlay is a child of the title field, not of a layout, and resizeEvent places it over
    // the field's right end. Its text colour is resolved once, from the appearance at
    // construction.
    m_titleLoading = new AIButtonLoadingOverlay(false, QStringLiteral("Generating"), 12, NamedColor::textPrimary().resolve(currentAppearance()), m_title);

    // Description.
    auto* descriptionColumn = new QVBoxLayout;
    descriptionColumn->setSpacing(6);
    descriptionColumn->addWidget(fieldLabel(QStringLiteral("Description"), this));
    auto* box = new DescriptionBox(this);
    // Fixed at 280 px so the description box does not grow with its text; the editor inside it
    // scrolls instead.
    box->setFixedHeight(280);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_description = new StylableTextEditor(box);
    m_description->setObjectName(QStringLiteral("taskEditor.description"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setFont(AppTheme::font(13));
    boxLayout->addWidget(m_description);
    m_descriptionPlaceholder = new KitLabel(QStringLiteral("Enter your task description here..."), AppTheme::font(13),
                                            LoftPalette::secondaryText(), box);
    // Transparent for mouse events, so clicks on the placeholder reach the editor beneath it. It
    // sits outside the box layout at a fixed offset (15, 11), and refresh shows it only while the
    // model's description is empty.
    m_descriptionPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_descriptionPlaceholder->adjustSize();
    m_descriptionPlaceholder->move(15, 11);
    descriptionColumn->addWidget(box);
    layout->addLayout(descriptionColumn);

    // Save errors use a fixed reddish colour under every appearance; the label stays hidden until
    // refresh finds a save error.
    m_saveError = new KitLabel(QString(), AppTheme::captionFont(), DynamicColor::fixed(QColor(0xB8, 0x5A, 0x5A)), this);
    m_saveError->setObjectName(QStringLiteral("taskEditor.saveError"));
    m_saveError->hide();
    layout->addWidget(m_saveError);
    // The stretch after the error label pushes the bottom bar to the panel's foot when there is
    // spare height.
    layout->addStretch(1);

    // Bottom bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_cancel = new StyledButton(QStringLiteral("Cancel"), ButtonStyle::secondary, ButtonSize::standard, this);
    m_cancel->setObjectName(QStringLiteral("taskEditor.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    bar->addWidget(m_cancel);

    m_aiSection = new QWidget(this);
    m_aiSection->setObjectName(QStringLiteral("taskEditor.aiSection"));
    auto* aiRow = new QHBoxLayout(m_aiSection);
    aiRow->setContentsMargins(8, 2, 8, 2);
    aiRow->setSpacing(4);
    auto* aiGroup = new QHBoxLayout;
    aiGroup->setSpacing(6);
    aiGroup->addWidget(new BoardSymbol(QStringLiteral("sparkles"), NamedColor::accent(), 18, m_aiSection));
    // The initial placeholder comes from the model, and refresh reapplies it on every call.
    m_aiField = new AppTextField(QString(), m_model->aiPlaceholder(), std::nullopt, m_aiSection);
    m_aiField->setObjectName(QStringLiteral("taskEditor.aiField"));
    m_aiField->input()->setObjectName(QStringLiteral("taskEditor.aiCommand"));
    m_aiField->input()->setAccessibleName(QStringLiteral("AI command"));
    m_aiField->setMinimumWidth(180);
    aiGroup->addWidget(m_aiField, 1);
    aiRow->addLayout(aiGroup, 1);
    // Error text is elided at 160 px; refresh also puts the full text in the tooltip.
    m_aiError = new KitLabel(QString(), AppTheme::captionFont(), DynamicColor::fixed(Qt::red), m_aiSection);
    m_aiError->setObjectName(QStringLiteral("taskEditor.aiError"));
    m_aiError->setElideMode(Qt::ElideRight);
    m_aiError->setMaximumWidth(160);
    m_aiError->hide();
    aiRow->addWidget(m_aiError);
    bar->addWidget(m_aiSection, 1);
    // Created after the AI section's other children, so it stacks above them. A click on it asks
    // the model to open provider settings instead of reaching the field.
    m_aiShield = new ClickShield(m_aiSection, [this] { m_model->openProviderSettings(); });
    m_aiShield->setObjectName(QStringLiteral("taskEditor.aiShield"));

    m_save = new EditorSaveButton(this);
    bar->addWidget(m_save);
    layout->addLayout(bar);

    // Wiring.
    TaskEditorModel* editor = m_model.get();
    // Edits flow one way into the model. The setter connections use the model as their context, so
    // they end when the model object is destroyed.
    connect(m_title, &AppTextField::textChanged, editor, &TaskEditorModel::setTitle);
    // The editor's textChanged carries no text, so the plain text is read back from the editor on
    // each change.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { m_model->setDescription(m_description->toPlainText()); });
    connect(m_aiField, &AppTextField::textChanged, editor, &TaskEditorModel::setAiCommand);
    connect(m_cancel, &QAbstractButton::clicked, editor, &TaskEditorModel::cancel);
    connect(m_save, &QAbstractButton::clicked, editor, &TaskEditorModel::save);
    connect(m_copy, &QAbstractButton::clicked, editor, &TaskEditorModel::copyDescription);
    connect(m_bookmark, &QAbstractButton::clicked, editor, &TaskEditorModel::toggleBookmark);
    // Delete does not go straight to the model: it passes through confirmDelete and the
    // confirmation sheet, and only then reaches the onDelete action.
    connect(m_delete, &QAbstractButton::clicked, this, &TaskEditorPanel::confirmDelete);
    // The menu is rebuilt before each popup so tag names, icons and per-tag task counts are
    // current, then shown just below the chip's bottom-left corner.
    connect(m_tagButton, &QAbstractButton::clicked, this, [this] {
        rebuildTagMenu();
        m_tagMenu->popup(m_tagButton->mapToGlobal(QPoint(0, m_tagButton->height())));
    });
    // Two sources refresh the panel: any model change, and a change to the board's tags, which can
    // alter the name or icon the chip shows.
    connect(editor, &TaskEditorModel::changed, this, &TaskEditorPanel::refresh);
    connect(&board, &TasksViewModel::tagsChanged, this, &TaskEditorPanel::refresh);
    // A generated title arrives as a notification, and its userInfo is handed to the model to
    // handle.
    notifications.addObserver(QString::fromLatin1(NotificationNames::taskTitleGenerated), this,
                              [this](const Notification& notification) { m_model->handleTitleGenerated(notification.userInfo); });

    // The fields are seeded directly first; refresh then applies everything else: enabled states,
    // loading, errors, header buttons and the save label.
    m_title->setText(m_model->title());
    m_description->setBoundText(m_model->description());
    refresh();
}

TaskEditorPanel::~TaskEditorPanel() = default;

void TaskEditorPanel::refresh()
{
    TaskEditorModel& editor = *m_model;
    // Every model value is pushed back into its widget on each call, so the fields always show
    // what the model holds.
    m_title->setText(editor.title());
    m_title->setDisabled(!editor.isTitleEditable());
    m_titleLoading->setLoading(editor.isTitleLoading());
    m_description->setBoundText(editor.description());
    m_description->setEditable(editor.isDescriptionEditable());
    m_descriptionPlaceholder->setVisible(editor.description().isEmpty());
    m_aiField->setText(editor.aiCommand());
    m_aiField->setDisabled(!editor.isAiFieldEnabled());
    m_aiField->input()->setPlaceholderText(editor.aiPlaceholder());
    // The shield is shown while no key is verified, and raised on every refresh so no sibling ends
    // up above it.
    m_aiShield->setVisible(!editor.keyVerified());
    m_aiShield->raise();
    // aiError and saveError are optionals. An empty optional hides the label, and its text and
    // tooltip fall back to an empty string.
    m_aiError->setText(editor.aiError().value_or(QString()));
    m_aiError->setToolTip(editor.aiError().value_or(QString()));
    m_aiError->setVisible(editor.aiError().has_value());
    m_saveError->setText(editor.saveError().value_or(QString()));
    m_saveError->setVisible(editor.saveError().has_value());

    // The copy icon becomes a filled checkmark while the model reports its copied indicator, and
    // the document icon otherwise.
    m_copy->setSymbol(editor.showCopiedIndicator() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"), NamedColor::textPrimary());
    m_copy->setEnabled(editor.canCopy());
    m_bookmark->setSymbol(editor.isBookmarked() ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"), NamedColor::textPrimary());
    // Bookmark, delete and the tag chip share one enabled flag from the model; copy has its own,
    // canCopy.
    m_bookmark->setEnabled(editor.areHeaderControlsEnabled());
    m_delete->setEnabled(editor.areHeaderControlsEnabled());
    m_tagButton->setEnabled(editor.areHeaderControlsEnabled());
    const QList<Tag> tags = m_board.tagsManager().tags();
    // The chip is matched to the board's tags by name. If no tag has the selected name, for
    // example when none is selected, the chip shows the generic tag symbol and the word Tag.
    const auto tag = std::find_if(tags.cbegin(), tags.cend(), [&](const Tag& candidate) { return candidate.name == editor.selectedTag(); });
    // The cast holds because m_tagButton is only ever the TagChip made in the constructor.
    static_cast<TagChip*>(m_tagButton)->setTag(tag != tags.cend() ? tag->icon : QStringLiteral("tag"),
                                               tag != tags.cend() ? tag->name : QStringLiteral("Tag"));

    m_cancel->setEnabled(editor.canCancel());
    // Cancel takes both its real enabled state and its disabled look from canCancel, so the two
    // never disagree.
    m_cancel->setLookDisabled(!editor.canCancel());
    m_save->setText(editor.saveButtonText());
    m_save->setAccessibleName(editor.saveButtonText());
    m_save->setEnabled(editor.canSave());
    // The button is busy, showing its spinner in place of the label, during a save and during any
    // AI request.
    m_save->setBusy(editor.isSaving() || editor.isProcessingAI());
    // A new save text can change the button's width, so the layout must read the size hint again;
    // update repaints the new text and colours.
    m_save->updateGeometry();
    m_save->update();
}

void TaskEditorPanel::rebuildTagMenu()
{
    // clear removes and deletes the menu's previous actions along with their connections, so
    // rebuilding on each click does not pile up entries.
    m_tagMenu->clear();
    for (const Tag& tag : m_board.tagsManager().tags()) {
        // The menu draws text after the tab in its shortcut column, so each tag's task count lines
        // up on the right, e.g. 'Work\t(3)'.
        QAction* action = m_tagMenu->addAction(Icons::symbol(tag.icon), tag.name + QLatin1Char('\t') + QStringLiteral("(%1)").arg(m_board.taskCount(tag.name)));
        // The name is copied so the lambda owns it after the loop's tag reference is gone. The
        // model is the connection context, so triggers stop if the model is destroyed.
        const QString name = tag.name;
        connect(action, &QAction::triggered, m_model.get(), [this, name] { m_model->setSelectedTag(name); });
    }
    m_tagMenu->addSeparator();
    QAction* manage = m_tagMenu->addAction(Icons::symbol(QStringLiteral("gear")), QStringLiteral("Manage Tags"));
    connect(manage, &QAction::triggered, this, [this] {
        // The action is optional; an empty std::function is skipped.
        if (m_actions.onShowTagManager)
            m_actions.onShowTagManager();
    });
}

void TaskEditorPanel::confirmDelete()
{
    // Deletion is refused while an AI request runs, and only one sheet may exist at a time.
    // m_deleteSheet is a QPointer, so it becomes null only once the sheet is actually destroyed
    // after its deleteLater.
    if (m_model->isProcessingAI() || m_deleteSheet)
        return;
    auto* sheet = new TaskDeleteSheet(TaskDeleteSheet::Kind::editor, this);
    // The sheet is given the panel's palette so it matches the panel's look.
    sheet->setPalette(palette());
    m_deleteSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        // deleteLater rather than delete, because finished is emitted from inside the sheet's own
        // code.
        sheet->deleteLater();
        // Only an accepted sheet deletes the task; rejecting or closing it leaves the task
        // untouched. onDelete may be empty.
        if (result == QDialog::Accepted && m_actions.onDelete)
            m_actions.onDelete();
    });
    // open shows the sheet modally without blocking, so confirmDelete returns at once and the
    // outcome arrives through finished.
    sheet->open();
}

void TaskEditorPanel::resizeEvent(QResizeEvent*)
{
    // Children outside the layouts are placed by hand: the surface covers the whole panel, and the
    // shield covers the AI section.
    m_surface->setGeometry(rect());
    m_aiShield->setGeometry(m_aiSection->rect());
    const QSize loading = m_titleLoading->sizeHint();
    // Places the loading overlay 12 px from the title field's right edge, centred in the bottom 44
    // px of the field. For example, a 44 px field and a 20 px overlay give y = 0 + 12 = 12.
    m_titleLoading->setGeometry(m_title->width() - loading.width() - 12, m_title->height() - 44 + (44 - loading.height()) / 2, loading.width(),
                                loading.height());
}

// Nothing is painted here; the tinted surface child draws the background.
void TaskEditorPanel::paintEvent(QPaintEvent*)
{
}

bool TaskEditorPanel::event(QEvent* event)
{
    // Escape belongs to the panel: claiming it here keeps a window's Escape shortcut (the sheet
    // around the board closes on one) from taking it, so it arrives as a key press below.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only bare Escape is claimed; with any modifier held, it falls through to normal shortcut
        // handling.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TaskEditorPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape in the panel is Cancel, and goes no further (the sheet around the board stays).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Whether cancelling is allowed, and what it does, is the model's decision; accepting the
        // event stops it from propagating to parent widgets.
        m_model->cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

#include "moc_TaskEditorPanel.cpp"
