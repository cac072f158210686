/*
 * Draws the toolbar's "Share" capsule and the popover of share tiles it opens, and sends each
 * tile's click back to the button. The button owns the state: the status line and the id of the
 * tile under the pointer. It also holds the QuillvoiceSharing object that performs each action.
 * Every change to that state emits stateChanged, and the popover answers with refresh, which
 * rewrites the status label and repaints the tiles. Tiles do not track their own hover state. They
 * report enter and leave to the button, then paint from the button's hoveredTile. The popover is
 * built on the first press and reused after that.
 */
#include "help/views/QuillvoiceShareButton.h"

#include "help/views/HelpWidgets.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/ApplicationIconView.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PopupPlacement.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Matches the fixed width set in the popover's constructor, so the popover's layout only grows in
// height.
constexpr int kPopoverWidth = 340;
// The id of the copy-link tile, in the same hover-tracking space as the destinations' raw values.
const QString kCopyTile = QStringLiteral("copy");

// What a tile shows above its name: a text in its own size and weight, or a symbol.
struct Glyph {
    // Drawn in a font of `size` and `weight`.
    QString text;
    // A name for helpSymbolPixmap, drawn as a square of `size` pixels.
    QString symbol;
    int size = 19;
    QFont::Weight weight = QFont::Medium;
};

// Chooses each destination's mark; sizes differ so that letters and symbols look alike in weight
// inside the same 24-pixel frame.
Glyph glyph(QuillvoiceSocialDestination destination)
{
    switch (destination) {
    case QuillvoiceSocialDestination::facebook: return {QStringLiteral("f"), QString(), 23, QFont::Bold};
    case QuillvoiceSocialDestination::x: return {QString::fromUcs4(U"\U0001D54F"), QString(), 21, QFont::Medium};
    case QuillvoiceSocialDestination::tiktok: return {QString(), QStringLiteral("music.note"), 19, QFont::DemiBold};
    case QuillvoiceSocialDestination::instagram: return {QString(), QStringLiteral("camera"), 19, QFont::Medium};
    case QuillvoiceSocialDestination::linkedin: return {QStringLiteral("in"), QString(), 17, QFont::Bold};
    case QuillvoiceSocialDestination::messenger: return {QString(), QStringLiteral("message"), 19, QFont::Medium};
    case QuillvoiceSocialDestination::mail: return {QString(), QStringLiteral("envelope"), 19, QFont::Medium};
    case QuillvoiceSocialDestination::whatsapp: return {QString(), QStringLiteral("phone.bubble.left"), 19, QFont::Medium};
    }
    // Reached only for a value outside the enumeration: both fields are empty, so the tile draws
    // its name alone.
    return {};
}

