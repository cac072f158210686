/*
 * Builds the statistics screen and keeps it in step with an ActivityViewModel it owns. The
 * constructor lays out, in a scroll area, a placeholder for the chart, the lifetime card with the
 * word count and the time saved, and the notes and tasks cards with their export, import and
 * manage controls. It then connects the model's signals: statsChanged refills the labels,
 * dailyActivityChanged feeds the chart, dataLoadedChanged swaps the placeholder for the chart, and
 * errorRaised shows an alert. Each show that the application makes calls loadData() and fades out
 * an opaque overlay. Export and import open free-standing file panels, and each panel hands the
 * chosen path to the model. arrangeTime() sets the time-saved panel side by side or stacked from
 * the screen's width.
 */
#include "activity/views/ActivityView.h"

#include "activity/views/ActivityDailyChart.h"
#include "ui/AppTheme.h"
#include "ui/HexColor.h"
#include "ui/NamedColor.h"
#include "ui/kit/ContentVisualEffectView.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace {

// Parses the colour text with HexColor::fromHex, then applies the opacity through
// AppTheme::withOpacity; the default of 1.0 leaves the colour as parsed.
QColor hex(const char* text, qreal opacity = 1.0)
{
    return AppTheme::withOpacity(HexColor::fromHex(QString::fromLatin1(text)), opacity);
}

// Any appearance other than dark is painted with the light colours everywhere in this file.
bool isDark(const QWidget* widget)
{
    return KitPainter::appearance(widget) == Appearance::dark;
}

// A symbol drawn in a named colour, centred in a fixed square.
class SymbolView : public QWidget {
public:
    // `frame` is the side of the square and `symbolSize` the side of the drawn symbol, so 18 in 24
    // leaves 3 points on each side.
    SymbolView(const QString& symbol, int symbolSize, int frame, DynamicColor color, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_symbolSize(symbolSize)
        , m_color(std::move(color))
    {
        setFixedSize(frame, frame);
        // Clicks pass through to the widget underneath, so a symbol inside a LinkButton does not
        // swallow the link's clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is resolved at each paint, so a change of appearance shows at the next
        // repaint; the pixmap is asked for at the device pixel ratio to stay sharp on dense
        // screens.
        const QPixmap pixmap = Icons::tinted(m_symbol, m_symbolSize, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0), pixmap);
    }

private:
    QString m_symbol;
    int m_symbolSize;
    DynamicColor m_color;
};

// The blur layer behind a card with the card's tint over it, cut to the card's rounded shape.
class CardBackdrop : public ContentVisualEffectView {
public:
    explicit CardBackdrop(QWidget* parent)
        : ContentVisualEffectView(Material::hudWindow, BlendingMode::withinWindow, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The blur is drawn first, and the tint is filled over it.
        ContentVisualEffectView::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), isDark(this) ? hex("19191B", 0.22) : hex("FFFFFF", 0.18));
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The mask is rebuilt at every resize, so the blur and the tint stay cut to the rounded
        // shape of radius 8 at any size.
        setMask(QRegion(KitPainter::rounded(QRectF(rect()), 8).toFillPolygon().toPolygon()));
    }
};

// The 1-point outline laid over a card.
class CardOutline : public QWidget {
public:
    explicit CardOutline(QWidget* parent)
        : QWidget(parent)
    {
        // The outline is raised above the card's content, so without this attribute it would take
        // the clicks meant for the buttons under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        KitPainter::innerStroke(painter, QRectF(rect()), 8, hex("FFFFFF", 0.1));
    }
};

