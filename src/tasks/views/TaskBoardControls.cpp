/*
 * Custom-painted controls of the task board: an outlined button with a symbol and text, a bare
 * symbol button, the three status tabs, a search box with a clear button, a tinted effect view and
 * a fixed-size symbol. Each widget draws itself in paintEvent and resolves its colours against its
 * current appearance through KitPainter, so a change between dark and light needs only a repaint.
 * The buttons take strong focus and draw a focus ring while focused. StatusTabs reports clicks by
 * index through tabClicked, and setSelected sets which tab is checked; the search box forwards
 * only the user's edits, and its clear button follows the text given to setText.
 */
#include "tasks/views/TaskBoardControls.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

// Symbol size in pixels; sizeHint and paintEvent share one layout: 8 px margin, symbol, 4 px gap,
// text, 8 px margin.
constexpr int kOutlinedSymbol = 13;

// One font for measuring and drawing, so the width sizeHint asks for matches the text that
// paintEvent draws.
QFont outlinedFont()
{
    return AppTheme::font(AppTheme::captionTextSize() + 1, QFont::Medium);
}

} // namespace

// BoardOutlinedButton ----------------------------------------------------------------------------

BoardOutlinedButton::BoardOutlinedButton(const QString& symbol, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setAccessibleName(text.trimmed());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BoardOutlinedButton::sizeHint() const
{
    const QFontMetrics metrics(outlinedFont());
    // Example: a text advance of 40 gives 8 + 13 + 4 + 40 + 8 = 73 px wide; the height is 26
    // unless the font is taller (height 18 gives 28).
    return QSize(8 + kOutlinedSymbol + 4 + metrics.horizontalAdvance(text()) + 8, std::max(26, metrics.height() + 10));
}

void BoardOutlinedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    QColor accent = NamedColor::accent().resolve(appearance);
    // Disabled: border, symbol and text all use the accent at 40 % opacity.
    if (!isEnabled())
        accent = AppTheme::withOpacity(accent, 0.4);
    // A half-pixel inset puts the centred 1 px stroke on whole pixels inside the widget instead of
    // half outside it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A faint white wash, brighter (alpha 30 instead of 3) while the button is held down.
    KitPainter::fill(painter, KitPainter::rounded(box, 6), QColor(255, 255, 255, isDown() ? 30 : 3));
    KitPainter::centredStroke(painter, KitPainter::rounded(box, 6), accent, 1.0);
    // Centres the symbol vertically: at a height of 26, top is (26 - 13) / 2 = 6.
    const int top = (height() - kOutlinedSymbol) / 2;
    painter.drawPixmap(QRect(8, top, kOutlinedSymbol, kOutlinedSymbol),
                       Icons::tinted(m_symbol, kOutlinedSymbol, accent, devicePixelRatioF()));
    painter.setFont(outlinedFont());
    painter.setPen(accent);
    // The text starts at x = 25, after the margin, the symbol and the gap.
    painter.drawText(QRect(8 + kOutlinedSymbol + 4, 0, width() - kOutlinedSymbol - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(box, 6), appearance);
}

// BoardSymbolButton ------------------------------------------------------------------------------

BoardSymbolButton::BoardSymbolButton(const QString& symbol, const DynamicColor& color, int symbolSize,
                                     const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_symbolSize(symbolSize)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void BoardSymbolButton::setSymbol(const QString& symbol, const DynamicColor& color)
{
    m_symbol = symbol;
    m_color = color;
    update();
}

QSize BoardSymbolButton::sizeHint() const
{
    // 5 px of padding on each side: a symbol size of 14 gives a 24 × 24 button.
    return QSize(m_symbolSize + 10, m_symbolSize + 10);
}

void BoardSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    QColor color = m_color.resolve(appearance);
    // Disabled wins over pressed: 35 % opacity when disabled, otherwise 60 % while held down.
    if (!isEnabled())
        color = AppTheme::withOpacity(color, 0.35);
    else if (isDown())
        color = AppTheme::withOpacity(color, 0.6);
    // Centred with integer division, so an odd leftover pixel falls to the right and bottom.
    const QRect target((width() - m_symbolSize) / 2, (height() - m_symbolSize) / 2, m_symbolSize, m_symbolSize);
    painter.drawPixmap(target, Icons::tinted(m_symbol, m_symbolSize, color, devicePixelRatioF()));
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 6), appearance);
}

// StatusTabs -------------------------------------------------------------------------------------

namespace {

class StatusTab : public QAbstractButton {
public:
    StatusTab(const QString& text, StatusTabs* tabs)
        : QAbstractButton(tabs)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(AppTheme::bodyFont());
        // Text width plus 12 px on each side; minimumSizeHint returns the same, so the layout
        // never squeezes a label below its text.
        return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 10);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        const QPainterPath shape = KitPainter::rounded(QRectF(rect()), 4);
        QColor textColor;
        if (isChecked()) {
            KitPainter::fill(painter, shape, AppTheme::withOpacity(NamedColor::accent().resolve(appearance), 0.8));
            // The checked tab sits on 80 % accent, with black text in the dark appearance and
            // white in the light one.
            textColor = appearance == Appearance::dark ? Qt::black : Qt::white;
        } else {
            KitPainter::fill(painter, shape, QColor(255, 255, 255, 3));
            textColor = NamedColor::textPrimary().resolve(appearance);
        }
        painter.setFont(AppTheme::bodyFont());
        painter.setPen(textColor);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            KitPainter::focusRing(painter, shape, appearance);
    }
};

} // namespace

