/*
 * Paints the help page's small widgets: a rounded card, a pill background, a button in four looks,
 * a fixed-size symbol, and the search field with its clear button. Every symbol is drawn through
 * helpSymbolPixmap, which keeps tinted pixmaps in QPixmapCache so repaints reuse them. Colours are
 * resolved from the widget's appearance at each paint, so light and dark follow without rebuilding
 * anything. HelpButton's sizeHint and paintEvent both work from textFont, padding, symbolSize and
 * textOverhang, so the size it asks for matches what it draws. HelpSearchField wraps a
 * StylableTextField, shows the clear button only while there is text, and passes each change on as
 * textChanged.
 */
#include "help/views/HelpWidgets.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/StylableTextField.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>

namespace {

bool isDark(const QWidget* widget)
{
    return KitPainter::appearance(widget) == Appearance::dark;
}

// The clear button of the search field: "xmark.circle.fill" at 14 in the accent colour.
class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("helpView.clearSearch"));
        setAccessibleName(QStringLiteral("Clear search"));
        setFocusPolicy(Qt::StrongFocus);
        // The 14-pixel symbol is drawn at (2, 2), which leaves 2 pixels on every side of this 18
        // by 18 box for the focus ring inset by 1.
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        painter.drawPixmap(2, 2, helpSymbolPixmap(QStringLiteral("xmark.circle.fill"), 14, NamedColor::accent().resolve(appearance),
                                               devicePixelRatioF()));
        if (hasFocus())
            KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 8), appearance);
    }
};

} // namespace

QPixmap helpSymbolPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    // The key holds the colour's rgba and the pixel ratio, so the same symbol in another colour or
    // on a screen with ratio 2 instead of 1 gets its own entry rather than a stale one; if the
    // cache has evicted it, the symbol is tinted again.
    const QString key = QStringLiteral("qv-help-symbol/%1/%2/%3/%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = Icons::tinted(name, size, color, devicePixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

KitLabel* helpLabel(const QString& text, int size, QFont::Weight weight, const DynamicColor& color, bool wrap, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(size, weight), color, parent);
    label->setWordWrap(wrap);
    // Height-for-width lets the layout give a wrapping label the height its text needs at the
    // width it is given; labels that don't wrap keep the default policy.
    if (wrap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

HelpCard::HelpCard(QWidget* parent)
    : QWidget(parent)
{
    // The card draws its own background in paintEvent, so no style background is painted under it.
    setAttribute(Qt::WA_StyledBackground, false);
}

QColor HelpCard::fillColor(bool dark)
{
    // Dark uses an almost transparent white, light a grey at 6 percent.
    return dark ? AppTheme::withOpacity(Qt::white, 0.015) : AppTheme::withOpacity(QColor(142, 142, 147), 0.06);
}

QColor HelpCard::borderColor(bool dark)
{
    return AppTheme::withOpacity(NamedColor::accent().resolve(dark ? Appearance::dark : Appearance::light), dark ? 0.3 : 0.2);
}

void HelpCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark(this);
    // The half-pixel inset keeps the centred 1-pixel stroke inside the widget and on whole pixels.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPainter::fill(painter, KitPainter::rounded(shape, 12), fillColor(dark));
    KitPainter::centredStroke(painter, KitPainter::rounded(shape, 12), borderColor(dark));
}

void HelpPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitPainter::fill(painter, KitPainter::rounded(rect(), 8),
                     AppTheme::withOpacity(NamedColor::accent().resolve(KitPainter::appearance(this)), 0.15));
}

