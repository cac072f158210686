/*
 * Assembles the main window's content from a toolbar, a titlebar-height reader, a scrollable
 * sidebar of destination cards and a stacked page host, and handles navigation between them.
 * Choosing a destination by card, notification or legacy tab goes through select to showPage,
 * which deletes the current page and builds the next one from the ShellPages factories, falling
 * back to an empty placeholder. Older tabs either map to a destination or open one window-modal
 * legacy sheet at a time. The sidebar's visibility combines the user's toggle with the
 * meeting-workspace flag and animates the column's width. Appearance and transparency are read
 * from UserDefaults on each use, and every change is re-applied and signalled so that the toolbar
 * follows.
 */
#include "ui/shell/ContentView.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/kit/LoftTitlebarHeightReader.h"
#include "ui/shell/ContentToolbar.h"
#include "ui/shell/EmptyDestinationPage.h"
#include "ui/shell/LoftLegacySheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The full width of the sidebar column; the slide animation runs between 0 and this.
constexpr int sidebarWidth = 240;

// The application's mark in a white circle, as the sidebar header shows it.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(42, 42);
        setAccessibleName(QStringLiteral("Quillvoice"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(rect());
        // The 22-pixel symbol at offset 10 sits centred in the 42-pixel circle (10 + 22 + 10 =
        // 42); passing the device pixel ratio keeps it sharp.
        painter.drawPixmap(QPointF(10, 10), Icons::tinted(QStringLiteral("StatusBarIcon"), 22, Qt::black, devicePixelRatioF()));
    }
};

} // namespace

ContentView::ContentView(ShellPages pages, UserDefaults& defaults, NotificationCenter& notifications, QWidget* parent)
    : LoftWindowBackdrop(true, parent)
    , m_pages(std::move(pages))
    , m_defaults(defaults)
    , m_toolbar(nullptr)
    , m_reader(nullptr)
    , m_sidebar(nullptr)
    , m_sidebarDivider(nullptr)
    , m_cards(new QButtonGroup(this))
    , m_pageHost(new QStackedWidget(this))
    , m_sidebarAnimation(nullptr)
{
    setObjectName(QStringLiteral("contentView"));
    // The stored setting, true when absent, is applied before any child widget exists.
    setTransparent(isTransparentWindow());

    // Made here rather than in the initializer list because the toolbar's constructor connects to
    // this view's signals and reads its state through refresh.
    m_toolbar = new ContentToolbar(*this, m_pages.shareButton());
    // Each reported height is kept for paintEvent's toolbar band and triggers a repaint.
    m_reader = new LoftTitlebarHeightReader([this](qreal height) {
        m_titlebarHeight = height;
        update();
    });
    // The cast holds because buildSidebar returns the scroll area it creates.
    m_sidebar = static_cast<QScrollArea*>(buildSidebar());
    m_sidebarDivider = new KitDivider(Qt::Vertical, LoftPalette::primaryText(), 0.45 * 0.25, this);
    m_pageHost->setObjectName(QStringLiteral("contentView.pageHost"));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_sidebar);
    body->addWidget(m_sidebarDivider);
    // Stretch factor 1 gives the page host all the width the sidebar and divider leave.
    body->addWidget(m_pageHost, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_reader);
    layout->addLayout(body, 1);

    m_sidebarAnimation = new QVariantAnimation(this);
    m_sidebarAnimation->setDuration(220);
    m_sidebarAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step fixes the column's width, so the layout grows or shrinks the page host along with
    // it.
    connect(m_sidebarAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_sidebar->setFixedWidth(value.toInt());
    });
    // The column is hidden only once a collapse ends, so it stays drawn while it shrinks; for a
    // reveal, updateSidebarColumn has already made it visible.
    connect(m_sidebarAnimation, &QVariantAnimation::finished, this, [this] {
        m_sidebar->setVisible(isSidebarShown());
        m_sidebarDivider->setVisible(isSidebarShown());
    });

    // A notification whose object is not a SidebarTab is ignored.
    notifications.addObserver(QLatin1String(NotificationNames::navigateToTab), this, [this](const Notification& notification) {
        if (notification.object.metaType() == QMetaType::fromType<SidebarTab>())
            openLegacyTab(notification.object.value<SidebarTab>());
    });
    notifications.addObserver(QLatin1String(NotificationNames::showSettings), this,
                              [this](const Notification&) { select(QuillvoiceDestination::settings); });

    // The application-wide filter lets eventFilter see palette changes; the destructor removes it.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    applyAppearance();
    // The first page is built for the default selection, activity.
    showPage();
}