// A statistics card: its stack (leading, 10 apart) over the backdrop, under the outline.
class StatisticsCardFrame : public QWidget {
public:
    // The backdrop and the outline sit outside the layout; resizeEvent sizes both to the whole
    // card. Only the stack's widgets are placed by the layout.
    explicit StatisticsCardFrame(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_backdrop(new CardBackdrop(this))
        , m_outline(new CardOutline(this))
        , m_stack(new QVBoxLayout(this))
    {
        m_stack->setContentsMargins(0, 0, 0, 0);
        m_stack->setSpacing(10);
        // Lowered so that every widget the stack later holds draws over the blur.
        m_backdrop->lower();
    }

    QVBoxLayout* stack() const { return m_stack; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_backdrop->setGeometry(rect());
        m_outline->setGeometry(rect());
        // Raised again at each resize, so the outline stays above widgets that were added to the
        // stack after construction.
        m_outline->raise();
    }

private:
    CardBackdrop* m_backdrop;
    CardOutline* m_outline;
    QVBoxLayout* m_stack;
};

// The panel behind a card's content: a leading-to-trailing gradient, rounded 8.
class GradientBlock : public QWidget {
public:
    // `opacity` scales the whole gradient. The light start and end colours come from the caller;
    // in dark appearance both ends are the same colour, so the panel is flat there.
    GradientBlock(int minimumHeight, qreal opacity, QColor lightStart, QColor lightEnd, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_minimumHeight(minimumHeight)
        , m_opacity(opacity)
        , m_lightStart(lightStart)
        , m_lightEnd(lightEnd)
    {
    }

    // At least its own height, and as high as its content needs.
    QSize sizeHint() const override { return atLeast(QWidget::sizeHint()); }
    QSize minimumSizeHint() const override { return atLeast(QWidget::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
        const bool dark = isDark(this);
        gradient.setColorAt(0, dark ? hex("232323", 0.56) : m_lightStart);
        gradient.setColorAt(1, dark ? hex("232323", 0.56) : m_lightEnd);
        painter.fillPath(KitPainter::rounded(QRectF(rect()), 8), gradient);
    }

private:
    // For example, content that asks for 60 points in a block whose minimum is 82 gets 82; content
    // that asks for 100 gets 100.
    QSize atLeast(QSize size) const { return QSize(size.width(), std::max(size.height(), m_minimumHeight)); }

    int m_minimumHeight;
    qreal m_opacity;
    QColor m_lightStart;
    QColor m_lightEnd;
};

// The time-saved panel's fill, rounded 6.
class TimePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colours differ by appearance; the rounding is 6, where the cards use 8.
        KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 6), isDark(this) ? hex("000000", 0.15) : hex("645599", 0.06));
    }
};

// A square icon button: a white rounded tile at 0.18 with a symbol in the primary text colour.
class TileButton : public QAbstractButton {
public:
    // `size` is the side of the square tile; `tip` serves both as the tooltip and as the
    // accessible name.
    TileButton(const QString& name, const QString& symbol, int size, int radius, int symbolSize, const QString& tip, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_radius(radius)
        , m_symbolSize(symbolSize)
    {
        setObjectName(name);
        setFixedSize(size, size);
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath tile = KitPainter::rounded(QRectF(rect()), m_radius);
        // A pressed tile brightens from 0.18 to 0.3 opacity; this is the only feedback for a
        // press.
        KitPainter::fill(painter, tile, hex("FFFFFF", isDown() ? 0.3 : 0.18));
        const Appearance appearance = KitPainter::appearance(this);
        const QPixmap pixmap = Icons::tinted(m_symbol, m_symbolSize, NamedColor::textPrimary().resolve(appearance), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0), pixmap);
        // The focus ring follows the tile's own rounded path, so it hugs the button's shape.
        if (hasFocus())
            KitPainter::focusRing(painter, tile, appearance);
    }

private:
    QString m_symbol;
    int m_radius;
    int m_symbolSize;
};

// The manage link: a plain button whose whole rectangle takes clicks; its labels are children.
class LinkButton : public QAbstractButton {
public:
    explicit LinkButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        // The whole rectangle takes the pointing hand, including the gaps between the child
        // labels.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // QAbstractButton has no content of its own, so both size hints come from the layout that
    // holds the labels; without a layout they are invalid sizes.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The child labels and symbols draw the link, so the button itself paints only the focus
        // ring, 2 points inside its edge.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(2, 2, -2, -2), 8), KitPainter::appearance(this));
    }
};

