/*
 * Builds the mode override picker: a caption row with the name of the mode in effect, a tool
 * button that drops down a menu of modes, and a note below. The label and the menu are both
 * derived from the coordinator and the modes list. Any of four signals from those two, or a
 * palette change, runs refresh, which repaints the label and rebuilds the menu. The menu is also
 * rebuilt each time it is about to open. Choosing an entry only calls the coordinator, so the view
 * changes when the coordinator's signal comes back.
 */
#include "settings/views/ModeOverrideView.h"

#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes the font by value, so the widget's own font is left untouched; with the defaults it
// returns a 12-pixel, normal-weight copy.
QFont captionFont(QFont font, QFont::Weight weight = QFont::Normal, int pixelSize = 12)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

ModeOverrideView::ModeOverrideView(ModeSelectionCoordinator& coordinator, ModesViewModel& modes, QWidget* parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
    , m_modes(modes)
{
    setObjectName(QStringLiteral("modeOverrideView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Current Mode:"), this);
    caption->setObjectName(QStringLiteral("modeOverrideView.caption"));
    caption->setFont(captionFont(font()));
    caption->setForegroundRole(QPalette::PlaceholderText);
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("modeOverrideView.currentMode"));
    m_current->setFont(captionFont(font(), QFont::Medium));
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(m_current);
    layout->addLayout(row);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("modeOverrideView.menuButton"));
    m_button->setText(QStringLiteral("Select Mode Override"));
    m_button->setAccessibleName(QStringLiteral("Select Mode Override"));
    m_button->setAutoRaise(true);
    m_button->setFont(captionFont(font()));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setCursor(Qt::PointingHandCursor);
    // The menu arrow is drawn in the button's corner; keep it clear of the title.
    m_button->setStyleSheet(QStringLiteral("QToolButton { padding: 3px 16px 3px 4px; border: none; }"
                                           "QToolButton:focus { border: 1px solid palette(highlight); border-radius: 4px; }"
                                           "QToolButton::menu-indicator { subcontrol-position: right center; right: 4px; }"));
    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("modeOverrideView.menu"));
    m_button->setMenu(m_menu);
    // Rebuilding just before the menu opens makes its checks match the coordinator at that moment,
    // whatever signals came before.
    connect(m_menu, &QMenu::aboutToShow, this, &ModeOverrideView::rebuildMenu);
    layout->addWidget(m_button);

    auto* note = new QLabel(QStringLiteral("Override mode selection for all transcriptions"), this);
    note->setObjectName(QStringLiteral("modeOverrideView.note"));
    note->setFont(captionFont(font(), QFont::Normal, 11));
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(note);

    connect(&m_coordinator, &ModeSelectionCoordinator::selectedModeOverrideChanged, this, &ModeOverrideView::refresh);
    connect(&m_coordinator, &ModeSelectionCoordinator::availableModesChanged, this, &ModeOverrideView::refresh);
    connect(&m_modes, &ModesViewModel::modesChanged, this, &ModeOverrideView::refresh);
    connect(&m_modes, &ModesViewModel::contextChanged, this, &ModeOverrideView::refresh);
    // Fills the label and the menu once, before any signal arrives.
    refresh();
}

void ModeOverrideView::rebuildMenu()
{
    // The menu owns the actions it created, and clear() drops them, so repeated rebuilds do not
    // pile up entries or connections.
    m_menu->clear();
    const std::optional<QUuid> selected = m_coordinator.selectedModeOverride();
    QAction* off = m_menu->addAction(QStringLiteral("Mode Off"));
    off->setObjectName(QStringLiteral("modeOverrideView.modeOff"));
    off->setCheckable(true);
    // With no override selected, the "Mode Off" entry is the checked one.
    off->setChecked(!selected.has_value());
    connect(off, &QAction::triggered, this, [this] { m_coordinator.clearModeOverride(); });
    const QList<Mode>& modes = m_modes.modes();
    // With no modes, the menu holds only "Mode Off" and no separator.
    if (modes.isEmpty())
        return;
    m_menu->addSeparator();
    for (const Mode& mode : modes) {
        QAction* action = m_menu->addAction(mode.name);
        action->setObjectName(QStringLiteral("modeOverrideView.mode.") + mode.id.toString(QUuid::WithoutBraces));
        action->setCheckable(true);
        // An optional compared with a QUuid is false when the optional is empty, so no mode entry
        // is checked while the override is off.
        action->setChecked(selected == mode.id);
        // Choosing the mode already chosen stores it again.
        connect(action, &QAction::triggered, this, [this, mode] { m_coordinator.setModeOverride(mode); });
    }
}

void ModeOverrideView::changeEvent(QEvent* event)
{
    // Refresh copies a color into the label's own palette, so the label would not follow a theme
    // change by itself; refreshing reads the placeholder color from the new palette.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void ModeOverrideView::refresh()
{
    m_current->setText(m_coordinator.effectiveModeName());
    QPalette palette = m_current->palette();
    const QColor secondary = this->palette().color(QPalette::PlaceholderText);
    // With an override set, the label takes a fixed color; without one, it takes this widget's
    // placeholder color, read anew on each refresh.
    palette.setColor(QPalette::WindowText, m_coordinator.selectedModeOverride() ? QColor(0x0A, 0x84, 0xFF) : secondary);
    m_current->setPalette(palette);
    // The accessible name repeats the caption, so a screen reader hears "Current Mode: " followed
    // by the name shown.
    m_current->setAccessibleName(QStringLiteral("Current Mode: ") + m_current->text());
    // Rebuilding here keeps menu() current even while the menu stays closed.
    rebuildMenu();
}

#include "moc_ModeOverrideView.cpp"