HelpButton::HelpButton(const QString& text, Look look, const QString& objectName, QWidget* parent, int trailing)
    : QAbstractButton(parent)
    , m_look(look)
    , m_trailing(trailing)
{
    setText(text);
    setObjectName(objectName);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont HelpButton::textFont() const
{
    switch (m_look) {
    case Look::pill:
    case Look::external: return AppTheme::font(12, QFont::Medium);
    case Look::link: return AppTheme::font(12);
    case Look::plain: return AppTheme::font(13);
    }
    // Reached only for a value outside the four looks; it matches the link font.
    return AppTheme::font(12);
}

QMargins HelpButton::padding() const
{
    // Only the pill is padded on all sides; the other looks get 2 above and below and m_trailing
    // on the right, with nothing on the left.
    return m_look == Look::pill ? QMargins(14, 10, 14, 10) : QMargins(0, 2, m_trailing, 2);
}

int HelpButton::symbolSize() const
{
    switch (m_look) {
    case Look::link: return 12;
    case Look::external: return 11;
    default: return 0;
    }
}

QString HelpButton::symbol() const
{
    switch (m_look) {
    case Look::link: return QStringLiteral("arrow.right");
    case Look::external: return QStringLiteral("arrow.up.right.square");
    default: return QString();
    }
}

QMarginsF HelpButton::textOverhang(const QFontMetricsF& metrics) const
{
    // Some glyphs draw ink left of the origin or past the advance; the overhang adds that ink so
    // the edges are not clipped. Empty text gives no ink and zero overhang.
    const QRectF ink = metrics.tightBoundingRect(text());
    if (ink.isEmpty())
        return {};
    return QMarginsF(std::max<qreal>(0, -ink.left()), 0, std::max<qreal>(0, ink.right() - metrics.horizontalAdvance(text())), 0);
}

QSize HelpButton::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const QMarginsF overhang = textOverhang(metrics);
    // For a link whose text advances 40 with no overhang: 40, plus 4 and the 12-pixel arrow, gives
    // 56, then m_trailing on the right.
    qreal width = overhang.left() + metrics.horizontalAdvance(text()) + overhang.right();
    if (symbolSize() > 0)
        width += 4 + symbolSize();
    const QMargins pad = padding();
    // The line is as tall as the taller of the font line and the symbol.
    const qreal height = std::max<qreal>(metrics.height(), symbolSize());
    return QSize(int(std::ceil(width)) + pad.left() + pad.right(), int(std::ceil(height)) + pad.top() + pad.bottom());
}

void HelpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QColor accent = NamedColor::accent().resolve(appearance);
    // Links are drawn in the secondary text colour; pill, external and plain in the accent.
    const QColor color = m_look == Look::link ? NamedColor::textSecondary().resolve(appearance) : accent;
    const QMargins pad = padding();
    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(pad));
    if (m_look == Look::pill)
        KitPainter::fill(painter, KitPainter::rounded(rect(), 8), AppTheme::withOpacity(accent, isDown() ? 0.25 : 0.15));
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    qreal x = content.left();
    const qreal centreY = content.center().y();
    auto drawSymbol = [&] {
        const int size = symbolSize();
        painter.drawPixmap(QPointF(x, centreY - size / 2.0), helpSymbolPixmap(symbol(), size, color, devicePixelRatioF()));
        x += size + 4;
    };
    // The external symbol comes before the text; the link arrow comes after it.
    if (m_look == Look::external)
        drawSymbol();
    painter.setFont(font);
    painter.setPen(color);
    const QMarginsF overhang = textOverhang(metrics);
    x += overhang.left();
    // Centres the font's line box on the content's middle, then moves down by the ascent to reach
    // the baseline.
    painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), text());
    // Moves past the text, its right overhang and a 4-pixel gap so the link arrow follows it.
    x += metrics.horizontalAdvance(text()) + overhang.right() + 4;
    if (m_look == Look::link)
        drawSymbol();
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 8), appearance);
}

HelpSymbol::HelpSymbol(const QString& name, int size, const DynamicColor& color, int frame, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
    , m_color(color)
    , m_frame(frame)
{
    setFixedSize(frame, frame);
}

void HelpSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centres the symbol in its frame; with frame 20 and size 14 the offset is 3.
    const int offset = (m_frame - m_size) / 2;
    painter.drawPixmap(offset, offset, helpSymbolPixmap(m_name, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF()));
}

HelpSearchField::HelpSearchField(QWidget* parent)
    : QWidget(parent)
    , m_input(new StylableTextField(this))
    , m_clear(new ClearButton(this))
{
    setObjectName(QStringLiteral("helpView.search"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(6);
    // Frame and size are both 12, so the magnifying glass sits with no offset.
    row->addWidget(new HelpSymbol(QStringLiteral("magnifyingglass"), 12, NamedColor::textSecondary(), 12, this));
    m_input->setObjectName(QStringLiteral("helpView.searchField"));
    m_input->setAccessibleName(QStringLiteral("Search commands"));
    m_input->setPlaceholderText(QStringLiteral("Search commands..."));
    m_input->setFont(AppTheme::font(AppTheme::bodyTextSize(), AppTheme::lightWeight));
    row->addWidget(m_input, 1);
    row->addWidget(m_clear);
    // The field starts empty, so the clear button starts hidden.
    m_clear->hide();
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    // Emptying the text fires textChanged, which hides this button and passes the empty text on.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_input->setText(QString()); });
}

QString HelpSearchField::text() const
{
    return m_input->text();
}

void HelpSearchField::setText(const QString& text)
{
    m_input->setText(text);
}

void HelpSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPainter::fill(painter, KitPainter::rounded(shape, 8), NamedColor::formBackground().resolve(appearance));
    // The border is white at 8 percent whatever the appearance.
    KitPainter::centredStroke(painter, KitPainter::rounded(shape, 8), AppTheme::withOpacity(Qt::white, 0.08));
}

#include "moc_HelpWidgets.cpp"
