/*
 * Builds the tag editor sheet over a TagDraft it does not own: a name field, icon and colour
 * chooser buttons with live previews, and Cancel plus Add or Save. Typing in the name field and
 * picks in the pickers all land in the draft. The draft's change signals run sync(), which copies
 * name, icon and colour back into the widgets and enables saving only while the draft allows it.
 * save() hands the trimmed name, icon and colour to the caller's action and accepts; showPicker()
 * keeps at most one picker open.
 */
#include "library/views/TagEditView.h"

#include "library/TagDraft.h"
#include "library/views/ColorPickerView.h"
#include "library/views/IconPickerView.h"
#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace {

// The box of the name field and of the two choosers: the field colour, radius 8, the outline.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The half-pixel inset puts the outline's centre on pixel centres, so the whole stroke
        // stays inside the widget.
        const QPainterPath shape = KitPainter::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        KitPainter::fill(painter, shape, TagSheetColors::field().resolve(KitPainter::appearance(this)));
        // The outline is white at 8% opacity, drawn over the field colour.
        KitPainter::centredStroke(painter, shape, AppTheme::withOpacity(Qt::white, 0.08));
    }
};

KitLabel* sectionLabel(const QString& text, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(14), TagSheetColors::primaryText(), parent);
}

// A chooser button: the preview, flexible space and a chevron, on the field box look.
TagPlainButton* chooser(QWidget* preview, const QString& accessibleName, QWidget* parent)
{
    auto* button = new TagPlainButton(parent);
    button->setFill(TagSheetColors::field());
    button->setRadius(8);
    button->setOutline(true);
    button->contentLayout()->setContentsMargins(12, 12, 12, 12);
    button->addContent(preview, 0, Qt::AlignVCenter);
    button->contentLayout()->addStretch(1);
    button->addContent(new TagSymbolView(QStringLiteral("chevron.down"), 12, TagSheetColors::primaryText(), QSize(12, 12), button, 0.6), 0,
                       Qt::AlignVCenter);
    button->setAccessibleName(accessibleName);
    return button;
}

// A button of the bottom row: its text on a fill, radius 6, 12 above and below.
TagPlainButton* rowButton(const QString& text, const QFont& font, const DynamicColor& textColor, const DynamicColor& fill, qreal fillOpacity,
                       QWidget* parent)
{
    auto* button = new TagPlainButton(parent);
    // fillOpacity lets Cancel use white at 20% while Save passes 1.0 on the accent.
    button->setFill(fill, fillOpacity);
    button->setRadius(6);
    button->contentLayout()->setContentsMargins(12, 12, 12, 12);
    auto* label = new KitLabel(text, font, textColor, button);
    label->setAlignment(Qt::AlignCenter);
    button->addContent(label, 1);
    button->setAccessibleName(text);
    // Expanding width, with a stretch of 1 for each button in the row, lets Cancel and Save split
    // the row equally.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

TagEditView::TagEditView(TagDraft& draft, bool isNew, SaveAction onSave, QWidget* parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_isNew(isNew)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("tagEdit"));
    const QString title = isNew ? tr("Add Tag") : tr("Edit Tag");
    setWindowTitle(title);
    // Window-modal, so only the parent window is blocked; open() returns at once and the result
    // arrives through finished.
    setWindowModality(Qt::WindowModal);
    setFixedSize(400, 340);
    // Takes the parent's appearance so the sheet is drawn to match it; without a parent this step
    // is skipped.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(20, 50, 20, 20);
    card->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* titleLabel = new KitLabel(title, AppTheme::font(18, QFont::Bold), TagSheetColors::primaryText(), this);
    titleLabel->setObjectName(QStringLiteral("tagEdit.title"));
    header->addWidget(titleLabel);
    header->addStretch(1);
    auto* close = new TagSymbolButton(QStringLiteral("xmark"), 16, TagSheetColors::primaryText(), QSize(20, 20), tr("Close"), this, 0.6);
    close->setObjectName(QStringLiteral("tagEdit.close"));
    header->addWidget(close);
    card->addLayout(header);

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(8);
    nameSection->addWidget(sectionLabel(tr("Name"), this));
    auto* nameBox = new FieldBox(this);
    auto* nameRow = new QHBoxLayout(nameBox);
    nameRow->setContentsMargins(12, 12, 12, 12);
    // The field starts from the draft's name; later changes arrive through sync.
    m_nameField = new QLineEdit(m_draft.name(), nameBox);
    m_nameField->setObjectName(QStringLiteral("tagEdit.name"));
    m_nameField->setAccessibleName(tr("Name"));
    m_nameField->setPlaceholderText(tr("Tag name"));
    m_nameField->setFrame(false);
    m_nameField->setFont(AppTheme::font(14));
    m_nameField->setAutoFillBackground(false);
    PaletteBinding::bind(m_nameField, QPalette::Text, TagSheetColors::primaryText());
    // A transparent base lets the FieldBox painted behind it show through the frameless field.
    PaletteBinding::bind(m_nameField, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    nameRow->addWidget(m_nameField);
    // Focus given to the box is passed on to the line edit inside it.
    nameBox->setFocusProxy(m_nameField);
    nameSection->addWidget(nameBox);
    card->addLayout(nameSection);

    auto* choosers = new QHBoxLayout;
    choosers->setSpacing(16);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setSpacing(8);
    iconColumn->addWidget(sectionLabel(tr("Icon"), this));
    // Both previews take the draft's colour, so picking a new colour recolours the icon preview as
    // well.
    m_iconPreview = new TagSymbolView(m_draft.icon(), 16, colorForName(m_draft.color()), QSize(16, 16), this);
    m_iconButton = chooser(m_iconPreview, tr("Icon"), this);
    m_iconButton->setObjectName(QStringLiteral("tagEdit.icon"));
    iconColumn->addWidget(m_iconButton);
    choosers->addLayout(iconColumn, 1);
    auto* colorColumn = new QVBoxLayout;
    colorColumn->setSpacing(8);
    colorColumn->addWidget(sectionLabel(tr("Color"), this));
    m_colorPreview = new TagColorDot(colorForName(m_draft.color()), 16, QSize(22, 16), this);
    m_colorButton = chooser(m_colorPreview, tr("Color"), this);
    m_colorButton->setObjectName(QStringLiteral("tagEdit.color"));
    colorColumn->addWidget(m_colorButton);
    choosers->addLayout(colorColumn, 1);
    card->addLayout(choosers);

    card->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 0, 0, 16);
    m_cancel = rowButton(tr("Cancel"), AppTheme::font(14), TagSheetColors::primaryText(), DynamicColor::fixed(Qt::white), 0.2, this);
    m_cancel->setObjectName(QStringLiteral("tagEdit.cancel"));
    m_save = rowButton(isNew ? tr("Add") : tr("Save"), AppTheme::font(14, QFont::Medium), TagSheetColors::onAccent(), TagSheetColors::accent(), 1.0,
                       this);
    m_save->setObjectName(QStringLiteral("tagEdit.save"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 1);
    card->addLayout(buttons);

    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, &TagEditView::save);
    connect(m_iconButton, &QAbstractButton::clicked, this, &TagEditView::showIconPicker);
    connect(m_colorButton, &QAbstractButton::clicked, this, &TagEditView::showColorPicker);
    // Only user typing reaches the draft; the draft's nameChanged comes back through sync, which
    // leaves the text alone when it already matches.
    connect(m_nameField, &QLineEdit::textEdited, &m_draft, &TagDraft::setName);
    connect(&m_draft, &TagDraft::nameChanged, this, &TagEditView::sync);
    connect(&m_draft, &TagDraft::iconChanged, this, &TagEditView::sync);
    connect(&m_draft, &TagDraft::colorChanged, this, &TagEditView::sync);
    // Runs once so the previews and the save button reflect the draft before any change.
    sync();
}

