/*
 * Builds the editor for the current presentation design and keeps it in step with a
 * MeetingDesignViewModel made over the store. Each builder adds its controls and connects their
 * user signals to model calls, mostly edit() with a pointer to one design field. It also appends a
 * refresher lambda to m_refreshers that writes that field back into the control. The model's
 * changed signal runs refresh(), which sets the name field, the saved-theme and font lists, button
 * states, every refresher, and the status and error rows from the model. setAvailableWidth only
 * flips two box layouts between rows and columns. An event filter keeps the mouse wheel from
 * editing controls that lack focus. Thumbnails of stored images are cached by file name.
 */
#include "meeting/presentation/views/MeetingDesignView.h"

#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/SymbolTile.h"
#include "ui/kit/SymbolToolButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Corner radius and inner padding shared by every section card built below.
constexpr int cardRadius = 22;
constexpr int cardPadding = 16;

// Prefixes a control's own name to form its object name, so "name" becomes
// "meeting.setup.presentation.name". Each control gets a distinct, stable name this way.
QString controlName(const QString& control)
{
    return QStringLiteral("meeting.setup.presentation.") + control;
}

// A word-wrapped label in the secondary text colour, used for the header subtitle, the status line
// and the error line.
KitLabel* secondaryText(const QString& text, int size, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(size), LoftPalette::secondaryText(), parent);
    label->setWordWrap(true);
    return label;
}

// A symbol in the secondary text colour, following the appearance.
SymbolTile* secondarySymbol(const QString& symbol, int size, QWidget* parent)
{
    auto* tile = new SymbolTile(symbol, size, 0, size, parent);
    tile->setColors(DynamicColor::fixed(Qt::transparent), LoftPalette::secondaryText());
    tile->setFixedSize(size, size);
    return tile;
}

// Default image chooser: a native open-file panel whose filter lists every format Qt's image
// reader supports. For example, png and jpg readers give "Images (*.png *.jpg)".
std::optional<QString> choosePictureWithPanel(QWidget* parent, const QString& title)
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString chosen = QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    // A cancelled panel returns an empty path, which becomes nullopt, so the caller can tell a
    // cancel from a choice.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// Default colour chooser. QColorDialog returns an invalid colour on cancel, and that is mapped to
// nullopt.
std::optional<QColor> chooseColourWithDialog(QWidget* parent, const QColor& initial, const QString& title)
{
    // No ShowAlphaChannel: the opacity of a design colour is not chosen here.
    const QColor chosen = QColorDialog::getColor(initial, parent, title);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

// The swatch of a colour well: the colour on a rounded rectangle with a hairline edge.
class DesignColourWell : public QAbstractButton {
public:
    explicit DesignColourWell(QWidget* parent)
        : QAbstractButton(parent)
    {
        // The well has a fixed swatch size. StrongFocus lets it be reached by Tab and click, and
        // paintEvent then draws the focus ring.
        setFixedSize(44, 24);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour)
    {
        // An equal colour skips the repaint. refresh() sets every well on each model change, so
        // most calls hit this early return.
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // The box is inset by one pixel on each side so the hairline and focus ring drawn along
        // its edge stay inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QPainterPath shape = KitPainter::rounded(box, 6);
        // The window base colour is painted first, so a colour with alpha below one is seen over
        // the window colour and not over whatever lies behind the widget.
        KitPainter::fill(painter, shape, LoftPalette::windowBase().resolve(appearance));
        KitPainter::fill(painter, shape, m_colour);
        KitPainter::innerStroke(painter, box, 6, LoftPalette::hairline().resolve(appearance));
        if (hasFocus())
            KitPainter::focusRing(painter, shape, appearance);
    }

private:
    // Black until the first refresh() sets the design's colour.
    QColor m_colour = Qt::black;
};

// The 48 × 40 thumbnail of an image row: the stored picture fitted with its proportions, else the
// row's symbol.
class DesignThumbnail : public QWidget {
public:
    DesignThumbnail(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        // The 48 × 40 box is the size the thumbnail() decode in MeetingDesignView aims at twice
        // over (96 × 80).
        setFixedSize(48, 40);
    }

    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A set picture is scaled to fit and centred. A 96 × 54 picture fits as 48 × 27 at y = (40
        // − 27) / 2 = 6.5, leaving bands above and below.
        if (!m_picture.isNull()) {
            const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            painter.drawPixmap(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_picture,
                               QRectF(m_picture.rect()));
            return;
        }
        const QColor ink = LoftPalette::secondaryText().resolve(KitPainter::appearance(this));
        // With no picture, the row's symbol is drawn 22 pixels square in the centre: x = (48 − 22)
        // / 2 = 13, y = (40 − 22) / 2 = 9. It is tinted for the current appearance on each paint.
        const int side = 22;
        painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), Icons::tinted(m_symbol, side, ink, devicePixelRatioF()));
    }