ContentView::~ContentView()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    KitAppearance::releasePopups();
    // The sheet and the page go while this window is still whole, and it takes no more reports
    // from them: what they do on their way out (a meeting's workspace closing) must never reach a
    // window that is half destroyed.
    m_tearingDown = true;
    // Deleted explicitly before Qt destroys the children; the QPointers are null if either is
    // already gone.
    if (m_sheet)
        delete m_sheet.data();
    if (m_page)
        delete m_page.data();
}

QWidget* ContentView::buildSidebar()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contentView.sidebar"));
    scroll->setAccessibleName(tr("Sidebar"));
    scroll->setFixedWidth(sidebarWidth);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    // The header: the mark and two lines, nudged as the design has it.
    auto* header = new QWidget(column);
    header->setObjectName(QStringLiteral("contentView.sidebarHeader"));
    auto* headerRow = new QHBoxLayout(header);
    // Left 12 - 10 + 1 = 3 and bottom 12 - 6 = 6, with 6 at the top and 12 on the right.
    headerRow->setContentsMargins(12 - 10 + 1, 6, 12, 12 - 6);
    headerRow->setSpacing(12);
    headerRow->addWidget(new AppMark(header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitLabel(QStringLiteral("Quillvoice"), AppTheme::font(22, QFont::Bold), LoftPalette::primaryText(), header));
    texts->addWidget(new KitLabel(tr("Private voice typing"), AppTheme::font(12), LoftPalette::secondaryText(), header));
    headerRow->addLayout(texts, 1);
    layout->addWidget(header);

    m_cards->setExclusive(true);
    for (QuillvoiceDestination destination : Destinations::all()) {
        auto* card = new LoftSidebarCard(Destinations::title(destination), Destinations::subtitle(destination),
                                         Destinations::symbol(destination), column);
        card->setObjectName(QStringLiteral("sidebar.") + Destinations::rawValue(destination));
        // Each card's id is the destination's integer value, so idClicked and sidebarCard convert
        // between the two by casting.
        m_cards->addButton(card, static_cast<int>(destination));
        layout->addWidget(card);
    }
    connect(m_cards, &QButtonGroup::idClicked, this, [this](int id) { select(static_cast<QuillvoiceDestination>(id)); });
    layout->addStretch();
    scroll->setWidget(column);
    // In a short window the scroll bar takes the place of the right padding, so that the cards
    // keep their width and no subtitle is cut.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, column, [layout](int, int maximum) {
        layout->setContentsMargins(16, 12, maximum > 0 ? 4 : 16, 12);
    });
    return scroll;
}

LoftSidebarCard* ContentView::sidebarCard(QuillvoiceDestination destination) const
{
    // Null when no card has that destination's id; showPage checks for this.
    return static_cast<LoftSidebarCard*>(m_cards->button(static_cast<int>(destination)));
}

QWidget* ContentView::sidebarColumn() const
{
    return m_sidebar;
}

void ContentView::select(QuillvoiceDestination destination)
{
    // Reselecting the destination already shown changes nothing and emits nothing, unless its page
    // has gone, in which case it is rebuilt.
    if (destination == m_selection && m_page)
        return;
    m_selection = destination;
    showPage();
    emit selectionChanged(destination);
}

void ContentView::showPage()
{
    // The card is checked here too, so the sidebar agrees when the selection comes from a
    // notification or a legacy tab.
    if (LoftSidebarCard* card = sidebarCard(m_selection))
        card->setChecked(true);
    if (m_page) {
        // The old page is removed and deleted before the new one is built, so only one page exists
        // at a time and its state is lost.
        m_pageHost->removeWidget(m_page);
        delete m_page.data();
    }
    QWidget* page = nullptr;
    if (const ShellPages::Factory factory = m_pages.page(m_selection))
        page = factory(*this);
    if (!page)
        page = new EmptyDestinationPage(Destinations::rawValue(m_selection), Destinations::title(m_selection),
                                        Destinations::symbol(m_selection));
    m_page = page;
    m_pageHost->addWidget(page);
    m_pageHost->setCurrentWidget(page);
}

