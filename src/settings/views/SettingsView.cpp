#include "settings/views/SettingsView.h"

#include "platform/Scheduler.h"
#include "settings/pages/SettingsViewModel.h"
#include "settings/views/QuillvoiceSettingsBackdrop.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/kit/SymbolTile.h"
#include "ui/shell/EmptyDestinationPage.h"

#include <QButtonGroup>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The name a tab's page goes by where the tab has no card of its own.
QString pageTitle(SettingsTab tab)
{
    const QString title = SettingsTabs::title(tab);
    if (!title.isEmpty())
        return title;
    QString raw = SettingsTabs::rawValue(tab);
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

} // namespace

// Draws the page at an opacity from one picture of it, taken the first time it is drawn: the
// page is rendered once for the whole fade, not again at every step of it (a large page took
// longer than a frame to render). A page that changes its size while fading is taken again;
// other changes show when the fade ends and the page draws on its own.
//
// The picture is drawn into the view's buffer, which every fade reuses: a picture the size of
// the page is megabytes of fresh memory, and touching it for the first time in the middle of a
// click cost more than the rendering itself.
class SettingsView::PageFade : public QGraphicsEffect {
public:
    PageFade(QWidget* page, SettingsView& view, QObject* parent)
        : QGraphicsEffect(parent)
        , m_page(page)
        , m_view(view)
    {
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        if (m_opacity <= 0.0)
            return;
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        if (!m_taken || bounds != m_bounds) {
            m_bounds = bounds;
            m_taken = true;
            QImage& picture = m_view.fitPicture(bounds.size().toSize(), m_page->devicePixelRatioF(), false);
            picture.fill(Qt::transparent);
            // Drawn from within the effect, the page draws itself as it is, effect aside.
            m_page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawImage(bounds.topLeft(), m_view.m_picture);
        painter->restore();
    }

    void sourceChanged(ChangeFlags flags) override
    {
        if (flags & (SourceAttached | SourceDetached | SourceBoundingRectChanged))
            m_taken = false;
    }

private:
    QWidget* m_page;
    SettingsView& m_view;
    qreal m_opacity = 0.0;
    bool m_taken = false;
    QRectF m_bounds;
};

QImage& SettingsView::fitPicture(QSize size, qreal ratio, bool inParts)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (m_picture.size() != pixels || m_picture.format() != QImage::Format_ARGB32_Premultiplied) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_preparedRows = 0;
    }
    m_picture.setDevicePixelRatio(ratio);
    if (inParts) {
        prepareNextPart();
    } else if (m_preparedRows < m_picture.height()) {
        m_picture.fill(Qt::transparent);
        m_preparedRows = m_picture.height();
    }
    return m_picture;
}

void SettingsView::preparePicture()
{
    if (!isVisible() || !m_page)
        return;
    // The size the current page has is the size the next page will have.
    fitPicture(m_page->size(), m_page->devicePixelRatioF(), true);
}

// The new memory is touched a part a turn: at twice the scale the picture is several megabytes,
// more than one turn should spend on it.
void SettingsView::prepareNextPart()
{
    const int height = m_picture.height();
    if (m_picture.isNull() || m_preparedRows >= height)
        return;
    const qsizetype line = m_picture.bytesPerLine();
    const int rows = int(std::max<qsizetype>(1, picturePartBytes / line));
    const int end = std::min(height, m_preparedRows + rows);
    std::memset(m_picture.scanLine(m_preparedRows), 0, size_t(line) * size_t(end - m_preparedRows));
    m_preparedRows = end;
    if (end < height)
        QTimer::singleShot(0, this, &SettingsView::prepareNextPart);
}

SettingsView::SettingsView(SettingsViewModel& viewModel, Pages pages, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_model(viewModel)
    , m_pages(std::move(pages))
    , m_scheduler(scheduler)
    , m_backdrop(new QuillvoiceSettingsBackdrop(this))
    , m_cards(new QButtonGroup(this))
    , m_fadeAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("settingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_backdrop);

    auto* content = new QVBoxLayout(m_backdrop);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(24);
    m_header = new LoftPageHeader(tr("Settings"), tr("Configure OpenAI, behaviour and privacy."), m_backdrop);
    m_header->setObjectName(QStringLiteral("settingsView.header"));
    content->addWidget(m_header);

    auto* row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(16);
    row->addWidget(buildSidebar());
    m_pageArea = new LoftGlassCard(22, 0, m_backdrop);
    m_pageArea->setObjectName(QStringLiteral("settingsView.pageArea"));
    // A page's scroll bar stays clear of the rounded corners.
    m_pageArea->contentLayout()->setContentsMargins(0, 8, 4, 8);
    row->addWidget(m_pageArea, 1);
    content->addLayout(row, 1);

    m_fadeAnimation->setObjectName(QStringLiteral("settingsView.pageFade"));
    m_fadeAnimation->setDuration(cardFadeMs);
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_fade)
            m_fade->setOpacity(value.toReal());
    });
    connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
        // The page draws on its own again: an effect would keep rendering it offscreen.
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
        m_fade = nullptr;
    });

    connect(&m_model, &SettingsViewModel::selectedTabChanged, this, [this] {
        const bool animated = std::exchange(m_cardClicked, false);
        showPage(animated);
    });
    showPage(false);
}