DynamicColor TagEditView::colorForName(const QString& colorName)
{
    return TagSheetColors::forName(colorName);
}

void TagEditView::sync()
{
    // Skipping equal text keeps the field's cursor and undo history intact while the user types.
    if (m_nameField->text() != m_draft.name())
        m_nameField->setText(m_draft.name());
    m_iconPreview->setSymbol(m_draft.icon());
    m_iconPreview->setColor(colorForName(m_draft.color()));
    m_colorPreview->setColor(colorForName(m_draft.color()));
    // canSave decides the button, so a name that trims to nothing leaves Save disabled.
    m_save->setEnabled(m_draft.canSave());
}

void TagEditView::save()
{
    // save() is public, so it checks canSave itself rather than relying on the disabled button.
    if (!m_draft.canSave())
        return;
    // An empty action is allowed; the sheet then only closes.
    if (m_onSave)
        m_onSave(m_draft.trimmedName(), m_draft.icon(), m_draft.color());
    // accept() runs after the action, so anything connected to finished sees the saved state.
    accept();
}

void TagEditView::showIconPicker()
{
    // The picker is parented to the editor and writes into the same draft, whose change signals
    // update the previews here.
    showPicker(new IconPickerView(m_draft, this));
}

void TagEditView::showColorPicker()
{
    showPicker(new ColorPickerView(m_draft, this));
}

void TagEditView::showPicker(QDialog* picker)
{
    // While a picker is open, a second click builds a picker and discards it at once, so only one
    // stays over the editor.
    if (m_picker) {
        delete picker;
        return;
    }
    // m_picker is a QPointer, so it turns null when the picker is deleted on close, and the next
    // click may open another.
    m_picker = picker;
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the picker without blocking; its cell's click accepts it, which closes and
    // deletes it.
    picker->open();
}

void TagEditView::paintEvent(QPaintEvent*)
{
    // Paints the sheet surface instead of the default dialog background; the field boxes and
    // buttons draw on top of it.
    TagSheetSurface::paint(this, 12);
}

#include "moc_TagEditView.cpp"
