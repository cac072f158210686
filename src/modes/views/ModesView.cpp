/*
 * Builds the Styles page: a fixed-width column with the module switch, a scrolling list of style
 * rows and a Create button, beside a stack that shows either the style editor or an empty state.
 * The styles, the selection, the delete flag and the toast are read from the modes view model, and
 * the switch state from the module switch; the page reacts to their signals by rebuilding or
 * updating widgets. The constructor runs each update once at the end so the page starts in step
 * with both. The delete confirmation and the API key sheet are built on demand and cleared when
 * they finish.
 */
#include "modes/views/ModesView.h"

#include "modes/ModesViewModel.h"
#include "modes/StylesModuleSwitch.h"
#include "modes/views/StyleControls.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/GlassRoundedLabel.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftSidebarCard.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the page shown in the stack when no listed style is selected: a symbol, a bold line and a
// wrapped hint, kept vertically centred by the stretches above and below.
QWidget* emptyStateWidget(QWidget* parent)
{
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("styles.empty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    auto* symbol = new TintedSymbol(QStringLiteral("bolt.horizontal"), 48, NamedColor::textSecondary(), empty);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(new KitLabel(QObject::tr("No modes added yet"), AppTheme::bodyBoldFont(), NamedColor::textSecondary(), empty), 0,
                      Qt::AlignHCenter);
    column->addSpacing(2);
    auto* hint = new KitLabel(QObject::tr("Click '+ Create' to create a new mode"), AppTheme::bodyFont(), NamedColor::textSecondary(), empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // A fixed width makes the wrapped hint break at the same place whatever the width of the
    // stack.
    hint->setFixedWidth(300);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

} // namespace

QString ModesView::subtitle(bool trayShown)
{
    if (trayShown)
        return tr("Auto-format speech with custom AI style prompts for specific apps, or override manually via the tray icon.");
    // The manual choice lives in the tray icon's quick controls only.
    return tr("Auto-format speech with custom AI style prompts for specific apps. To override manually you need the tray icon, which "
              "this desktop does not show: add a system tray (on GNOME, the AppIndicator extension) and start Quillvoice again.");
}

ModesView::ModesView(const ModeDetailView::Services& services, StylesModuleSwitch& moduleSwitch,
                     std::function<QDialog*(QWidget*)> makeAPIKeySheet, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_modes(services.modes)
    , m_switch(moduleSwitch)
    , m_makeSheet(std::move(makeAPIKeySheet))
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("styles"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(24);
    // The subtitle is chosen once, from whether a system tray is available when the page is built.
    page->addWidget(new LoftPageHeader(tr("Styles"), subtitle(QSystemTrayIcon::isSystemTrayAvailable()), this));

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    page->addLayout(body, 1);

    auto* modeColumn = new LoftGlassCard(22, 10, this);
    modeColumn->setObjectName(QStringLiteral("styles.list"));
    modeColumn->setFixedWidth(210);
    QVBoxLayout* list = modeColumn->contentLayout();
    list->setSpacing(8);
    auto* title = new QWidget(modeColumn);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(12, 8, 12, 12);
    titleRow->setSpacing(8);
    titleRow->addWidget(new TintedSymbol(QStringLiteral("text.badge.checkmark"), 20, LoftPalette::primaryText(), title));
    titleRow->addWidget(new KitLabel(tr("Styles"), AppTheme::font(20, QFont::DemiBold), LoftPalette::primaryText(), title));
    titleRow->addStretch(1);
    list->addWidget(title);
    auto* switchRow = new QWidget(modeColumn);
    auto* switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(12, 0, 12, 4);
    switchLayout->setSpacing(10);
    auto* switchLabel = new KitLabel(tr("Activate Styles"), AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), switchRow);
    // A minimum at its preferred width keeps the label from being squeezed by the toggle inside
    // the 210-pixel column.
    switchLabel->setMinimumWidth(switchLabel->sizeHint().width());
    switchLayout->addWidget(switchLabel);
    switchLayout->addStretch(1);
    m_toggle = new AccentSwitchToggleStyle(tr("Activate Styles"), switchRow);
    m_toggle->setObjectName(QStringLiteral("styles.toggle"));
    switchLayout->addWidget(m_toggle);
    list->addWidget(switchRow);
    // However many styles there are, each row keeps its height: the rows scroll between the
    // switch and "Create", which stays at the bottom of the column.
    m_rowsScroll = new QScrollArea(modeColumn);
    m_rowsScroll->setObjectName(QStringLiteral("styles.rows"));
    m_rowsScroll->setAccessibleName(tr("Styles"));
    m_rowsScroll->setFrameShape(QFrame::NoFrame);
    m_rowsScroll->setWidgetResizable(true);
    m_rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take Tab themselves; the area scrolls to the one that has focus.
    m_rowsScroll->setFocusPolicy(Qt::NoFocus);
    m_rowsScroll->viewport()->setAutoFillBackground(false);
    m_rowsHolder = new QWidget(m_rowsScroll);
    m_rowsHolder->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    // This stretch stays the last item of the layout; rebuildRows inserts every row before it.
    m_rowsLayout->addStretch(1);
    m_rowsScroll->setWidget(m_rowsHolder);
    list->addWidget(m_rowsScroll, 1);
    auto* create = new StyleBarButton(tr("Create"), QStringLiteral("plus"),
                                      StyleBarButton::Look{LoftPalette::primaryText(), 1.0, 14, LoftPalette::inverseText(), 10}, modeColumn);
    create->setObjectName(QStringLiteral("styles.create"));
    m_create = create;
    list->addWidget(create);
    body->addWidget(modeColumn);

    m_stack = new QStackedWidget(this);
    // The editor's delete action only raises the model's delete-alert flag; the style is deleted
    // from the alert's Delete button in deleteAlertChanged.
    m_editor = new ModeDetailView(services, [this] { m_modes.setShowDeleteAlert(true); }, m_stack);
    m_empty = emptyStateWidget(m_stack);
    // The editor and the empty state are the only pages of the stack; selectionChanged switches
    // between them.
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_empty);
    body->addWidget(m_stack, 1);

    m_toast = new GlassRoundedLabel(QString(), 14, this);
    m_toast->setObjectName(QStringLiteral("styles.toast"));
    m_toast->hide();

    // After asking the switch to turn on or off, the toggle is set again from the switch's own
    // state, which may differ from the click.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) {
        m_switch.setOn(checked);
        updateToggle();
    });
    connect(&m_switch, &StylesModuleSwitch::changed, this, &ModesView::updateToggle);
    connect(&m_switch, &StylesModuleSwitch::apiKeyRequired, this, &ModesView::showAPIKeySheet);
    connect(m_create, &QAbstractButton::clicked, &m_modes, &ModesViewModel::createMode);
    // A change of the list can add or remove the selected style, so the rows are rebuilt before
    // the selection is applied again.
    connect(&m_modes, &ModesViewModel::modesChanged, this, [this] {
        rebuildRows();
        selectionChanged();
    });
    connect(&m_modes, &ModesViewModel::selectedModeIDChanged, this, &ModesView::selectionChanged);
    connect(&m_modes, &ModesViewModel::showDeleteAlertChanged, this, &ModesView::deleteAlertChanged);
    connect(&m_modes, &ModesViewModel::toastChanged, this, &ModesView::toastChanged);
    // Each handler runs once here so the page shows the model's current state before any signal
    // arrives.
    rebuildRows();
    selectionChanged();
    updateToggle();
    toastChanged();
}

