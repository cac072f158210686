/*
 * Builds the main window's toolbar row and keeps its controls in step with the ContentView it is
 * given. Buttons and menu actions call the shell's setters, and the shell's
 * sidebarVisibilityChanged and appearanceChanged signals call refresh, which rewrites labels,
 * symbols, the enabled state and the check mark from the shell's current state. The "More" menu is
 * built once in the constructor, but its appearance and icons are applied each time it opens. An
 * accessibility interface, installed once per process by the first toolbar made, adds the open
 * menu as the toolbar's last accessible child.
 */
#include "ui/shell/ContentToolbar.h"

#include "navigation/SidebarTab.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolToolButton.h"
#include "ui/shell/ContentView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QUrl>

// Read by the Support button's click handler, which converts it from Latin-1 into the URL it
// opens.
const char* const ContentToolbar::supportAddress = "https://www.buymeacoffee.com/quillvoice";

namespace {

// The toolbar as screen readers see it: its controls and, while it is open, the "More" menu.
// A menu is a pop-up window, and pop-up windows are not among the application's windows in the
// accessibility tree; the menu names the toolbar as its parent, so the toolbar lists it.
class ToolbarAccessible : public QAccessibleWidget {
public:
    explicit ToolbarAccessible(ContentToolbar* toolbar)
        : QAccessibleWidget(toolbar, QAccessible::ToolBar)
    {
    }

    // While the menu is visible it counts as one extra child, after all of the widget's own
    // children.
    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override
    {
        // The slot one past the widget's last child belongs to the menu; every other index goes to
        // the base class.
        const int own = QAccessibleWidget::childCount();
        if (index == own && openMenu())
            return QAccessible::queryAccessibleInterface(openMenu());
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The reverse of child(): the menu reports the same index that child() answers it for.
        if (child && openMenu() && child->object() == openMenu())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QMenu* openMenu() const
    {
        // The static_cast holds because the factory creates this interface only for ContentToolbar
        // objects. A hidden menu gives null, so the extra child disappears as soon as the menu
        // closes.
        QMenu* menu = static_cast<ContentToolbar*>(widget())->moreMenu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

QAccessibleInterface* toolbarAccessibleFactory(const QString& className, QObject* object)
{
    // Returning null for any other class leaves those objects to other factories or to Qt's
    // default interfaces.
    if (className == QLatin1String("ContentToolbar") && object && object->isWidgetType())
        return new ToolbarAccessible(static_cast<ContentToolbar*>(object));
    return nullptr;
}

} // namespace

ContentToolbar::ContentToolbar(ContentView& shell, const std::function<QWidget*(QWidget*)>& shareButton, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_sidebarButton(new SymbolToolButton(QStringLiteral("sidebar.left"), tr("Hide Sidebar"), this))
    , m_version(new KitLabel(ContentView::appVersionText(), AppTheme::font(12, QFont::DemiBold), LoftPalette::secondaryText(), this))
    , m_supportButton(new LoftPillButton(tr("Support"), QStringLiteral("heart"), false, false, this))
    , m_appearanceButton(new SymbolToolButton(QStringLiteral("sun.max"), tr("Use Light Appearance"), this))
    , m_moreButton(new SymbolToolButton(QStringLiteral("ellipsis.circle"), tr("More"), this))
    , m_moreMenu(new QMenu(this))
    , m_transparentAction(nullptr)
{
    // The static initializer runs once per process, so building several toolbars installs the
    // factory just once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(toolbarAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("contentToolbar"));
    setMinimumHeight(52);
    m_sidebarButton->setObjectName(QStringLiteral("toolbar.sidebar"));
    m_sidebarButton->setAutoRaise(true);
    m_version->setObjectName(QStringLiteral("toolbar.version"));
    // The name takes the version text as it stands now and is not updated later.
    m_version->setAccessibleName(tr("Version %1").arg(m_version->text()));

    m_supportButton->setObjectName(QStringLiteral("toolbar.support"));
    m_supportButton->setToolTip(tr("Support Quillvoice on Buy Me a Coffee"));
    m_supportButton->setAccessibleName(tr("Support Quillvoice on Buy Me a Coffee"));
    m_supportButton->setFocusPolicy(Qt::StrongFocus);
    m_supportButton->setCursor(Qt::PointingHandCursor);
    connect(m_supportButton, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(supportAddress))); });

    m_appearanceButton->setObjectName(QStringLiteral("toolbar.appearance"));
    m_appearanceButton->setAutoRaise(true);
    m_moreButton->setObjectName(QStringLiteral("toolbar.more"));
    m_moreButton->setAutoRaise(true);
    connect(m_moreButton, &QToolButton::clicked, this, &ContentToolbar::openMoreMenu);
    m_moreMenu->setObjectName(QStringLiteral("toolbar.moreMenu"));