private:
    QString m_symbol;
    QPixmap m_picture;
};

} // namespace

// Turns a stored design colour into a QColor for a swatch. sanitized() runs first, so only its
// cleaned components reach QColor::fromRgbF.
QColor MeetingDesignView::shownColor(const PresentationColor& color)
{
    const PresentationColor shown = color.sanitized();
    return QColor::fromRgbF(float(shown.red), float(shown.green), float(shown.blue), float(shown.alpha));
}

// Turns a chosen QColor back into a stored colour. An invalid colour becomes opaque black. Any
// other colour is converted to RGB first, so HSV or CMYK specs still yield red, green and blue
// components, and the result is sanitized.
PresentationColor MeetingDesignView::storedColor(const QColor& color)
{
    if (!color.isValid())
        return PresentationColor{0, 0, 0, 1};
    const QColor rgb = color.toRgb();
    return PresentationColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()}.sanitized();
}

// Creates the model first, because every builder's lambdas and refreshers call it. The layout is
// built, then refresh() fills every control from the current design.
MeetingDesignView::MeetingDesignView(double availableWidth, MeetingPresentationThemeStore& store, std::function<void()> onOpenPresentation,
                                     Options options, QWidget* parent)
    : QWidget(parent)
    , m_onOpenPresentation(std::move(onOpenPresentation))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("meeting.setup.presentation"));
    setAccessibleName(QStringLiteral("Presentation"));
    // An Options value without these choosers falls back to the native file panel and the colour
    // dialog defined above.
    if (!m_options.chooseImage)
        m_options.chooseImage = choosePictureWithPanel;
    if (!m_options.chooseColor)
        m_options.chooseColor = chooseColourWithDialog;
    // The families are read each time the editor is built, never on a redraw.
    m_model = new MeetingDesignViewModel(store, m_options.fontFamilies.value_or(QFontDatabase::families()), this);

    // The outer column holds, top to bottom: the header, the saved-themes card, the two setting
    // columns and the error row.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    column->addWidget(buildSavedCard());

    // m_columns holds two stacks of cards. Its direction, not its children, is what
    // setAvailableWidth changes. Stretch factor 1 on each stack splits the width evenly when they
    // sit side by side.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(16);
    auto* first = new QVBoxLayout;
    first->setSpacing(16);
    first->addWidget(buildColoursCard());
    first->addWidget(buildLayoutCard());
    first->addStretch();
    auto* second = new QVBoxLayout;
    second->setSpacing(16);
    second->addWidget(buildTypographyCard());
    second->addWidget(buildImagesCard());
    second->addWidget(buildVisibilityCard());
    second->addStretch();
    m_columns->addLayout(first, 1);
    m_columns->addLayout(second, 1);
    column->addLayout(m_columns);

    // The error row sits below all cards. Its text can be selected with the mouse so it can be
    // copied, and refresh() shows the row only when the model reports an error line.
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(controlName(QStringLiteral("errorRow")));
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(secondarySymbol(QStringLiteral("exclamationmark.triangle"), 13, m_errorRow), 0, Qt::AlignTop);
    m_error = secondaryText(QString(), 13, m_errorRow);
    m_error->setObjectName(controlName(QStringLiteral("error")));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_error, 1);
    column->addWidget(m_errorRow);

    connect(m_model, &MeetingDesignViewModel::changed, this, &MeetingDesignView::refresh);
    // -1 makes the following call never match the equality check in setAvailableWidth, so the
    // first width always sets both layout directions. This needs m_rows, which buildSavedCard has
    // just created.
    m_availableWidth = -1;
    setAvailableWidth(availableWidth);
    refresh();
}