// Compares the whole lower-cased name, so "Voice" and "VOICE" both get "waveform" while "Voice
// notes" falls through to the layered symbol.
QString ModesView::iconName(const Mode& mode)
{
    const QString name = mode.name.toLower();
    if (name == QLatin1String("voice"))
        return QStringLiteral("waveform");
    if (name == QLatin1String("default"))
        return QStringLiteral("circle");
    if (name == QLatin1String("message"))
        return QStringLiteral("bubble.left");
    return QStringLiteral("square.2.layers.3d.top.filled");
}

bool ModesView::isEditorShown() const
{
    return m_stack->currentWidget() == m_editor;
}

// The switch is asked to refresh each time the page appears; a change it reports reaches the
// toggle through the changed connection.
void ModesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_switch.refresh();
}

// The toast is placed from the page's size, so each resize places it again.
void ModesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

// Rows are kept only when their count and the mode id at each index match the list exactly; then
// just the rows whose name, subtitle or symbol changed are replaced. Otherwise every row is
// dropped and built anew, e.g. swapping two styles mismatches at index 0 and rebuilds all rows.
void ModesView::rebuildRows()
{
    const std::optional<QUuid> selected = m_modes.selectedModeID();
    const QList<Mode>& modes = m_modes.modes();
    // A keystroke in the editor changes one title: the rows stay and show it.
    bool sameRows = m_rows.size() == modes.size();
    for (qsizetype i = 0; sameRows && i < modes.size(); ++i)
        sameRows = m_rows.at(i)->property("modeId").toUuid() == modes.at(i).id;
    if (!sameRows) {
        for (LoftSidebarCard* row : std::as_const(m_rows)) {
            row->hide();
            // Hiding removes the row from view at once, while deleteLater waits for the event loop
            // to destroy it.
            row->deleteLater();
        }
        m_rows.clear();
    }
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const Mode& mode = modes.at(i);
        // The voice trigger is the subtitle only when set and non-empty; an empty trigger shows
        // "Style".
        const QString subtitle = mode.voiceTrigger && !mode.voiceTrigger->isEmpty() ? *mode.voiceTrigger : tr("Style");
        if (sameRows) {
            LoftSidebarCard* row = m_rows.at(i);
            if (row->text() == mode.name && row->subtitle() == subtitle && row->symbol() == iconName(mode))
                continue;
            // The card has no setters for its lines: a changed one is replaced in place.
            auto* replacement = new LoftSidebarCard(mode.name, subtitle, iconName(mode), m_rowsHolder);
            replacement->setProperty("modeId", mode.id);
            replacement->setObjectName(QStringLiteral("styles.mode"));
            replacement->setElidesTexts(true);
            // The replacement takes over the old row's selection mark, which the loop at the end
            // sets again from the model.
            replacement->setSelected(row->isSelected());
            connect(replacement, &QAbstractButton::clicked, this, [this, id = mode.id] { m_modes.setSelectedModeID(id); });
            // replaceWidget hands back the layout item that held the old row; deleting it frees
            // only that item, and the old row itself is hidden and scheduled for deletion below.
            delete m_rowsLayout->replaceWidget(row, replacement);
            row->hide();
            row->deleteLater();
            m_rows[i] = replacement;
            continue;
        }
        auto* row = new LoftSidebarCard(mode.name, subtitle, iconName(mode), m_rowsHolder);
        row->setProperty("modeId", mode.id);
        row->setObjectName(QStringLiteral("styles.mode"));
        // The column has a fixed width and a style's name is the user's: a long one is cut with
        // an ellipsis and read whole in the tooltip, rather than widening the rows past the column.
        row->setElidesTexts(true);
        connect(row, &QAbstractButton::clicked, this, [this, id = mode.id] { m_modes.setSelectedModeID(id); });
        // Before the stretch that keeps a short list at the top.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    // Marks are set after either path so they match the model's selected id; with no selection
    // every row is unmarked.
    for (LoftSidebarCard* row : std::as_const(m_rows))
        row->setSelected(selected && row->property("modeId").toUuid() == *selected);
}