    // The action's icon is set in openMoreMenu instead, because its tint depends on the appearance
    // at the moment the menu opens.
    m_transparentAction = m_moreMenu->addAction(tr("Transparent Window"));
    m_transparentAction->setObjectName(QStringLiteral("toolbar.more.transparentWindow"));
    m_transparentAction->setCheckable(true);
    // The shell is written only on a real change; setTransparentWindow stores the setting and
    // emits appearanceChanged, which in turn reaches refresh.
    connect(m_transparentAction, &QAction::toggled, this, [this](bool on) {
        if (on != m_shell.isTransparentWindow())
            m_shell.setTransparentWindow(on);
    });
    m_moreMenu->addSeparator();
    m_moreMenu->addSection(tr("More"));
    // Each tab's action carries the tab as its data; openMoreMenu recognises these actions by that
    // data type to give them icons. The object name uses the lowercased title, so a "Help" title
    // gives "toolbar.more.help".
    for (SidebarTab tab : allSidebarTabs()) {
        QAction* action = m_moreMenu->addAction(sidebarTabTitle(tab));
        action->setObjectName(QStringLiteral("toolbar.more.") + sidebarTabTitle(tab).toLower());
        action->setData(QVariant::fromValue(tab));
        connect(action, &QAction::triggered, this, [this, tab] { m_shell.openLegacyTab(tab); });
    }

    // Both toggles flip the shell's state, not the button's, so the toolbar keeps no state of its
    // own; refresh then updates the labels.
    connect(m_sidebarButton, &QToolButton::clicked, this, [this] { m_shell.setSidebarVisible(!m_shell.isSidebarVisible()); });
    connect(m_appearanceButton, &QToolButton::clicked, this, [this] { m_shell.setDarkMode(!m_shell.isDarkMode()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(m_sidebarButton);
    row->addSpacing(4);
    row->addWidget(m_version);
    // The stretch pushes everything after the version to the right edge.
    row->addStretch();
    row->addWidget(m_supportButton);
    QWidget* share = nullptr;
    // The share factory is optional and may return null; the 8-pixel gap before it is added even
    // when it returns no widget.
    if (shareButton) {
        row->addSpacing(8);
        share = shareButton(this);
        if (share)
            row->addWidget(share);
    }
    row->addSpacing(8);
    row->addWidget(m_appearanceButton);
    row->addWidget(m_moreButton);
    // Tab follows the row from left to right; the share button, made last, would come last.
    QWidget* previous = m_supportButton;
    // A null share widget is skipped, so the chain then runs Support, appearance, More.
    for (QWidget* next : {share, static_cast<QWidget*>(m_appearanceButton), static_cast<QWidget*>(m_moreButton)}) {
        if (!next)
            continue;
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    connect(&m_shell, &ContentView::sidebarVisibilityChanged, this, &ContentToolbar::refresh);
    connect(&m_shell, &ContentView::appearanceChanged, this, &ContentToolbar::refresh);
    // Sets the initial labels, since the signals only report later changes.
    refresh();
}

// The x offset is the button's width minus the menu's: with a 28-pixel button and a 200-pixel menu
// the menu starts 172 pixels left of the button, so the right edges meet, and the button's height
// puts it just below.
void ContentToolbar::openMoreMenu()
{
    // The menu takes the shell's appearance and its symbols first: they set its width, and its
    // right edge is to stand under the button's.
    KitAppearance::apply(m_moreMenu, m_shell.appearance());
    const QColor ink = LoftPalette::primaryText().resolve(m_shell.appearance());
    m_transparentAction->setIcon(Icons::tintedIcon(QStringLiteral("rectangle.on.rectangle"), 16, ink));
    for (QAction* action : m_moreMenu->actions()) {
        // Only the tab actions carry SidebarTab data, so the transparent-window action and the
        // separator are left alone here.
        if (action->data().metaType() == QMetaType::fromType<SidebarTab>())
            action->setIcon(Icons::tintedIcon(sidebarTabSymbol(action->data().value<SidebarTab>()), 16, ink));
    }
    const int width = m_moreMenu->sizeHint().width();
    m_moreMenu->popup(m_moreButton->mapToGlobal(QPoint(m_moreButton->width() - width, m_moreButton->height())));
}

void ContentToolbar::refresh()
{
    const QString sidebarLabel = m_shell.isSidebarVisible() ? tr("Hide Sidebar") : tr("Show Sidebar");
    m_sidebarButton->setToolTip(sidebarLabel);
    m_sidebarButton->setAccessibleName(sidebarLabel);
    // Disabled while a meeting workspace is open, because the column then stays hidden whatever
    // the toggle says.
    m_sidebarButton->setEnabled(!m_shell.isMeetingWorkspaceOpen());

    const bool dark = m_shell.isDarkMode();
    // The symbol shows the appearance a click switches to: a sun while dark, a moon while light.
    m_appearanceButton->setSymbol(dark ? QStringLiteral("sun.max") : QStringLiteral("moon"));
    const QString appearanceLabel = dark ? tr("Use Light Appearance") : tr("Use Dark Appearance");
    m_appearanceButton->setToolTip(appearanceLabel);
    m_appearanceButton->setAccessibleName(appearanceLabel);

    // Blocking keeps setChecked from emitting toggled and writing the same value back to the
    // shell.
    const QSignalBlocker blocker(m_transparentAction);
    m_transparentAction->setChecked(m_shell.isTransparentWindow());
}

#include "moc_ContentToolbar.cpp"