// Used on sliders and combo boxes. StrongFocus lets a click or Tab give them focus, and the filter
// on this view then passes wheel events through only while they hold it.
void MeetingDesignView::takeWheelOnlyWithFocus(QWidget* control)
{
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

bool MeetingDesignView::eventFilter(QObject* watched, QEvent* event)
{
    // Every change is written at once: scrolling past a control must not edit the design.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Marked ignored and reported handled: the control does not see the wheel, and Qt's wheel
        // delivery moves on to the parent widgets, so an enclosing scroll area can still scroll.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingDesignView::setAvailableWidth(double width)
{
    // An unchanged width does nothing, so calling this on every resize of the host is cheap.
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    // Only the directions change: every control keeps its state and focus.
    const bool columns = MeetingDesignViewModel::columnsSideBySide(width);
    // The direction is also compared with the layout's own direction, so the layout is corrected
    // even when the stored flag already matches.
    if (columns != m_columnsSideBySide || m_columns->direction() != (columns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        m_columnsSideBySide = columns;
        m_columns->setDirection(columns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    const bool rows = MeetingDesignViewModel::rowsSideBySide(width);
    if (rows != m_rowsSideBySide || m_rows->direction() != (rows ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        m_rowsSideBySide = rows;
        m_rows->setDirection(rows ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Name and saved rows side by side get 20 points between them; stacked, 12.
        m_rows->setSpacing(rows ? 20 : 12);
    }
}

QWidget* MeetingDesignView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new KitLabel(QStringLiteral("Presentation"), AppTheme::font(20, QFont::DemiBold), LoftPalette::primaryText(), header));
    titles->addWidget(secondaryText(QStringLiteral("Changes appear live in the separate presentation window."), 13, header));
    row->addLayout(titles, 1);
    auto* open = new LoftPillButton(QStringLiteral("Open presentation"), QStringLiteral("arrow.up.right.square"), false, false, header);
    open->setObjectName(controlName(QStringLiteral("open")));
    // The callback may be empty, and the button then does nothing.
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenPresentation)
            m_onOpenPresentation();
    });
    row->addWidget(open, 0, Qt::AlignVCenter);
    return header;
}

QWidget* MeetingDesignView::buildSavedCard()
{
    auto* card = new LoftSectionCard(QStringLiteral("Saved themes"), QStringLiteral("Your current design saves automatically."), cardRadius,
                                     cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("savedCard")));
    // m_rows holds the name row and the saved row, and setAvailableWidth turns it between side by
    // side and stacked.
    m_rows = new QBoxLayout(QBoxLayout::LeftToRight);
    m_rows->setSpacing(20);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    m_name = new QLineEdit(card);
    m_name->setObjectName(controlName(QStringLiteral("name")));
    m_name->setPlaceholderText(QStringLiteral("Theme name"));
    m_name->setAccessibleName(QStringLiteral("Theme name"));
    nameRow->addWidget(OutlinedCard::formTextField(m_name, card), 1);
    // textEdited fires only on user typing, not on the setText in refresh(), so showing the
    // model's name never echoes back as an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setName(text); });
    auto* create = new LoftPillButton(QStringLiteral("New"), QStringLiteral("plus"), false, false, card);
    create->setObjectName(controlName(QStringLiteral("new")));
    connect(create, &QAbstractButton::clicked, this, [this] { m_model->newTheme(); });
    nameRow->addWidget(create);
    auto* save = new LoftPillButton(QStringLiteral("Save theme"), QStringLiteral("checkmark"), true, false, card);
    save->setObjectName(controlName(QStringLiteral("save")));
    connect(save, &QAbstractButton::clicked, this, [this] { m_model->saveTheme(); });
    nameRow->addWidget(save);
    m_rows->addLayout(nameRow, 1);

    auto* savedRow = new QHBoxLayout;
    savedRow->setSpacing(12);
    m_saved = new QComboBox(card);
    m_saved->setObjectName(controlName(QStringLiteral("saved")));
    m_saved->setAccessibleName(QStringLiteral("Saved themes"));
    m_saved->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_saved->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_saved->setMinimumContentsLength(8);
    // Item 0 is a placeholder with no data. refreshSavedThemes keeps it and rebuilds only the
    // items after it.
    m_saved->addItem(QStringLiteral("Choose a theme"));
    takeWheelOnlyWithFocus(m_saved);
    // activated fires only on a user choice. Picking the placeholder has no item data and clears
    // the selection with nullopt. Any other item passes its design's id.
    connect(m_saved, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_saved->itemData(index);
        m_model->select(id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt);
    });
    savedRow->addWidget(m_saved, 1);
    auto* load = new LoftPillButton(QStringLiteral("Load"), QStringLiteral("arrow.down.doc"), false, false, card);
    load->setObjectName(controlName(QStringLiteral("load")));
    connect(load, &QAbstractButton::clicked, this, [this] { m_model->loadSelected(); });
    // Kept so refresh() can enable Load and Delete only while the model has a selected theme.
    m_load = load;
    savedRow->addWidget(load);
    auto* remove = new SymbolToolButton(QStringLiteral("trash"), QStringLiteral("Delete saved theme"), card);
    remove->setObjectName(controlName(QStringLiteral("delete")));
    remove->setToolTip(QStringLiteral("Delete saved theme"));
    remove->setAutoRaise(true);
    connect(remove, &QAbstractButton::clicked, this, [this] { m_model->deleteSelected(); });
    m_delete = remove;
    savedRow->addWidget(remove);
    m_rows->addLayout(savedRow, 1);
    card->bodyLayout()->addLayout(m_rows);

    // The status row is shown by refresh() only when the model has a status line.
    m_statusRow = new QWidget(card);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(secondarySymbol(QStringLiteral("checkmark.circle"), 12, m_statusRow));
    m_status = secondaryText(QString(), 12, m_statusRow);
    m_status->setObjectName(controlName(QStringLiteral("status")));
    statusLayout->addWidget(m_status, 1);
    card->bodyLayout()->addWidget(m_statusRow);
    return card;
}