// One tile of the grid: the glyph in a 24-pixel frame over the name, 64 high, on the tile surface
// with a hairline border (radius 10); the hover fill while the pointer is over it.
class ShareTile : public QAbstractButton {
public:
    // The tile keeps a reference to the button, which outlives it, because the button holds the
    // hover state that every tile reads when it paints.
    ShareTile(QuillvoiceShareButton& owner, QString id, Glyph look, const QString& name, QWidget* parent)
        : QAbstractButton(parent)
        , m_owner(owner)
        , m_id(std::move(id))
        , m_glyph(std::move(look))
    {
        setText(name);
        setObjectName(QStringLiteral("share.tile.") + m_id);
        // Fixed height with expanding width: the grid's equal column stretches split the popover's
        // width among three tiles per row.
        setFixedHeight(64);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    const QString& id() const { return m_id; }

protected:
    // Hover lives in the button: setting it there emits stateChanged, the popover's refresh
    // repaints every tile, and the tile that was hovered before loses its hover fill.
    void enterEvent(QEnterEvent* event) override
    {
        m_owner.setHoveredTile(m_id);
        QAbstractButton::enterEvent(event);
    }
    // Clears the hover for any tile. Qt delivers a leave before the next enter, so moving between
    // tiles ends with the new tile hovered.
    void leaveEvent(QEvent* event) override
    {
        m_owner.setHoveredTile(std::nullopt);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        const QRectF shape = QRectF(rect());
        // The hover fill is drawn over the card fill and the hairline, so it tints the whole tile,
        // outline included.
        KitPainter::fill(painter, KitPainter::rounded(shape, 10), LoftPalette::cardFill().resolve(appearance));
        KitPainter::innerStroke(painter, shape, 10, LoftPalette::hairline().resolve(appearance));
        if (m_owner.hoveredTile() == m_id)
            KitPainter::fill(painter, KitPainter::rounded(shape, 10), LoftPalette::faintHairline().resolve(appearance));
        const QColor ink = LoftPalette::primaryText().resolve(appearance);

        const QFont nameFont = AppTheme::font(12, QFont::Medium);
        const QFontMetricsF nameMetrics(nameFont);
        const qreal contentHeight = 24 + 5 + nameMetrics.height();
        const qreal top = (height() - contentHeight) / 2;
        const QRectF frame(width() / 2.0 - 12, top, 24, 24);
        if (!m_glyph.symbol.isEmpty()) {
            const QPixmap pixmap = helpSymbolPixmap(m_glyph.symbol, m_glyph.size, ink, devicePixelRatioF());
            // The pixmap's top-left corner is set half its size up and left of the frame's centre,
            // which centres symbols of any size in the frame.
            painter.drawPixmap(QPointF(frame.center().x() - m_glyph.size / 2.0, frame.center().y() - m_glyph.size / 2.0), pixmap);
        } else {
            painter.setFont(AppTheme::font(m_glyph.size, m_glyph.weight));
            painter.setPen(ink);
            // The text box is widened by 8 on each side and 4 above and below, so the larger marks
            // (up to 23 pixels) are not clipped by the 24-pixel frame.
            painter.drawText(frame.adjusted(-8, -4, 8, 4), Qt::AlignCenter, m_glyph.text);
        }
        painter.setFont(nameFont);
        painter.setPen(ink);
        // Leaves 4 pixels at each side, and names that are too long end in an ellipsis instead of
        // overflowing the tile.
        const QRectF nameRect(4, frame.bottom() + 5, width() - 8, nameMetrics.height());
        painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop, nameMetrics.elidedText(text(), Qt::ElideRight, nameRect.width()));
        if (hasFocus())
            KitPainter::focusRing(painter, KitPainter::rounded(shape.adjusted(1, 1, -1, -1), 10), appearance);
    }

private:
    QuillvoiceShareButton& m_owner;
    QString m_id;
    Glyph m_glyph;
};

// "More sharing options…": the text and the share symbol across the whole width.
class MoreOptionsButton : public QAbstractButton {
public:
    explicit MoreOptionsButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("More sharing options…"));
        setObjectName(QStringLiteral("share.moreOptions"));
        setAccessibleName(text());
        setToolTip(QString::fromUtf8(QuillvoiceSharing::moreOptionsTooltip));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(AppTheme::font(13));
        // 16 for the symbol, 6 of gap (the text starts at 22) and 2 more at the end; the 6 extra
        // in height leave room for the focus ring.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 24, int(std::ceil(metrics.height())) + 6);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        const QColor ink = LoftPalette::primaryText().resolve(appearance);
        const QFont font = AppTheme::font(13);
        const QFontMetricsF metrics(font);
        const qreal centre = height() / 2.0;
        painter.drawPixmap(QPointF(0, centre - 8), helpSymbolPixmap(QStringLiteral("square.and.arrow.up"), 16, ink, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(ink);
        // This baseline centres the font's line box on the widget's middle: move up by half the
        // line height, then down by the ascent.
        painter.drawText(QPointF(22, centre - metrics.height() / 2 + metrics.ascent()), text());
        if (hasFocus())
            KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 6), appearance);
    }
};

} // namespace