// Shows the editor only while the selected id is among the listed styles; no selection, or one
// pointing at a style no longer listed, shows the empty state. The editor is rebound only when its
// id differs, so repeated signals for the same style leave its fields and tester as they are.
void ModesView::selectionChanged()
{
    const std::optional<QUuid> selected = m_modes.selectedModeID();
    for (LoftSidebarCard* row : std::as_const(m_rows))
        row->setSelected(selected && row->property("modeId").toUuid() == *selected);
    const bool listed = selected
        && std::any_of(m_modes.modes().cbegin(), m_modes.modes().cend(), [&selected](const Mode& mode) { return mode.id == *selected; });
    if (!listed) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    if (m_editor->modeId() != *selected)
        m_editor->bind(*selected);
    m_stack->setCurrentWidget(m_editor);
    // Comparing with the last revealed id scrolls once per newly selected style, not on every
    // signal for the same one.
    if (m_revealed != selected) {
        m_revealed = selected;
        // A style chosen or created out of sight comes into view once the rows are laid out.
        QTimer::singleShot(0, this, &ModesView::revealSelectedRow);
    }
}

// Scrolls with no extra margin to the first marked row, and does nothing when no row is marked.
void ModesView::revealSelectedRow()
{
    for (LoftSidebarCard* row : std::as_const(m_rows)) {
        if (row->isSelected()) {
            m_rowsScroll->ensureWidgetVisible(row, 0, 0);
            return;
        }
    }
}