// Builds a labelled slider with a value readout for one double field of the design, named by a
// pointer to member, so one builder serves every numeric setting.
QWidget* MeetingDesignView::sliderBlock(const QString& label, const QString& name, double MeetingPresentationTheme::*field, double minimum,
                                        double maximum, MeetingDesignViewModel::Unit unit, QWidget* parent)
{
    // Percent blocks step by 0.01 over 0…1; point blocks by 1.
    const double scale = unit == MeetingDesignViewModel::Unit::percent ? 100 : 1;
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new KitLabel(label, AppTheme::font(13), LoftPalette::primaryText(), block), 1);
    QFont digits = AppTheme::font(13);
    digits.setStyleHint(QFont::Monospace);
    auto* shown = new KitLabel(QString(), digits, LoftPalette::secondaryText(), block);
    shown->setObjectName(controlName(name + QStringLiteral(".value")));
    top->addWidget(shown);
    column->addLayout(top);
    auto* slider = new QSlider(Qt::Horizontal, block);
    slider->setObjectName(controlName(name));
    slider->setAccessibleName(label);
    // Slider positions are the range times the scale. A percent block over 0…1 runs from 0 to 100.
    // A points block such as Question size runs from 18 to 96.
    slider->setRange(int(std::lround(minimum * scale)), int(std::lround(maximum * scale)));
    slider->setSingleStep(1);
    // A page step is 10 positions: 0.10 for a percent block and 10 points for a points block.
    slider->setPageStep(10);
    column->addWidget(slider);
    takeWheelOnlyWithFocus(slider);
    // Each position is divided back by the scale, so position 37 of a percent block stores 0.37.
    // valueChanged also fires on setValue, which is why the refresher blocks the slider's signals.
    connect(slider, &QSlider::valueChanged, this, [this, field, scale](int value) {
        m_model->edit([&](MeetingPresentationTheme& theme) { theme.*field = value / scale; });
    });
    m_refreshers.append([slider, shown, field, scale, unit](const MeetingPresentationTheme& theme) {
        const double value = theme.*field;
        // Showing the stored value is no edit.
        const QSignalBlocker blocker(slider);
        // Rounded to the nearest position, so a stored 0.375 shows as 38. A non-finite stored
        // value shows as position 0. The readout text comes from the model's shownValue for the
        // unit.
        slider->setValue(int(std::lround(std::isfinite(value) ? value * scale : 0)));
        shown->setText(MeetingDesignViewModel::shownValue(value, unit));
    });
    return block;
}

QWidget* MeetingDesignView::colourWell(const QString& label, const QString& name, PresentationColor MeetingPresentationTheme::*field,
                                       QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new KitLabel(label, AppTheme::font(13), LoftPalette::primaryText(), row), 1);
    auto* well = new DesignColourWell(row);
    well->setObjectName(controlName(name));
    well->setAccessibleName(label);
    well->setToolTip(label);
    layout->addWidget(well);
    // A click opens the colour chooser seeded with the well's current colour and titled with the
    // row's label. A cancel leaves the design as it was.
    connect(well, &QAbstractButton::clicked, this, [this, well, field, label] {
        const std::optional<QColor> chosen = m_options.chooseColor(this, well->colour(), label);
        if (!chosen)
            return;
        const PresentationColor colour = storedColor(*chosen);
        m_model->edit([&](MeetingPresentationTheme& theme) { theme.*field = colour; });
    });
    // The well shows the design colour through shownColor, and setColour only repaints when it
    // differs.
    m_refreshers.append([well, field](const MeetingPresentationTheme& theme) { well->setColour(shownColor(theme.*field)); });
    return row;
}