StatusTabs::StatusTabs(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("taskBoard.statusTabs"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    const QStringList labels{QStringLiteral("All"), QStringLiteral("To Do"), QStringLiteral("Complete")};
    for (int index = 0; index < labels.size(); ++index) {
        auto* tab = new StatusTab(labels.at(index), this);
        tab->setObjectName(QStringLiteral("taskBoard.statusTab%1").arg(index));
        connect(tab, &QAbstractButton::clicked, this, [this, index] { emit tabClicked(index); });
        layout->addWidget(tab);
        m_tabs.append(tab);
    }
    // Starts on All, the same tab as TasksViewModel's initial m_selectedStatusTab.
    setSelected(0);
}

QAbstractButton* StatusTabs::tab(int index) const
{
    // QList::value gives nullptr for an index outside the list.
    return m_tabs.value(index);
}

// Checks exactly the tab at index and unchecks the others; an index outside 0–2 (such as -1)
// leaves every tab unchecked.
void StatusTabs::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs.at(i)->setChecked(i == index);
}

void StatusTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the rounded background strip is painted here; the tabs draw themselves inside the
    // layout's 5 px margins.
    KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 8), NamedColor::tabBackground().resolve(KitPainter::appearance(this)));
}

// BoardSearchBox ---------------------------------------------------------------------------------

BoardSearchBox::BoardSearchBox(const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_clear(new BoardSymbolButton(QStringLiteral("xmark.circle.fill"), NamedColor::accent(), 14, QStringLiteral("Clear search"), this))
{
    // Fixed 200 × 30; resizeEvent places the field and the clear button for this size.
    setFixedSize(200, 30);
    m_field->setObjectName(QStringLiteral("taskBoard.search"));
    m_field->setAccessibleName(QStringLiteral("Search tasks"));
    m_field->setPlaceholderText(placeholder);
    m_field->setFrame(false);
    // Turns off the macOS focus rectangle; the box paints its own frame.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = AppTheme::bodyFont();
    font.setWeight(QFont::Light);
    m_field->setFont(font);
    // The box paints its own background. A style sheet would clear the field's window colour too,
    // and the bindings below would then read the light appearance as dark (white text on white).
    PaletteBinding::bind(m_field, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    PaletteBinding::bind(m_field, QPalette::Text, NamedColor::textPrimary());
    PaletteBinding::bind(m_field, QPalette::PlaceholderText, NamedColor::textSecondary());
    m_clear->setObjectName(QStringLiteral("taskBoard.clearSearch"));
    m_clear->hide();
    // QLineEdit::textEdited fires only for user edits, so the owner's setText does not come back
    // as a new edit.
    connect(m_field, &QLineEdit::textEdited, this, &BoardSearchBox::textEdited);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the empty text is emitted by hand to reach the
        // owner like a typed change.
        m_field->clear();
        emit textEdited(QString());
    });
}

void BoardSearchBox::setText(const QString& text)
{
    // Assigning only a different text keeps the cursor where it is when the owner echoes back what
    // the user just typed, since QLineEdit::setText moves it to the end.
    if (m_field->text() != text)
        m_field->setText(text);
    // The clear button shows only for non-empty text, and only when setText is called; typing
    // alone does not change its visibility.
    m_clear->setVisible(!text.isEmpty());
}

void BoardSearchBox::resizeEvent(QResizeEvent*)
{
    // The field starts at x = 30, past the magnifying glass drawn at x = 9, and leaves the right
    // end for the 20 × 20 clear button, placed 8 px from the edge and centred vertically (y = 5 at
    // height 30).
    m_field->setGeometry(30, 0, width() - 30 - 26, height());
    m_clear->setGeometry(width() - 8 - 20, (height() - 20) / 2, 20, 20);
}

void BoardSearchBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPainter::fill(painter, KitPainter::rounded(box, 8), NamedColor::formBackground().resolve(appearance));
    KitPainter::centredStroke(painter, KitPainter::rounded(box, 8), NamedColor::themeBorder().resolve(appearance), 1.0);
    // The magnifying glass is 14 px and vertically centred, drawn in the secondary text colour.
    painter.drawPixmap(QRect(9, (height() - 14) / 2, 14, 14),
                       Icons::tinted(QStringLiteral("magnifyingglass"), 14, NamedColor::textSecondary().resolve(appearance), devicePixelRatioF()));
}

// TintedEffectView -------------------------------------------------------------------------------

TintedEffectView::TintedEffectView(Material material, BlendingMode blending, const QColor& darkTint, const QColor& lightTint, QWidget* parent)
    : ContentVisualEffectView(material, blending, parent)
    , m_darkTint(darkTint)
    , m_lightTint(lightTint)
{
}

void TintedEffectView::paintEvent(QPaintEvent* event)
{
    // The material is painted first; the tint for the current appearance is filled over it.
    ContentVisualEffectView::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), KitPainter::appearance(this) == Appearance::dark ? m_darkTint : m_lightTint);
}

// BoardSymbol -------------------------------------------------------------------------------------

BoardSymbol::BoardSymbol(const QString& symbol, const DynamicColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_size(size)
{
    // Fixed square of the symbol's size; paintEvent fills it with the tinted symbol.
    setFixedSize(size, size);
}

void BoardSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, m_size, m_size),
                       Icons::tinted(m_symbol, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF()));
}

#include "moc_TaskBoardControls.cpp"