void ContentView::openLegacyTab(SidebarTab tab)
{
    // Five tabs map onto destinations; activity, tasks and help fall through to the legacy sheet.
    switch (tab) {
    case SidebarTab::notesV4:
        select(QuillvoiceDestination::notes);
        return;
    case SidebarTab::tools:
    case SidebarTab::localTranscription:
        select(QuillvoiceDestination::settings);
        return;
    case SidebarTab::transcribe:
        select(QuillvoiceDestination::importFile);
        return;
    case SidebarTab::history:
        select(QuillvoiceDestination::history);
        return;
    case SidebarTab::activity:
    case SidebarTab::tasks:
    case SidebarTab::help:
        break;
    }
    // Asking for the tab whose sheet is already open does nothing.
    if (m_sheet && m_legacyDestination == tab)
        return;
    // closeSheet clears m_sheet before rejecting, so the old sheet's finished handler sees another
    // sheet (or none) as current: it neither resets the legacy destination nor emits, and only
    // schedules its own deletion.
    closeSheet();
    m_legacyDestination = tab;
    QWidget* page = nullptr;
    if (const ShellPages::Factory factory = m_pages.legacyPage(tab))
        page = factory(*this);
    if (!page)
        page = new EmptyDestinationPage(tab == SidebarTab::tasks ? QStringLiteral("tasks")
                                        : tab == SidebarTab::activity ? QStringLiteral("activity")
                                                                      : QStringLiteral("help"),
                                        sidebarTabTitle(tab), sidebarTabSymbol(tab));
    auto* sheet = new LoftLegacySheet(tab, page, window());
    // The sheet is its own window, so the appearance is applied to it directly.
    KitAppearance::apply(sheet, appearance());
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Only the current sheet clears the legacy state; every finished sheet is deleted later in
        // any case.
        if (m_sheet == sheet) {
            m_legacyDestination.reset();
            m_sheet = nullptr;
            emit legacyDestinationChanged();
        }
        sheet->deleteLater();
    });
    // open() shows the sheet window-modal and returns at once, so the signal is emitted while the
    // sheet is up.
    sheet->open();
    emit legacyDestinationChanged();
}

void ContentView::closeSheet()
{
    if (!m_sheet)
        return;
    LoftLegacySheet* old = m_sheet;
    m_sheet = nullptr;
    // reject() ends the dialog and emits finished, which runs the handler set in openLegacyTab.
    old->reject();
}

bool ContentView::isSidebarShown() const
{
    return m_sidebarVisible && !m_meetingWorkspaceOpen;
}

void ContentView::setSidebarVisible(bool visible)
{
    if (m_sidebarVisible == visible)
        return;
    m_sidebarVisible = visible;
    updateSidebarColumn(true);
    emit sidebarVisibilityChanged();
}

void ContentView::setMeetingWorkspaceOpen(bool open)
{
    // Once the destructor has begun, the page's report of a workspace closing is dropped.
    if (m_tearingDown || m_meetingWorkspaceOpen == open)
        return;
    m_meetingWorkspaceOpen = open;
    // Entering or leaving a workspace switches the column at once, with no slide.
    updateSidebarColumn(false);
    emit sidebarVisibilityChanged();
}

void ContentView::updateSidebarColumn(bool animated)
{
    const bool shown = isSidebarShown();
    // A slide still running is stopped so it cannot fight the new one.
    m_sidebarAnimation->stop();
    // A column about to be shown is made visible first, so it can be seen growing.
    if (shown) {
        m_sidebar->setVisible(true);
        m_sidebarDivider->setVisible(true);
    }
    // Without animation, or while the window itself is hidden, the column takes its final width
    // and visibility at once.
    if (!animated || !isVisible()) {
        m_sidebar->setFixedWidth(shown ? sidebarWidth : 0);
        m_sidebar->setVisible(shown);
        m_sidebarDivider->setVisible(shown);
        update();
        return;
    }
    // The slide starts from the current width, so one reversed mid-way continues from there: a
    // collapse stopped at 120 pixels reopens from 120 to 240.
    m_sidebarAnimation->setStartValue(m_sidebar->isVisible() ? m_sidebar->width() : 0);
    m_sidebarAnimation->setEndValue(shown ? sidebarWidth : 0);
    m_sidebarAnimation->start();
}