QWidget* MeetingDesignView::buildColoursCard()
{
    using Unit = MeetingDesignViewModel::Unit;
    auto* card = new LoftSectionCard(QStringLiteral("Colours"), std::nullopt, cardRadius, cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("colours")));
    QVBoxLayout* body = card->bodyLayout();
    body->setSpacing(12);
    // Each well edits one colour field. The header and footer opacities are separate percent
    // sliders, not the alpha of those colours.
    body->addWidget(colourWell(QStringLiteral("Background"), QStringLiteral("backgroundColor"), &MeetingPresentationTheme::backgroundColor, card));
    body->addWidget(colourWell(QStringLiteral("Text"), QStringLiteral("textColor"), &MeetingPresentationTheme::textColor, card));
    body->addWidget(colourWell(QStringLiteral("Accent"), QStringLiteral("accentColor"), &MeetingPresentationTheme::accentColor, card));
    body->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1, card));
    body->addWidget(colourWell(QStringLiteral("Header"), QStringLiteral("headerColor"), &MeetingPresentationTheme::headerColor, card));
    body->addWidget(sliderBlock(QStringLiteral("Header opacity"), QStringLiteral("headerOpacity"), &MeetingPresentationTheme::headerOpacity, 0, 1,
                                Unit::percent, card));
    body->addWidget(colourWell(QStringLiteral("Footer"), QStringLiteral("footerColor"), &MeetingPresentationTheme::footerColor, card));
    body->addWidget(sliderBlock(QStringLiteral("Footer opacity"), QStringLiteral("footerOpacity"), &MeetingPresentationTheme::footerOpacity, 0, 1,
                                Unit::percent, card));
    return card;
}

QWidget* MeetingDesignView::buildLayoutCard()
{
    using Unit = MeetingDesignViewModel::Unit;
    auto* card = new LoftSectionCard(QStringLiteral("Header & footer layout"), std::nullopt, cardRadius, cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("layout")));
    QVBoxLayout* body = card->bodyLayout();
    body->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new KitLabel(QStringLiteral("Header layout"), AppTheme::font(13), LoftPalette::primaryText(), card), 1);
    auto* picker = new QComboBox(card);
    picker->setObjectName(controlName(QStringLiteral("headerLayout")));
    picker->setAccessibleName(QStringLiteral("Header layout"));
    // The shown titles differ from the stored values, so the stored string travels as item data
    // and is what edit() writes.
    picker->addItem(QStringLiteral("Left"), QStringLiteral("leading"));
    picker->addItem(QStringLiteral("Centred"), QStringLiteral("centered"));
    picker->addItem(QStringLiteral("Logo right"), QStringLiteral("logoRight"));
    // activated fires only on a user choice, so the refresher's setCurrentIndex causes no edit.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        const QString value = picker->itemData(index).toString();
        m_model->edit([&](MeetingPresentationTheme& theme) { theme.headerLayout = value; });
    });
    takeWheelOnlyWithFocus(picker);
    // findData gives -1 for a stored layout that is none of the three values, and the picker then
    // shows no item.
    m_refreshers.append([picker](const MeetingPresentationTheme& theme) { picker->setCurrentIndex(picker->findData(theme.headerLayout)); });
    row->addWidget(picker);
    body->addLayout(row);
    body->addWidget(sliderBlock(QStringLiteral("Header horizontal padding"), QStringLiteral("headerHorizontalPadding"),
                                &MeetingPresentationTheme::headerHorizontalPadding, 0, 120, Unit::points, card));
    body->addWidget(sliderBlock(QStringLiteral("Header vertical padding"), QStringLiteral("headerVerticalPadding"),
                                &MeetingPresentationTheme::headerVerticalPadding, 0, 80, Unit::points, card));
    body->addWidget(sliderBlock(QStringLiteral("Footer horizontal padding"), QStringLiteral("footerHorizontalPadding"),
                                &MeetingPresentationTheme::footerHorizontalPadding, 0, 120, Unit::points, card));
    body->addWidget(sliderBlock(QStringLiteral("Footer vertical padding"), QStringLiteral("footerVerticalPadding"),
                                &MeetingPresentationTheme::footerVerticalPadding, 0, 80, Unit::points, card));
    return card;
}