// The flat colour that hides the screen while its figures load, then fades out. It paints its
// colour at its own opacity: an opacity effect would render it into a picture of the whole
// screen at every step of the fade before blending that in.
class FadeOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit FadeOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("activityView.fadeOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        // Setting the same value again neither repaints nor changes the opaque attribute.
        if (qFuzzyCompare(opacity, m_opacity))
            return;
        m_opacity = opacity;
        // Fully opaque, it hides the screen, which then need not be drawn under it.
        setAttribute(Qt::WA_OpaquePaintEvent, m_opacity >= 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Once the fade reaches 0, nothing is painted, even before finished() hides the overlay.
        if (m_opacity <= 0.0)
            return;
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.fillRect(rect(), isDark(this) ? hex("19191B") : hex("FEFEFE"));
    }

private:
    // Starts fully opaque, matching the start value of the fade.
    qreal m_opacity = 1.0;
};

// Shorthand for a KitLabel in the app font at the given size and weight.
KitLabel* label(const QString& text, int size, QFont::Weight weight, const DynamicColor& color, QWidget* parent)
{
    return new KitLabel(text, AppTheme::font(size, weight), color, parent);
}

} // namespace

// Takes ownership of the model, so the model lives exactly as long as the screen.
ActivityView::ActivityView(std::unique_ptr<ActivityViewModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("activityView"));
    setAccessibleName(tr("Statistics"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("activityView.scroll"));
    m_scroll->setAccessibleName(tr("Statistics"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with the horizontal bar off the column only
    // ever scrolls vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("activityView.column"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(16);

    // The chart slot: an empty 140-point space until the first load has landed.
    m_placeholder = new QWidget(content);
    m_placeholder->setObjectName(QStringLiteral("activityView.chartPlaceholder"));
    m_placeholder->setFixedHeight(140);
    column->addWidget(m_placeholder);
    // The chart is built at once but hidden; showLoaded() swaps it in for the placeholder at the
    // same 140-point height, so the layout does not jump. The 30 passed here changes nothing in
    // the chart, which always draws 14 days.
    m_chart = new ActivityDailyChart({}, ActivityViewModel::chartDays, true, 140, 30, content);
    m_chart->hide();
    column->addWidget(m_chart);

    auto* lifetimeRow = new QHBoxLayout;
    lifetimeRow->setSpacing(16);
    // This title does not lower-case to "notes" or "tasks", so statisticsCard builds the lifetime
    // card; the empty value, subtitle and action title are not used there.
    lifetimeRow->addWidget(statisticsCard(QStringLiteral("Lifetime Word Count"), QString(), QStringLiteral("character.cursor.ibeam"),
                                          QString(), QString(), SidebarTab::activity));
    column->addLayout(lifetimeRow);

    auto* cardsRow = new QHBoxLayout;
    cardsRow->setSpacing(16);
    // The titles "notes" and "tasks" choose the backup cards. A stretch of 1 for each splits the
    // row evenly between the two.
    cardsRow->addWidget(statisticsCard(QStringLiteral("notes"), QString(), QStringLiteral("text.bubble"),
                                       QStringLiteral("Custom voice notes & prompts"), QStringLiteral("Manage Notes"), SidebarTab::notesV4),
                        1);
    cardsRow->addWidget(statisticsCard(QStringLiteral("tasks"), QString(), QStringLiteral("checklist"), QString(),
                                       QStringLiteral("Manage Tasks"), SidebarTab::tasks),
                        1);
    column->addLayout(cardsRow);
    // The stretch keeps the cards at the top when the screen is taller than its content.
    column->addStretch(1);
    m_scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // The overlay is a child of the screen itself, not of the scroll content, so it covers the
    // scroll area and does not scroll with it.
    auto* overlay = new FadeOverlay(this);
    // The overlay starts at opacity 1.0, and setOpacity(1.0) returns early on an unchanged value,
    // so the opaque attribute for the first fade has to be set here.
    overlay->setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlay = overlay;
    m_fade = new QPropertyAnimation(overlay, "opacity", this);
    m_fade->setObjectName(QStringLiteral("activityView.fade"));
    // Runs from opaque to clear over 300 ms, starting fast and easing out.
    m_fade->setDuration(300);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // When finished, the overlay is hidden, so a fully clear widget no longer takes part in
    // painting.
    connect(m_fade, &QPropertyAnimation::finished, m_overlay, &QWidget::hide);
    m_overlay->raise();

    connect(m_model.get(), &ActivityViewModel::statsChanged, this, &ActivityView::refreshStats);
    connect(m_model.get(), &ActivityViewModel::dailyActivityChanged, this, &ActivityView::refreshDays);
    connect(m_model.get(), &ActivityViewModel::dataLoadedChanged, this, &ActivityView::showLoaded);
    connect(m_model.get(), &ActivityViewModel::errorRaised, this, &ActivityView::showError);
    // Fills the labels once from the model's starting figures, so they are not blank before the
    // first load arrives.
    refreshStats();
}

ActivityView::~ActivityView()
{
    // The panels and alerts are free-standing; they go with the screen.
    delete m_errorAlert.data();
    delete m_resetConfirmation.data();
    // Any file panels still open are deleted in the destructor's body, which runs before the
    // members, the model among them, are destroyed.
    for (QFileDialog* dialog : findChildren<QFileDialog*>())
        delete dialog;
}

QWidget* ActivityView::statisticsCard(const QString& title, const QString& value, const QString& symbol, const QString& subtitle,
                                      const QString& actionTitle, SidebarTab tab)
{
    // The card kind comes from the lower-cased title: "notes", "tasks", and anything else gives
    // the lifetime card.
    const QString kind = title.toLower();
    if (kind == QLatin1String("notes"))
        return backupContent(ActivityViewModel::Backup::notes, title, value, symbol, subtitle, actionTitle, tab);
    if (kind == QLatin1String("tasks"))
        return backupContent(ActivityViewModel::Backup::tasks, title, value, symbol, subtitle, actionTitle, tab);
    return lifetimeContent(title, symbol);
}

QWidget* ActivityView::lifetimeContent(const QString& title, const QString& symbol)
{
    // The card has no parent yet; adding it to the caller's row layout reparents it into the
    // content.
    auto* card = new StatisticsCardFrame;
    card->setObjectName(QStringLiteral("activityView.lifetimeCard"));
    card->stack()->setContentsMargins(12, 16, 12, 12);
    // The block is at least 82 points high and painted at 0.7 opacity.
    auto* block = new GradientBlock(82, 0.7, hex("000000", 0.02), hex("000000", 0.01), card);
    // With the Minimum policy, the block can grow with its content but never shrinks below its
    // hint.
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* icon = new SymbolView(symbol, 18, 24, NamedColor::textPrimary(), block);
    header->addWidget(icon);
    header->setContentsMargins(12, 12, 0, 0);
    header->addWidget(label(title, 14, QFont::Medium, NamedColor::textPrimary(), block));
    header->addStretch(1);
    left->addLayout(header);
    // The label is empty until refreshStats() sets the word count text.
    m_wordCount = label(QString(), 22, QFont::Bold, NamedColor::textPrimary(), block);
    m_wordCount->setObjectName(QStringLiteral("activityView.wordCount"));
    m_wordCount->setContentsMargins(12, 0, 12, 12);
    left->addWidget(m_wordCount);
    // The word count keeps what it needs; the time-saved column takes the rest up to 480, and
    // past that the word count column takes what is left over.
    row->addLayout(left, 0);

    auto* panel = new TimePanel(block);
    panel->setObjectName(QStringLiteral("activityView.timeSaved"));
    // This 480 is the same cap that arrangeTime() applies when it works out the panel's room.
    panel->setMaximumWidth(480);
    // Never lower than its content, which grows when the caption moves above the time.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Caption and time side by side, or the caption over the time where the row lacks the room.
    m_timeRow = new QBoxLayout(QBoxLayout::LeftToRight, panel);
    m_timeRow->setContentsMargins(20, 16, 20, 16);
    m_timeRow->setSpacing(0);
    m_timeRow->addStretch(1);
    m_timeCaption = new QWidget(panel);
    auto* caption = new QHBoxLayout(m_timeCaption);
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(4);
    caption->addWidget(new SymbolView(QStringLiteral("clock.fill"), 14, 16, NamedColor::textPrimary(), m_timeCaption));
    caption->addWidget(label(tr("Time Saved"), 14, QFont::Medium, NamedColor::textPrimary(), m_timeCaption));
    m_timeRow->addWidget(m_timeCaption, 0, Qt::AlignCenter);
    m_time = label(QString(), 40, QFont::Bold, NamedColor::textPrimary(), panel);
    m_time->setObjectName(QStringLiteral("activityView.time"));
    m_time->setAlignment(Qt::AlignCenter);
    m_timeRow->addWidget(m_time, 0, Qt::AlignCenter);
    m_timeRow->addStretch(1);
    m_timePanel = panel;

    // The reset tile is a child of the panel but not in its layout; eventFilter pins it to the
    // panel's top trailing corner at each resize.
    auto* resetButton = new TileButton(QStringLiteral("activityView.reset"), QStringLiteral("arrow.clockwise"), 24, 6, 12,
                                       tr("Reset word count and time saved"), panel);
    m_resetButton = resetButton;
    // A click only opens the confirmation; the reset itself runs from that dialog's Reset button.
    connect(resetButton, &QAbstractButton::clicked, this, &ActivityView::confirmReset);
    // The filter on the panel gives this view the panel's resize events.
    panel->installEventFilter(this);
    auto* right = new QVBoxLayout;
    // This 10-point trailing margin is the gap that arrangeTime() subtracts together with the word
    // count column.
    right->setContentsMargins(0, 0, 10, 0);
    right->addStretch(1);
    right->addWidget(panel);
    right->addStretch(1);
    // A stretch of 1 lets the time column take the spare width, while the word count column, at
    // stretch 0, keeps its hint.
    row->addLayout(right, 1);

    card->stack()->addWidget(block);
    return card;
}

QWidget* ActivityView::backupContent(ActivityViewModel::Backup kind, const QString& title, const QString& value, const QString& symbol,
                                     const QString& subtitle, const QString& actionTitle, SidebarTab tab)
{
    // The widgets are stored in m_notes or m_tasks, so the accessors and refreshStats() can reach
    // them later.
    Card& entry = kind == ActivityViewModel::Backup::notes ? m_notes : m_tasks;
    // For example, "notes" gives "activityView.notes", from which the names
    // "activityView.notesCard", ".export", ".import", ".value", ".summary" and ".manage" are
    // built.
    const QString name = QStringLiteral("activityView.") + title;
    auto* card = new StatisticsCardFrame;
    card->setObjectName(name + QStringLiteral("Card"));

    // The block is at least 90 points high, at 0.75 opacity.
    auto* block = new GradientBlock(90, 0.75, hex("000000", 0.026), hex("000000", 0.015), card);
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* blockStack = new QVBoxLayout(block);
    blockStack->setContentsMargins(0, 0, 0, 0);
    blockStack->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 0);
    header->addWidget(new SymbolView(symbol, 18, 24, NamedColor::textPrimary(), block));
    header->addWidget(label(title, 14, QFont::Medium, NamedColor::textPrimary(), block));
    header->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    const bool notes = kind == ActivityViewModel::Backup::notes;
    // Each caption is at least 48 points wide, so "Export" and "Import" line up with their tiles.
    const auto addText = [&](const QString& text) {
        KitLabel* word = label(text, 14, QFont::Medium, NamedColor::textPrimary(), block);
        word->setMinimumWidth(48);
        word->setContentsMargins(0, 0, 2, 0);
        controls->addWidget(word);
    };
    addText(tr("Export"));
    entry.exportButton = new TileButton(name + QStringLiteral(".export"), QStringLiteral("square.and.arrow.down.fill"), 28, 8, 15,
                                        notes ? tr("Export notes to file") : tr("Export tasks to file"), block);
    controls->addWidget(entry.exportButton);
    addText(tr("Import"));
    entry.importButton = new TileButton(name + QStringLiteral(".import"), QStringLiteral("square.and.arrow.up.fill"), 28, 8, 15,
                                        notes ? tr("Import prompts from file") : tr("Import tasks from file"), block);
    controls->addWidget(entry.importButton);
    header->addLayout(controls);
    blockStack->addLayout(header);
    entry.value = label(value, 22, QFont::Bold, NamedColor::textPrimary(), block);
    entry.value->setObjectName(name + QStringLiteral(".value"));
    entry.value->setContentsMargins(12, 0, 12, 12);
    // Long values and summaries are cut with an ellipsis instead of widening the card.
    entry.value->setElideMode(Qt::ElideRight);
    blockStack->addWidget(entry.value);
    card->stack()->addWidget(block);

    auto* link = new LinkButton(card);
    link->setObjectName(name + QStringLiteral(".manage"));
    link->setAccessibleName(actionTitle);
    auto* linkStack = new QVBoxLayout(link);
    linkStack->setContentsMargins(0, 0, 0, 0);
    linkStack->setSpacing(4);
    entry.summary = label(subtitle, 14, QFont::Medium, NamedColor::textPrimary(), link);
    entry.summary->setObjectName(name + QStringLiteral(".summary"));
    entry.summary->setContentsMargins(12, 0, 12, 0);
    entry.summary->setElideMode(Qt::ElideRight);
    linkStack->addWidget(entry.summary);
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(12, 0, 12, 12);
    auto* linkTitle = new QHBoxLayout;
    linkTitle->setSpacing(4);
    // "Manage Tasks" contains "Tasks" and gets the checklist symbol; any other action title gets
    // the document symbol.
    const QString linkSymbol = actionTitle.contains(QLatin1String("Tasks")) ? QStringLiteral("checklist.checked") : QStringLiteral("doc.text.fill");
    linkTitle->addWidget(new SymbolView(linkSymbol, 10, 12, NamedColor::textSecondary(), link));
    linkTitle->addWidget(label(actionTitle, 12, QFont::Normal, NamedColor::textSecondary(), link));
    linkRow->addLayout(linkTitle);
    linkRow->addStretch(1);
    linkRow->addWidget(new SymbolView(QStringLiteral("chevron.right"), 18, 20, NamedColor::textPrimary(), link));
    linkStack->addLayout(linkRow);
    linkStack->addStretch(1);
    // A stretch of 1 lets the link fill the card below the block, so the whole lower part of the
    // card takes the click.
    card->stack()->addWidget(link, 1);
    entry.link = link;

    connect(link, &QAbstractButton::clicked, this, [this, tab] { m_model->navigateToTab(tab); });
    connect(entry.exportButton, &QAbstractButton::clicked, this, [this, kind] {
        // backupData() returns nothing after it has already raised the error, so no panel opens
        // then. The bytes are taken at the click, so the saved file holds the store's state at
        // that moment, not at the moment of saving.
        if (const std::optional<QByteArray> data = m_model->backupData(kind))
            exportToFile(kind, *data);
    });
    connect(entry.importButton, &QAbstractButton::clicked, this, [this, kind] { importFromFile(kind); });
    return card;
}

KitLabel* ActivityView::valueLabel(ActivityViewModel::Backup kind) const
{
    return card(kind).value;
}

KitLabel* ActivityView::summaryLabel(ActivityViewModel::Backup kind) const
{
    return card(kind).summary;
}

QAbstractButton* ActivityView::exportButton(ActivityViewModel::Backup kind) const
{
    return card(kind).exportButton;
}

QAbstractButton* ActivityView::importButton(ActivityViewModel::Backup kind) const
{
    return card(kind).importButton;
}

QAbstractButton* ActivityView::manageLink(ActivityViewModel::Backup kind) const
{
    return card(kind).link;
}

// Any kind other than notes yields the tasks card.
const ActivityView::Card& ActivityView::card(ActivityViewModel::Backup kind) const
{
    return kind == ActivityViewModel::Backup::notes ? m_notes : m_tasks;
}

void ActivityView::exportToFile(ActivityViewModel::Backup kind, const QByteArray& data)
{
    // Each click opens a new non-modal panel in its own window. With WA_DeleteOnClose, the panel
    // deletes itself when closed.
    auto* dialog = new QFileDialog(this, ActivityViewModel::exportTitle(kind));
    dialog->setObjectName(QStringLiteral("activityView.exportDialog"));
    dialog->setWindowFlag(Qt::Window);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(tr("JSON (*.json)"));
    // A name typed without a suffix gets ".json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(ActivityViewModel::fileName(kind));
    dialog->setLabelText(QFileDialog::Accept, tr("Export"));
    dialog->setLabelText(QFileDialog::FileName, tr("File name:"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The panel keeps the bytes until it closes.
    connect(dialog, &QFileDialog::fileSelected, this, [this, kind, data](const QString& path) {
        // The result of writeBackup() is not used here: a failure reaches the user through
        // errorRaised and showError().
        if (!path.isEmpty())
            m_model->writeBackup(kind, path, data);
    });
    dialog->show();
}

void ActivityView::importFromFile(ActivityViewModel::Backup kind)
{
    auto* dialog = new QFileDialog(this, ActivityViewModel::importTitle(kind));
    dialog->setObjectName(QStringLiteral("activityView.importDialog"));
    dialog->setWindowFlag(Qt::Window);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(tr("JSON (*.json)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this, kind](const QString& path) {
        if (!path.isEmpty())
            m_model->restoreBackup(kind, path);
    });
    dialog->show();
}

void ActivityView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, neither reload
    // nor fade; only shows made by the application, such as switching to this page, do.
    if (event->spontaneous())
        return;
    // The reload starts first, and then the overlay fades over its fixed 300 ms whether or not the
    // reads have landed.
    m_model->loadData();
    startFade();
}

void ActivityView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is outside every layout, so it must be resized to the whole screen by hand.
    m_overlay->setGeometry(rect());
    // The choice of layout for the time-saved panel depends on the screen's width, so it is made
    // again at every resize.
    arrangeTime();
}

bool ActivityView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_timePanel && event->type() == QEvent::Resize) {
        // The reset button sits over the panel's top trailing corner, 8 points in.
        m_resetButton->move(m_timePanel->width() - 8 - m_resetButton->width(), 8);
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityView::arrangeTime()
{
    // Decided from the screen's own width, before its content is laid out (a change made while a
    // layout pass runs would not reach the layouts above): the lifetime card takes the width less
    // the column's and the card's margins; its word count column keeps what it needs plus the
    // 10-point gap, and the panel gets the rest, at most 480.
    const int caption = m_timeCaption->sizeHint().width();
    const QMargins timeMargins = m_time->contentsMargins();
    // The label's size hint includes the left margin set by the previous call (20 or 0), so the
    // margins are removed to measure the text alone and keep the decision independent of the
    // current arrangement.
    const int time = m_time->sizeHint().width() - timeMargins.left() - timeMargins.right();
    // Item 0 of the block's row is the word count column, the `left` layout added first in
    // lifetimeContent.
    const int wordColumn = m_timePanel->parentWidget()->layout()->itemAt(0)->sizeHint().width();
    const int scrollBar = m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    const int panelRoom = std::min(480, width() - scrollBar - 40 - 24 - wordColumn - 10);
    const bool sideBySide = panelRoom >= 40 + caption + 20 + time;
    // 40 is the panel's two 20-point margins; the panel is never narrower than its wider line,
    // which is the width the stacked arrangement needs.
    m_timePanel->setMinimumWidth(40 + std::max(caption, time));
    // The 20-point gap between caption and time exists only side by side; stacked, the time is
    // centred without it.
    m_time->setContentsMargins(sideBySide ? 20 : 0, 0, 0, 0);
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_timeRow->direction() != direction) {
        m_timeRow->setDirection(direction);
        // The panel's new height has to reach the layouts above it.
        m_timePanel->updateGeometry();
    }
}