bool ContentView::isDarkMode() const
{
    const QString key = QLatin1String(UserDefaultsKeys::selectedTheme);
    // A stored choice always wins; true means dark.
    if (m_defaults.hasStoredValue(key))
        return m_defaults.boolValue(key);
    // No choice made yet: the desktop's appearance.
    return appearanceOf(QApplication::palette()) == Appearance::dark;
}

void ContentView::setDarkMode(bool dark)
{
    m_defaults.setBool(QLatin1String(UserDefaultsKeys::selectedTheme), dark);
    applyAppearance();
}

bool ContentView::isTransparentWindow() const
{
    const auto stored = m_defaults.optionalBool(QLatin1String(UserDefaultsKeys::quillVoiceTransparentWindow));
    // Absent the setting, the window is transparent.
    return stored.value_or(true);
}

void ContentView::setTransparentWindow(bool transparent)
{
    m_defaults.setBool(QLatin1String(UserDefaultsKeys::quillVoiceTransparentWindow), transparent);
    // Only appearanceChanged is emitted here, which is what lets the toolbar re-check its action;
    // applyAppearance is not run.
    setTransparent(transparent);
    emit appearanceChanged();
}

void ContentView::applyAppearance()
{
    const Appearance wanted = appearance();
    KitAppearance::apply(this, wanted);
    // Pop-ups and an open sheet are separate windows, so they get the appearance separately.
    KitAppearance::applyToPopups(wanted);
    if (m_sheet)
        KitAppearance::apply(m_sheet, wanted);
    update();
    emit appearanceChanged();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop switched between light and dark: follow it unless the user chose.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    return LoftWindowBackdrop::eventFilter(watched, event);
}

void ContentView::paintEvent(QPaintEvent* event)
{
    // The backdrop is painted first; the tints below go on top of it.
    LoftWindowBackdrop::paintEvent(event);
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    const bool dark = isDarkMode();
    const bool transparent = isTransparentWindow();

    // The tints of the sidebar column and of the page area.
    if (m_sidebar->isVisible()) {
        // The sidebar tint's opacity is 0.04 on a transparent window and 0.46 on an opaque one.
        painter.fillRect(QRect(m_sidebar->mapTo(this, QPoint(0, 0)), m_sidebar->size()),
                         AppTheme::withOpacity(LoftPalette::sidebarBase().resolve(appearance), transparent ? 0.04 : 0.46));
    }
    // The page area gets 0.025 when transparent and 0.28 when opaque.
    painter.fillRect(QRect(m_pageHost->mapTo(this, QPoint(0, 0)), m_pageHost->size()),
                     AppTheme::withOpacity(LoftPalette::windowBase().resolve(appearance), transparent ? 0.025 : 0.28));

    // The band behind the toolbar, with its line at the bottom.
    const qreal band = m_titlebarHeight;
    painter.fillRect(QRectF(0, 0, width(), band), AppTheme::withOpacity(Qt::black, dark ? 0.22 : 0.06));
    if (dark)
        painter.fillRect(QRectF(0, band - 1, width(), 1), AppTheme::withOpacity(Qt::white, 0.06));
}

QString ContentView::appVersionText(const QString& shortVersion, const QString& build)
{
    // For example "2.3" with no build gives "v2.3.1", and two empty strings give "v1.0.1".
    return QStringLiteral("v") + (shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion) + QLatin1Char('.')
        + (build.isEmpty() ? QStringLiteral("1") : build);
}

QString ContentView::appVersionText()
{
    // The program's version is "short.build" when it has a build number ("1.4.27").
    const QString version = QCoreApplication::applicationVersion();
    // Only with two or more dots is the version split at the last one: "1.4.27" gives "1.4" and
    // "27", hence "v1.4.27"; "1.4" stays whole and becomes "v1.4.1".
    const qsizetype lastDot = version.count(QLatin1Char('.')) >= 2 ? version.lastIndexOf(QLatin1Char('.')) : -1;
    if (lastDot > 0)
        return appVersionText(version.left(lastDot), version.mid(lastDot + 1));
    return appVersionText(version, QString());
}

#include "moc_ContentView.cpp"