QWidget* MeetingDesignView::buildTypographyCard()
{
    using Unit = MeetingDesignViewModel::Unit;
    auto* card = new LoftSectionCard(QStringLiteral("Typography"), std::nullopt, cardRadius, cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("typography")));
    QVBoxLayout* body = card->bodyLayout();
    body->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new KitLabel(QStringLiteral("Font"), AppTheme::font(13), LoftPalette::primaryText(), card));
    m_font = new QComboBox(card);
    m_font->setObjectName(controlName(QStringLiteral("fontName")));
    m_font->setAccessibleName(QStringLiteral("Font"));
    m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_font->setMinimumContentsLength(10);
    m_font->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    takeWheelOnlyWithFocus(m_font);
    // The item text is the family name written to the design. refreshFonts fills the list from the
    // model's font entries.
    connect(m_font, &QComboBox::activated, this, [this](int index) {
        const QString family = m_font->itemText(index);
        m_model->edit([&](MeetingPresentationTheme& theme) { theme.fontName = family; });
    });
    row->addWidget(m_font, 1);
    body->addLayout(row);
    body->addWidget(
        sliderBlock(QStringLiteral("Question size"), QStringLiteral("questionSize"), &MeetingPresentationTheme::questionSize, 18, 96, Unit::points, card));
    body->addWidget(
        sliderBlock(QStringLiteral("Detail size"), QStringLiteral("detailSize"), &MeetingPresentationTheme::detailSize, 10, 40, Unit::points, card));

    auto* alignmentRow = new QHBoxLayout;
    alignmentRow->setSpacing(8);
    alignmentRow->addWidget(new KitLabel(QStringLiteral("Text alignment"), AppTheme::font(13), LoftPalette::primaryText(), card), 1);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(card);
    group->setExclusive(true);
    // Pairs of shown title and stored alignment value. The QButtonGroup above keeps at most one of
    // the three checked.
    const QList<std::pair<QString, QString>> choices{
        {QStringLiteral("Left"), QStringLiteral("left")}, {QStringLiteral("Centre"), QStringLiteral("center")}, {QStringLiteral("Right"), QStringLiteral("right")}};
    QList<std::pair<QAbstractButton*, QString>> buttons;
    for (const auto& [title, value] : choices) {
        auto* button = new QToolButton(card);
        button->setObjectName(controlName(QStringLiteral("textAlignment.") + value));
        button->setText(title);
        button->setAccessibleName(title);
        button->setCheckable(true);
        button->setFont(AppTheme::font(13));
        group->addButton(button);
        segments->addWidget(button);
        buttons.append({button, value});
        // Copied into a named local so the lambda captures a plain string for its button.
        const QString chosen = value;
        connect(button, &QAbstractButton::clicked, this, [this, chosen] {
            m_model->edit([&](MeetingPresentationTheme& theme) { theme.textAlignment = chosen; });
        });
    }
    // The refresher checks the button whose value equals the stored alignment. clicked is not
    // emitted by setChecked, so this causes no edit.
    m_refreshers.append([buttons](const MeetingPresentationTheme& theme) {
        for (const auto& [button, value] : buttons)
            button->setChecked(value == theme.textAlignment);
    });
    alignmentRow->addLayout(segments);
    body->addLayout(alignmentRow);
    return card;
}

QWidget* MeetingDesignView::imageRow(bool isLogo, QWidget* parent)
{
    const QString title = isLogo ? QStringLiteral("Logo") : QStringLiteral("Background");
    const QString key = isLogo ? QStringLiteral("logo") : QStringLiteral("background");
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* thumbnail = new DesignThumbnail(isLogo ? QStringLiteral("photo.badge.plus") : QStringLiteral("photo"), row);
    thumbnail->setObjectName(controlName(key + QStringLiteral(".thumbnail")));
    layout->addWidget(thumbnail, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new KitLabel(title, AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), row));
    auto* caption = new KitLabel(QString(), AppTheme::font(12), LoftPalette::secondaryText(), row);
    caption->setObjectName(controlName(key + QStringLiteral(".caption")));
    texts->addWidget(caption);
    layout->addLayout(texts, 1);
    auto* choose = new LoftPillButton(QStringLiteral("Choose"), QStringLiteral("folder"), false, false, row);
    choose->setObjectName(controlName(key + QStringLiteral(".choose")));
    choose->setAccessibleName(QStringLiteral("Choose ") + title.toLower() + QStringLiteral(" image"));
    connect(choose, &QAbstractButton::clicked, this, [this, isLogo] { chooseImage(isLogo); });
    layout->addWidget(choose);
    const QString removeText = QStringLiteral("Remove ") + title.toLower() + QStringLiteral(" image");
    auto* remove = new SymbolToolButton(QStringLiteral("xmark.circle"), removeText, row);
    remove->setObjectName(controlName(key + QStringLiteral(".remove")));
    remove->setToolTip(removeText);
    remove->setAutoRaise(true);
    connect(remove, &QAbstractButton::clicked, this, [this, isLogo] { m_model->removeImage(isLogo); });
    layout->addWidget(remove);
    // Runs on every refresh. It goes through thumbnail(), so a stored image is decoded once and
    // later refreshes reuse the cache.
    m_refreshers.append([this, isLogo, box = thumbnail, caption, remove](const MeetingPresentationTheme& theme) {
        const std::optional<QString>& fileName = isLogo ? theme.logoFileName : theme.backgroundImageFileName;
        // The text follows the stored name, not whether the picture could be read.
        caption->setText(fileName ? QStringLiteral("Custom image") : QStringLiteral("No custom image"));
        // The remove button shows only while the design names a stored image.
        remove->setVisible(fileName.has_value());
        box->setPicture(this->thumbnail(fileName));
    });
    return row;
}