void ActivityView::startFade()
{
    // Stopping the fade first lets a show during a running fade start again from fully opaque.
    m_fade->stop();
    // The opacity is set to 1 before the overlay is shown, so no frame shows it partly clear.
    static_cast<FadeOverlay*>(m_overlay)->setOpacity(1.0);
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlay->raise();
    m_fade->start();
}

void ActivityView::refreshStats()
{
    m_wordCount->setText(m_model->wordCountText());
    m_time->setText(m_model->timeText());
    // A new time text can change its width, and with it the choice between side by side and
    // stacked.
    arrangeTime();
    m_notes.value->setText(m_model->notesValueText());
    m_tasks.value->setText(m_model->tasksValueText());
    // Only the tasks card has its summary refilled; the notes summary keeps the subtitle it was
    // built with.
    m_tasks.summary->setText(m_model->tasksSummaryText());
}

void ActivityView::refreshDays()
{
    // The chart redraws and skips rebuilding its plot when the days and labels are unchanged.
    m_chart->setData(m_model->dailyActivityData());
}

void ActivityView::showLoaded()
{
    // Acts only once the model reports the data as loaded; after that the chart stays shown, and
    // the placeholder never returns.
    if (!m_model->isDataLoaded())
        return;
    m_placeholder->hide();
    m_chart->show();
}