QuillvoiceShareButton::QuillvoiceShareButton(Pasteboard& pasteboard, UrlOpener& opener, QWidget* parent)
    : QAbstractButton(parent)
    , m_sharing(pasteboard, opener)
{
    setText(QStringLiteral("Share"));
    setObjectName(QStringLiteral("toolbar.share"));
    setToolTip(QStringLiteral("Share Quillvoice"));
    setAccessibleName(QStringLiteral("Share Quillvoice"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every press goes through toggle, which either closes or opens the popover.
    connect(this, &QAbstractButton::clicked, this, &QuillvoiceShareButton::toggle);
}

QuillvoiceShareButton::~QuillvoiceShareButton()
{
    // The popover is a top-level window with no parent, so Qt does not delete it with the button.
    // The QPointer is null if the popover is already gone, and deleting null does nothing.
    delete m_popover;
}

bool QuillvoiceShareButton::isShowingShare() const
{
    // Hidden and never built both count as not showing.
    return m_popover && m_popover->isVisible();
}

void QuillvoiceShareButton::toggle()
{
    // Clears the status before either branch, so the popover never opens with the result of an
    // earlier action.
    setStatus(std::nullopt);
    if (isShowingShare()) {
        m_popover->hide();
        return;
    }
    if (!m_popover)
        m_popover = new QuillvoiceSharePopover(*this);
    // Applied on every opening, not only on creation, so the parentless popover picks up the
    // button's current light or dark appearance.
    KitAppearance::apply(m_popover, KitPainter::appearance(this));
    // The status line may have been shown or hidden since the last opening, so the size is
    // recomputed before placing.
    m_popover->adjustSize();
    // Under the button, 6 points down, and wholly on the screen that holds the button.
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    // The available area is looked up around the anchor's centre, which picks the screen the
    // button is on when there are several.
    m_popover->move(PopupPlacement::below(m_popover->size(), anchor, PopupPlacement::availableAround(anchor.center()), 6));
    m_popover->show();
}

void QuillvoiceShareButton::setStatus(const std::optional<QString>& status)
{
    // Emitting only on real changes avoids a refresh, an accessibility event and a repaint of all
    // nine tiles for a no-op.
    if (m_status == status)
        return;
    m_status = status;
    emit stateChanged();
}

void QuillvoiceShareButton::setHoveredTile(const std::optional<QString>& tile)
{
    if (m_hoveredTile == tile)
        return;
    m_hoveredTile = tile;
    emit stateChanged();
}

void QuillvoiceShareButton::share(QuillvoiceSocialDestination destination)
{
    // The current status goes to QuillvoiceSharing along with the destination. Its answer replaces
    // the status; nullopt hides the status line.
    setStatus(m_sharing.share(destination, m_status));
}

void QuillvoiceShareButton::copyWebsiteLink()
{
    setStatus(m_sharing.copyWebsiteLink());
}

void QuillvoiceShareButton::shareMoreOptions()
{
    // "More sharing options…" is served by copying the message with the link.
    setStatus(m_sharing.copyMessageWithLink());
}

QSize QuillvoiceShareButton::sizeHint() const
{
    const QFontMetricsF metrics(AppTheme::font(12, QFont::DemiBold));
    // Text, then 14 for the symbol, 5 of gap, 3 of trailing room and 10 of padding on each side.
    // Example: a text advance of 36.2 rounds up to 37, giving 37 + 42 = 79 wide; the height stays
    // 28.
    const int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 14 + 5 + 3 + 2 * 10;
    return QSize(width, 28);
}

void QuillvoiceShareButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuillvoiceShareButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QuillvoiceShareButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    // Inset by half a pixel so the capsule's outline falls on pixel centres and stays sharp.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPainter::glass(painter, KitPainter::capsule(shape), appearance, true, m_hovered, isDown());
    const QColor ink = LoftPalette::primaryText().resolve(appearance);
    const QFont font = AppTheme::font(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    // The symbol, gap, text and 3 trailing pixels are centred as one group, so the visible content
    // sits slightly left of centre.
    qreal x = (width() - (14 + 5 + textWidth + 3)) / 2;
    const qreal centre = height() / 2.0;
    // A 14-pixel symbol drawn 7 above the middle is vertically centred.
    painter.drawPixmap(QPointF(x, centre - 7), helpSymbolPixmap(QStringLiteral("square.and.arrow.up"), 14, ink, devicePixelRatioF()));
    x += 14 + 5;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QPointF(x, centre - metrics.height() / 2 + metrics.ascent()), text());
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::capsule(shape), appearance);
}