// Returns the pixmap for a stored image name, or a null pixmap. A null pixmap makes
// DesignThumbnail draw its symbol.
QPixmap MeetingDesignView::thumbnail(const std::optional<QString>& fileName)
{
    if (!fileName)
        return QPixmap();
    // Pictures are cached by file name. A name that now points to a different file still shows the
    // cached picture.
    const auto cached = m_thumbnails.constFind(*fileName);
    if (cached != m_thumbnails.constEnd())
        return *cached;
    // The store gives a path only when the name is safe and the file lies in its assets folder, so
    // any other name yields no picture.
    const std::optional<QString> path = m_model->store().imagePath(fileName);
    QPixmap picture;
    if (path) {
        QImageReader reader(*path);
        // When the header gives a size, decoding is scaled. A 1920 × 1080 image bounds the box to
        // 96 × 80 and decodes at 96 × 54. A 40 × 30 image bounds it to 40 × 30 and is never
        // enlarged. With no readable size, the whole image is decoded.
        const QSize size = reader.size();
        // Decoded at about the drawn size, for a sharp picture at twice the density.
        if (size.isValid())
            reader.setScaledSize(size.scaled(QSize(96, 80).boundedTo(size), Qt::KeepAspectRatio));
        picture = QPixmap::fromImage(reader.read());
    }
    // A picture that cannot be read now is tried again on a later change.
    if (!picture.isNull())
        m_thumbnails.insert(*fileName, picture);
    return picture;
}

QWidget* MeetingDesignView::buildImagesCard()
{
    auto* card = new LoftSectionCard(QStringLiteral("Logo & background"), QStringLiteral("Images are saved with this presentation design."), cardRadius,
                                     cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("images")));
    QVBoxLayout* body = card->bodyLayout();
    body->setSpacing(12);
    body->addWidget(imageRow(true, card));
    body->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1, card));
    body->addWidget(imageRow(false, card));
    // Image opacity is a percent slider over 0…1, stepped by 0.01.
    body->addWidget(sliderBlock(QStringLiteral("Image opacity"), QStringLiteral("backgroundImageOpacity"),
                                &MeetingPresentationTheme::backgroundImageOpacity, 0, 1, MeetingDesignViewModel::Unit::percent, card));
    return card;
}