void ActivityView::showError()
{
    // One alert is created the first time and reused; it is held by a guarded pointer that becomes
    // null if the alert is deleted.
    if (!m_errorAlert) {
        m_errorAlert = new QMessageBox(QMessageBox::Warning, tr("Error"), QString(), QMessageBox::NoButton, this);
        m_errorAlert->setObjectName(QStringLiteral("activityView.errorAlert"));
        QPushButton* ok = m_errorAlert->addButton(tr("OK"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("activityView.errorAlert.ok"));
        m_errorAlert->setDefaultButton(ok);
        m_errorAlert->setWindowModality(Qt::WindowModal);
    }
    // If no message is set, a generic one is shown; the informative text carries the file system's
    // or the store's reason, or nothing.
    m_errorAlert->setText(m_model->importExportError().value_or(tr("An unknown error occurred")));
    m_errorAlert->setInformativeText(m_model->importExportErrorDetail());
    // open() shows the alert window-modal and returns at once, without blocking the event loop.
    m_errorAlert->open();
}

void ActivityView::confirmReset()
{
    // A click while the confirmation is still showing is ignored; a hidden earlier one is deleted
    // and built afresh.
    if (m_resetConfirmation && m_resetConfirmation->isVisible())
        return;
    delete m_resetConfirmation.data();
    m_resetConfirmation = new QMessageBox(QMessageBox::Warning, tr("Reset Statistics"),
                                          tr("Are you sure you want to reset your word count and time saved? This also deletes your "
                                             "dictation history with its recordings. This action cannot be undone."),
                                          QMessageBox::NoButton, this);
    m_resetConfirmation->setObjectName(QStringLiteral("activityView.resetConfirmation"));
    QPushButton* reset = m_resetConfirmation->addButton(tr("Reset"), QMessageBox::DestructiveRole);
    reset->setObjectName(QStringLiteral("activityView.resetConfirmation.reset"));
    QPushButton* cancel = m_resetConfirmation->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("activityView.resetConfirmation.cancel"));
    // Cancel is the default, so pressing Return does not reset anything.
    m_resetConfirmation->setDefaultButton(cancel);
    m_resetConfirmation->setWindowModality(Qt::WindowModal);
    // Only the Reset button triggers performReset(); Cancel simply closes the dialog.
    connect(reset, &QAbstractButton::clicked, m_model.get(), &ActivityViewModel::performReset);
    m_resetConfirmation->open();
}

#include "ActivityView.moc"

#include "moc_ActivityView.cpp"