void ModesView::updateToggle()
{
    // The blocker keeps this programmatic change from reaching any listener of the toggle's
    // signals.
    const QSignalBlocker blocker(m_toggle);
    m_toggle->setChecked(m_switch.isOn());
}

void ModesView::showAPIKeySheet()
{
    // At most one sheet exists at a time; with no factory, or a factory that returns null, nothing
    // opens.
    if (m_sheet || !m_makeSheet)
        return;
    m_sheet = m_makeSheet(this);
    if (!m_sheet)
        return;
    // The finished handler deletes the sheet later and clears the pointer, so the next request
    // builds a fresh one.
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    m_sheet->open();
}

// Follows the model's flag: when it is cleared any open alert is closed; when it is set an alert
// is built unless one already exists. Finishing the alert by either button clears the flag, which
// comes back here with nothing left to close.
void ModesView::deleteAlertChanged()
{
    if (!m_modes.showDeleteAlert()) {
        if (m_deleteAlert)
            m_deleteAlert->close();
        return;
    }
    if (m_deleteAlert)
        return;
    m_deleteAlert = new QMessageBox(QMessageBox::Warning, tr("Delete Mode?"), tr("Delete Mode?"), QMessageBox::NoButton, this);
    m_deleteAlert->setObjectName(QStringLiteral("styles.deleteAlert"));
    m_deleteAlert->setInformativeText(tr("Are you sure you want to delete this mode? This cannot be undone."));
    QPushButton* remove = m_deleteAlert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("styles.deleteAlert.delete"));
    QPushButton* cancel = m_deleteAlert->addButton(QMessageBox::Cancel);
    // Cancel is the default button, so pressing Enter does not delete.
    m_deleteAlert->setDefaultButton(cancel);
    // Delete asks the model to delete the selected style; the box then finishes and its finished
    // handler clears the flag.
    connect(remove, &QAbstractButton::clicked, this, [this] { m_modes.deleteMode(); });
    connect(m_deleteAlert, &QDialog::finished, this, [this] {
        m_deleteAlert->deleteLater();
        m_deleteAlert = nullptr;
        m_modes.setShowDeleteAlert(false);
    });
    m_deleteAlert->open();
}

// Text and visibility both come from the model; placing runs only when the toast ends up visible.
void ModesView::toastChanged()
{
    m_toast->setText(m_modes.toastMessage());
    m_toast->setVisible(m_modes.showToast());
    placeToast();
}

// Centres the toast horizontally with its bottom edge 40 pixels above the page's; e.g. a 200×30
// toast on an 800×600 page goes to (300, 530). A hidden toast is not moved, and raise keeps it
// above the column and the stack.
void ModesView::placeToast()
{
    if (!m_toast->isVisible())
        return;
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - 40 - m_toast->height());
    m_toast->raise();
}

#include "moc_ModesView.cpp"