QWidget* MeetingDesignView::buildVisibilityCard()
{
    using Unit = MeetingDesignViewModel::Unit;
    auto* card = new LoftSectionCard(QStringLiteral("Content & visibility"), std::nullopt, cardRadius, cardPadding, this);
    card->setObjectName(controlName(QStringLiteral("visibility")));
    QVBoxLayout* body = card->bodyLayout();
    body->setSpacing(12);
    body->addWidget(sliderBlock(QStringLiteral("Content padding"), QStringLiteral("contentPadding"), &MeetingPresentationTheme::contentPadding, 8, 120,
                                Unit::points, card));
    body->addWidget(sliderBlock(QStringLiteral("Logo size"), QStringLiteral("logoSize"), &MeetingPresentationTheme::logoSize, 24, 320, Unit::points, card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Each entry gives the shown title, the control name and the bool field it toggles.
    const QList<std::tuple<QString, QString, bool MeetingPresentationTheme::*>> switches{
        {QStringLiteral("Header"), QStringLiteral("showHeader"), &MeetingPresentationTheme::showHeader},
        {QStringLiteral("Footer"), QStringLiteral("showFooter"), &MeetingPresentationTheme::showFooter},
        {QStringLiteral("Logo"), QStringLiteral("showLogo"), &MeetingPresentationTheme::showLogo},
        {QStringLiteral("Progress"), QStringLiteral("showProgress"), &MeetingPresentationTheme::showProgress},
        {QStringLiteral("Previous / Next"), QStringLiteral("showNavigationButtons"), &MeetingPresentationTheme::showNavigationButtons},
        {QStringLiteral("Context"), QStringLiteral("showContext"), &MeetingPresentationTheme::showContext},
    };
    for (int i = 0; i < switches.size(); ++i) {
        const auto& [title, name, field] = switches[i];
        auto* box = new QCheckBox(title, card);
        box->setObjectName(controlName(name));
        box->setAccessibleName(title);
        box->setFont(AppTheme::font(13));
        box->setMinimumWidth(10);
        // Copied from the structured binding so the lambdas capture a plain pointer to member.
        const auto member = field;
        connect(box, &QCheckBox::clicked, this, [this, member](bool on) {
            m_model->edit([&](MeetingPresentationTheme& theme) { theme.*member = on; });
        });
        m_refreshers.append([box, member](const MeetingPresentationTheme& theme) { box->setChecked(theme.*member); });
        // Two per row: index i goes to row i / 2, column i % 2, so "Previous / Next" (i = 4) sits
        // in row 2, column 0 and the six switches fill three rows.
        grid->addWidget(box, i / 2, i % 2);
    }
    body->addLayout(grid);
    return card;
}

// Uses the chooser from Options with a title naming the logo or the background. The choice is
// handed to the model, which imports it.
void MeetingDesignView::chooseImage(bool isLogo)
{
    const std::optional<QString> chosen =
        m_options.chooseImage(this, isLogo ? QStringLiteral("Choose presentation logo") : QStringLiteral("Choose presentation background"));
    // A cancelled panel changes nothing, not even an earlier image error.
    if (!chosen || chosen->isEmpty())
        return;
    // Only a non-empty path reaches the model. How import errors appear is left to the model's
    // error line, shown by refresh().
    m_model->importImage(*chosen, isLogo);
}

// Rebuilds the saved-theme list only when the ordered list of (id, name) pairs differs from what
// was last shown. It then selects the model's choice.
void MeetingDesignView::refreshSavedThemes()
{
    QList<std::pair<QUuid, QString>> saved;
    for (const MeetingPresentationTheme& theme : m_model->savedThemes())
        saved.append({theme.id, theme.name});
    if (saved != m_shownSaved) {
        m_shownSaved = saved;
        // Removes every item after the placeholder at index 0, then appends one item per design
        // with its id as data.
        while (m_saved->count() > 1)
            m_saved->removeItem(m_saved->count() - 1);
        for (const auto& [id, name] : saved)
            m_saved->addItem(name, id);
    }
    // A selection that names no saved design shows nothing.
    const std::optional<QUuid>& selected = m_model->selectedThemeID();
    // No selection shows the placeholder. An id missing from the list gives findData -1, and the
    // box shows no item.
    m_saved->setCurrentIndex(selected ? m_saved->findData(*selected) : 0);
}

// Refills the font list only when the model's entries change, then selects the current design's
// family.
void MeetingDesignView::refreshFonts()
{
    const QStringList entries = m_model->fontEntries();
    if (entries != m_shownFonts) {
        m_shownFonts = entries;
        m_font->clear();
        m_font->addItems(entries);
    }
    // The match is exact and case-sensitive. A family not in the entries gives -1, and the box
    // shows no font.
    m_font->setCurrentIndex(m_font->findText(m_model->current().fontName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Runs after every model change and once from the constructor. It writes the model's state into
// every control without turning those writes into edits.
void MeetingDesignView::refresh()
{
    const MeetingPresentationTheme& theme = m_model->current();
    // setText only on a difference, so a name the user has just typed, echoed back unchanged,
    // leaves the cursor where it is.
    if (m_name->text() != theme.name)
        m_name->setText(theme.name);
    {
        // Signals of both combo boxes are held while their items are cleared, rebuilt and
        // reselected. The blockers end at the closing brace.
        const QSignalBlocker savedBlocker(m_saved);
        const QSignalBlocker fontBlocker(m_font);
        refreshSavedThemes();
        refreshFonts();
    }
    // Load and Delete work on the selected saved design and are disabled while the model has none.
    const bool hasSelection = m_model->selectedTheme().has_value();
    m_load->setEnabled(hasSelection);
    m_delete->setEnabled(hasSelection);
    // Refreshers run in the order their builders appended them, each reading one part of the same
    // current design.
    for (const auto& refresher : std::as_const(m_refreshers))
        refresher(theme);
    // The status and error rows are hidden rather than left empty when the model has no line for
    // them.
    const std::optional<QString> status = m_model->statusLine();
    m_status->setText(status.value_or(QString()));
    m_statusRow->setVisible(status.has_value());
    const std::optional<QString> error = m_model->errorLine();
    m_error->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
}

#include "moc_MeetingDesignView.cpp"