// A parentless Qt::Popup window: Qt closes it on any click outside it, and the button only ever
// holds a QPointer to it.
QuillvoiceSharePopover::QuillvoiceSharePopover(QuillvoiceShareButton& button)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
    , m_button(button)
    , m_moreOptions(new MoreOptionsButton(this))
    , m_status(new KitLabel(QString(), AppTheme::font(11), LoftPalette::secondaryText(), this))
{
    setObjectName(QStringLiteral("share.popover"));
    // The rounded corners painted in paintEvent need the window's own background to stay
    // transparent outside the rounded shape.
    setAttribute(Qt::WA_TranslucentBackground);
    // A click on the share button while this shows only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(kPopoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_icon = new ApplicationIconView(44, 10, this);
    m_icon->setObjectName(QStringLiteral("share.icon"));
    header->addWidget(m_icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new KitLabel(QStringLiteral("Share Quillvoice"), AppTheme::font(16, QFont::DemiBold), LoftPalette::primaryText(), this));
    titles->addWidget(new KitLabel(QStringLiteral("Share with a friend - it’s free."), AppTheme::font(12), LoftPalette::secondaryText(), this));
    header->addLayout(titles);
    header->addStretch();
    column->addLayout(header);
    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1.0, this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // One tile per destination, in SocialDestinations::allCases() order. Each tile's hover id is
    // the destination's raw value.
    for (const QuillvoiceSocialDestination destination : SocialDestinations::allCases()) {
        auto* tile = new ShareTile(button, SocialDestinations::rawValue(destination), glyph(destination),
                                   SocialDestinations::displayName(destination), this);
        tile->setToolTip(SocialDestinations::tooltip(destination));
        tile->setAccessibleName(SocialDestinations::accessibilityLabel(destination));
        // The button is the connection's context, so the connection is dropped if the button is
        // destroyed. The destination is captured by value, one per tile.
        connect(tile, &QAbstractButton::clicked, &button, [&button, destination] { button.share(destination); });
        m_tiles.append(tile);
    }
    // The copy-link tile always comes last, after the destinations.
    auto* copy = new ShareTile(button, kCopyTile, Glyph{QString(), QStringLiteral("doc.on.doc"), 19, QFont::Normal},
                               QStringLiteral("Copy link"), this);
    copy->setAccessibleName(QStringLiteral("Copy Quillvoice website link"));
    connect(copy, &QAbstractButton::clicked, &button, &QuillvoiceShareButton::copyWebsiteLink);
    m_tiles.append(copy);
    for (int i = 0; i < m_tiles.size(); ++i)
        grid->addWidget(m_tiles.at(i), i / 3, i % 3);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto* hint = new KitLabel(QStringLiteral("Messenger, Instagram and TikTok copy the link and open the site. Paste it into your own post or "
                                             "message."),
                              AppTheme::font(11), LoftPalette::secondaryText(), this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1.0, this));
    connect(m_moreOptions, &QAbstractButton::clicked, &button, &QuillvoiceShareButton::shareMoreOptions);
    column->addWidget(m_moreOptions);
    m_status->setObjectName(QStringLiteral("share.status"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    connect(&button, &QuillvoiceShareButton::stateChanged, this, &QuillvoiceSharePopover::refresh);
    // Run once now so the status label starts hidden while there is no status.
    refresh();
}

void QuillvoiceSharePopover::refresh()
{
    const std::optional<QString>& status = m_button.status();
    // Text and accessibility event only on a real change, so screen readers announce each new
    // status once.
    if (m_status->text() != status.value_or(QString())) {
        m_status->setText(status.value_or(QString()));
        QAccessibleEvent changed(m_status, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // The label collapses while there is no status, so the popover is only as tall as its content.
    m_status->setVisible(status.has_value());
    for (QAbstractButton* tile : std::as_const(m_tiles))
        tile->update();
    if (isVisible())
        adjustSize();
}

void QuillvoiceSharePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The window is translucent, so this fill is the popover's only background. The hairline is
    // stroked centred on the half-pixel-inset outline.
    KitPainter::fill(painter, KitPainter::rounded(shape, 12), LoftPalette::windowBase().resolve(appearance));
    KitPainter::centredStroke(painter, KitPainter::rounded(shape, 12), LoftPalette::hairline().resolve(appearance));
}

#include "moc_QuillvoiceShareButton.cpp"