QWidget* SettingsView::buildSidebar()
{
    auto* sidebar = new LoftGlassCard(22, 10, m_backdrop);
    m_sidebar = sidebar;
    sidebar->setObjectName(QStringLiteral("settingsView.sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    QVBoxLayout* column = sidebar->contentLayout();
    column->setSpacing(8);

    auto* label = new QWidget(sidebar);
    m_sidebarTitle = label;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(12, 8, 12, 12);
    labelRow->setSpacing(8);
    auto* symbol = new SymbolTile(QStringLiteral("slider.horizontal.3"), 22, 0, 20, label);
    symbol->setColors(LoftPalette::primaryText(), LoftPalette::primaryText(), 0.0);
    labelRow->addWidget(symbol);
    labelRow->addWidget(new KitLabel(tr("Settings"), AppTheme::font(20, QFont::DemiBold), LoftPalette::primaryText(), label));
    labelRow->addStretch();
    column->addWidget(label);

    m_cards->setExclusive(true);
    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(8);
    int index = 0;
    for (const SettingsTab tab : SettingsTabs::allCases()) {
        auto* card = new LoftSidebarCard(SettingsTabs::title(tab), SettingsTabs::subtitle(tab), SettingsTabs::symbol(tab), sidebar);
        card->setObjectName(QStringLiteral("settingsView.card.") + SettingsTabs::rawValue(tab));
        m_cards->addButton(card, static_cast<int>(tab));
        m_cardGrid->addWidget(card, index++, 0);
    }
    column->addLayout(m_cardGrid);
    connect(m_cards, &QButtonGroup::idClicked, this, [this](int id) {
        const auto tab = static_cast<SettingsTab>(id);
        m_cardClicked = true;
        m_model.selectTab(tab);
        m_cardClicked = false;
        // Clicking the card of the page already shown changes nothing.
        updateCards();
    });
    column->addStretch();

    auto* name = new KitLabel(QStringLiteral("Quillvoice"), AppTheme::font(11, QFont::Medium), LoftPalette::tertiaryText(), sidebar);
    name->setObjectName(QStringLiteral("settingsView.appName"));
    name->setContentsMargins(12, 0, 12, 8);
    column->addWidget(name);
    m_appName = name;
    return sidebar;
}

SettingsTab SettingsView::selectedTab() const
{
    return m_model.selectedTab();
}

LoftSidebarCard* SettingsView::card(SettingsTab tab) const
{
    return static_cast<LoftSidebarCard*>(m_cards->button(static_cast<int>(tab)));
}

bool SettingsView::isFading() const
{
    return m_fadeAnimation->state() == QAbstractAnimation::Running;
}

void SettingsView::updateCards()
{
    const SettingsTab selected = m_model.selectedTab();
    // An exclusive group keeps one card checked; the pages without a card need none.
    m_cards->setExclusive(false);
    for (QAbstractButton* button : m_cards->buttons())
        button->setChecked(m_cards->id(button) == static_cast<int>(selected));
    m_cards->setExclusive(true);
}

void SettingsView::showPage(bool animated)
{
    updateCards();
    m_fadeAnimation->stop();
    m_fade = nullptr;
    if (m_page)
        delete m_page.data();

    const SettingsTab tab = m_model.selectedTab();
    QWidget* page = nullptr;
    if (const PageFactory factory = m_pages.value(tab))
        page = factory();
    if (!page)
        page = new EmptyDestinationPage(SettingsTabs::rawValue(tab), pageTitle(tab), SettingsTabs::symbol(tab));
    m_page = page;
    m_pageArea->contentLayout()->addWidget(page);

    if (animated) {
        m_fade = new PageFade(page, *this, page);
        m_fade->setOpacity(0.0);
        page->setGraphicsEffect(m_fade);
        m_fadeAnimation->start();
    }
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = m_backdrop->layout()->contentsMargins();
    setStacked(width() - margins.left() - margins.right() < sidebarWidth + m_row->spacing() + minimumPageWidth);
}

void SettingsView::setStacked(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    // Stacked, the cards take two columns across the top and the page the height left.
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (stacked) {
        m_sidebar->setMinimumWidth(0);
        m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_sidebar->setFixedWidth(sidebarWidth);
    }
    m_sidebarTitle->setVisible(!stacked);
    m_appName->setVisible(!stacked);
    const QList<QAbstractButton*> cards = m_cards->buttons();
    for (QAbstractButton* card : cards)
        m_cardGrid->removeWidget(card);
    const int columns = stacked ? 2 : 1;
    for (qsizetype i = 0; i < cards.size(); ++i)
        m_cardGrid->addWidget(cards[i], int(i / columns), int(i % columns));
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.appear();
    // The picture a fade draws from is made ready in a turn of its own, a moment after the view
    // has drawn its first frame, so that the first card click finds it.
    m_scheduler.callAfter(picturePreparationDelayMs, this, [this] { preparePicture(); });
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model.disappear();
}

#include "moc_SettingsView.cpp"
