/*
 * Builds the Updates settings page as one column of four parts and keeps its status card in step
 * with the update view-model. The constructor builds the header, the application card, the status
 * card and the preferences card, keeping as members the widgets it must change later. Only after
 * that does it connect the model's signals and call refreshStatus, which reads those members.
 * refreshStatus alone decides which status row, spinner and button text show, and it runs on each
 * statusChanged. The automatic-checks switch works both ways: the model's change signal sets it,
 * and toggling it writes back to the model.
 */
#include "settings/views/UpdatesSettingsView.h"

#include "settings/pages/UpdatesViewModel.h"
#include "settings/views/AccentSymbolButton.h"
#include "settings/views/ProgressSpinner.h"
#include "settings/views/SettingsPageLook.h"
#include "ui/AppAccentColor.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/ApplicationIconView.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The page's own text colours: white or black at a fixed opacity.
const DynamicColor& titleColor()
{
    // The colour is built once, on first use. Its lambda picks it per appearance: white at alpha
    // 204 of 255 (80%) in dark, black at 153 (60%) in light.
    static const DynamicColor color(QStringLiteral("UpdatesTitle"), [](Appearance appearance) {
        return appearance == Appearance::dark ? QColor(255, 255, 255, 204) : QColor(0, 0, 0, 153);
    });
    return color;
}

const DynamicColor& secondaryColor()
{
    // Dimmer than the title colour: white at alpha 153 (60%) in dark, black at 128 (about 50%) in
    // light.
    static const DynamicColor color(QStringLiteral("UpdatesSecondary"), [](Appearance appearance) {
        return appearance == Appearance::dark ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 128);
    });
    return color;
}

// A line of the status row: the symbol, then the title over the detail, then free space.
QHBoxLayout* statusLine(QWidget* symbol, KitLabel* title, KitLabel* detail)
{
    // The layout is returned without a parent. The caller installs it with setLayout or addLayout,
    // which gives it an owner.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(detail);
    // Stretch 1 gives the spare width to the text column, so word-wrapped details such as the
    // failure text can spread across the row.
    line->addLayout(texts, 1);
    return line;
}

} // namespace

UpdatesSettingsView::UpdatesSettingsView(UpdatesViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("updatesSettings"));
    // The column comes from the shared page look, given the page title. The margins and the
    // 24-pixel gap between the parts are this page's own.
    QVBoxLayout* column = SettingsPageLook::scrollingColumn(this, tr("Check Updates"));
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(24);
    column->addWidget(buildHeader());
    column->addWidget(buildApplicationCard());
    column->addWidget(buildStatusCard());
    column->addWidget(buildPreferencesCard());
    column->addStretch(1);

    // These connections come after the builders because refreshStatus and the lambda dereference
    // members that buildStatusCard and buildPreferencesCard assign. A signal arriving before then
    // would reach null pointers.
    connect(&m_model, &UpdatesViewModel::statusChanged, this, &UpdatesSettingsView::refreshStatus);
    connect(&m_model, &UpdatesViewModel::automaticallyChecksForUpdatesChanged, this,
            [this](bool enabled) { m_automaticChecks->setChecked(enabled); });
    // Gives the rows their first state from the model rather than waiting for a statusChanged.
    refreshStatus();
}

QWidget* UpdatesSettingsView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("updatesSettings.header"));
    auto* column = new QVBoxLayout(header);
    // The 20-pixel top margin spaces the title from the top of the page. The description below
    // gets a further indent of 10 left and 10 down, set on the label itself.
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(SettingsPageLook::symbol(QStringLiteral("arrow.triangle.2.circlepath"), 22, AppAccentColor::color(), header));
    auto* title = new KitLabel(tr("Check Updates"), AppTheme::font(22, QFont::Bold), titleColor(), header);
    title->setObjectName(QStringLiteral("updatesSettings.title"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* description =
        new KitLabel(tr("Keep Quillvoice up to date with the latest features and improvements."), AppTheme::bodyFont(), secondaryColor(), header);
    description->setObjectName(QStringLiteral("updatesSettings.description"));
    description->setWordWrap(true);
    description->setContentsMargins(10, 10, 0, 0);
    column->addWidget(description);
    return header;
}

QWidget* UpdatesSettingsView::buildApplicationCard()
{
    auto* frame = SettingsPageLook::card(this, 8, 20);
    frame->setObjectName(QStringLiteral("updatesSettings.applicationCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new ApplicationIconView(64, 12, frame));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new KitLabel(QStringLiteral("Quillvoice"), AppTheme::font(18, QFont::DemiBold), titleColor(), frame);
    name->setObjectName(QStringLiteral("updatesSettings.appName"));
    texts->addWidget(name);
    // Both the version and the build number come from static calls on the view-model, so this
    // label is set once and never refreshed.
    auto* version = new KitLabel(tr("Version %1 (%2)").arg(UpdatesViewModel::appVersion(), UpdatesViewModel::buildNumber()),
                                 AppTheme::font(14), secondaryColor(), frame);
    version->setObjectName(QStringLiteral("updatesSettings.version"));
    texts->addWidget(version);
    auto* copyright = new KitLabel(tr("© 2026 Quillvoice. All rights reserved."), AppTheme::font(12), secondaryColor(), frame, 0.7);
    copyright->setObjectName(QStringLiteral("updatesSettings.copyright"));
    texts->addWidget(copyright);
    row->addLayout(texts);
    row->addStretch(1);
    frame->contentLayout()->addLayout(row);
    return frame;
}

QWidget* UpdatesSettingsView::buildStatusCard()
{
    auto* frame = SettingsPageLook::card(this, 8, 20);
    frame->setObjectName(QStringLiteral("updatesSettings.statusCard"));
    auto* body = frame->contentLayout();

    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(new KitLabel(tr("Update Status"), AppTheme::font(16, QFont::DemiBold), titleColor(), frame));
    headerRow->addStretch(1);
    // The small header spinner repeats the checking row's spinner; refreshStatus shows it only
    // while a check runs.
    m_headerSpinner = new ProgressSpinner(14, frame);
    m_headerSpinner->setObjectName(QStringLiteral("updatesSettings.headerSpinner"));
    headerRow->addWidget(m_headerSpinner);
    body->addLayout(headerRow);
    body->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1.0, frame));

    // The status row: exactly one of the four is shown.
    auto* status = new QWidget(frame);
    auto* statusColumn = new QVBoxLayout(status);
    // Spacing 0 matters because refreshStatus hides three of the four rows, and hidden widgets
    // take no room. The one visible row therefore sits alone between the 8-pixel margins.
    statusColumn->setContentsMargins(0, 8, 0, 8);
    statusColumn->setSpacing(0);

    m_checkingRow = new QWidget(status);
    m_checkingRow->setObjectName(QStringLiteral("updatesSettings.checkingRow"));
    auto* checking = new QHBoxLayout(m_checkingRow);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(12);
    checking->addWidget(new ProgressSpinner(16, m_checkingRow));
    auto* checkingText = new KitLabel(tr("Checking for updates..."), AppTheme::font(14), secondaryColor(), m_checkingRow);
    checkingText->setObjectName(QStringLiteral("updatesSettings.checkingText"));
    checking->addWidget(checkingText);
    checking->addStretch(1);
    statusColumn->addWidget(m_checkingRow);

    m_failureRow = new QWidget(status);
    m_failureRow->setObjectName(QStringLiteral("updatesSettings.failureRow"));
    m_failureText = new KitLabel(QString(), AppTheme::font(12), secondaryColor(), m_failureRow);
    m_failureText->setObjectName(QStringLiteral("updatesSettings.failureText"));
    m_failureText->setWordWrap(true);
    // The error text can be selected with the mouse so it can be copied, and word wrap keeps long
    // messages inside the card.
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failureRow->setLayout(statusLine(SettingsPageLook::symbol(QStringLiteral("exclamationmark.triangle.fill"), 20, SettingsPageLook::orange(), m_failureRow),
                                       new KitLabel(tr("Unable to check for updates"), AppTheme::font(14, QFont::Medium), titleColor(), m_failureRow),
                                       m_failureText));
    statusColumn->addWidget(m_failureRow);

    m_updateRow = new QWidget(status);
    m_updateRow->setObjectName(QStringLiteral("updatesSettings.updateRow"));
    auto* update = new QVBoxLayout(m_updateRow);
    update->setContentsMargins(0, 0, 0, 0);
    update->setSpacing(12);
    m_updateVersion = new KitLabel(QString(), AppTheme::font(12), secondaryColor(), m_updateRow);
    m_updateVersion->setObjectName(QStringLiteral("updatesSettings.updateVersion"));
    update->addLayout(statusLine(SettingsPageLook::symbol(QStringLiteral("arrow.down.circle.fill"), 24, SettingsPageLook::green(), m_updateRow),
                                 new KitLabel(tr("Update Available!"), AppTheme::font(14, QFont::DemiBold), SettingsPageLook::green(), m_updateRow),
                                 m_updateVersion));
    auto* install = new AccentSymbolButton(QStringLiteral("arrow.down.to.line"), tr("Install Update"), AppTheme::font(14, QFont::DemiBold),
                                           AccentSymbolButton::Look::filled, 12, m_updateRow);
    install->setObjectName(QStringLiteral("updatesSettings.installButton"));
    // Install goes straight to the model. refreshStatus shows this row only when the model reports
    // an update with a non-empty version.
    connect(install, &QAbstractButton::clicked, &m_model, &UpdatesViewModel::installUpdate);
    update->addWidget(install);
    statusColumn->addWidget(m_updateRow);

    m_upToDateRow = new QWidget(status);
    m_upToDateRow->setObjectName(QStringLiteral("updatesSettings.upToDateRow"));
    m_lastChecked = new KitLabel(QString(), AppTheme::font(12), secondaryColor(), m_upToDateRow);
    m_lastChecked->setObjectName(QStringLiteral("updatesSettings.lastChecked"));
    m_upToDateRow->setLayout(statusLine(SettingsPageLook::symbol(QStringLiteral("checkmark.circle.fill"), 24, SettingsPageLook::green(), m_upToDateRow),
                                        new KitLabel(tr("You're up to date!"), AppTheme::font(14, QFont::Medium), titleColor(), m_upToDateRow),
                                        m_lastChecked));
    statusColumn->addWidget(m_upToDateRow);
    body->addWidget(status);

    m_checkButton = new AccentSymbolButton(QStringLiteral("arrow.clockwise"), tr("Check for Updates"), AppTheme::font(14, QFont::Medium),
                                           AccentSymbolButton::Look::outlined, 10, frame);
    m_checkButton->setObjectName(QStringLiteral("updatesSettings.checkButton"));
    // The check goes straight to the model; the page learns of its progress only through
    // statusChanged.
    connect(m_checkButton, &QAbstractButton::clicked, &m_model, &UpdatesViewModel::checkForUpdates);
    body->addWidget(m_checkButton);
    return frame;
}

QWidget* UpdatesSettingsView::buildPreferencesCard()
{
    auto* frame = SettingsPageLook::card(this, 8, 20);
    frame->setObjectName(QStringLiteral("updatesSettings.preferencesCard"));
    auto* body = frame->contentLayout();
    body->addWidget(new KitLabel(tr("Update Preferences"), AppTheme::font(16, QFont::DemiBold), titleColor(), frame));
    body->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1.0, frame));
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString title = tr("Automatically check for updates");
    texts->addWidget(new KitLabel(title, AppTheme::font(14, QFont::Medium), titleColor(), frame));
    auto* detail = new KitLabel(tr("Quillvoice will periodically check for new versions in the background"), AppTheme::font(12),
                                secondaryColor(), frame);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    m_automaticChecks = new AccentSwitchToggleStyle(title, frame);
    m_automaticChecks->setObjectName(QStringLiteral("updatesSettings.automaticChecks"));
    m_automaticChecks->setFocusPolicy(Qt::StrongFocus);
    // setChecked runs before the toggled connection, so giving the switch the model's stored value
    // does not write that value back.
    m_automaticChecks->setCheckable(true);
    m_automaticChecks->setChecked(m_model.automaticallyChecksForUpdates());
    connect(m_automaticChecks, &QAbstractButton::toggled, &m_model, &UpdatesViewModel::setAutomaticallyChecksForUpdates);
    row->addWidget(m_automaticChecks);
    body->addLayout(row);
    return frame;
}

void UpdatesSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the page (not the window coming back from the desktop) starts a check.
    if (!event->spontaneous())
        m_model.appear();
}

QString UpdatesSettingsView::lastCheckedText(const QDateTime& date)
{
    // A default-constructed QLocale is the application's default locale. The date and the time are
    // each put in its short format and joined by one space.
    const QLocale locale;
    return tr("Last checked: %1").arg(locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                      + locale.toString(date.time(), QLocale::ShortFormat));
}

void UpdatesSettingsView::refreshStatus()
{
    const bool checking = m_model.isCheckingForUpdates();
    // The states are tested in order, each excluding the ones before: checking wins over an error,
    // an error over an available update, and up to date is what remains. For example,
    // updateAvailable with an empty latestVersion and no error shows the up-to-date row.
    const bool failed = !checking && !m_model.checkError().isEmpty();
    const bool update = !checking && !failed && m_model.updateAvailable() && !m_model.latestVersion().isEmpty();
    m_headerSpinner->setVisible(checking);
    m_checkingRow->setVisible(checking);
    m_failureRow->setVisible(failed);
    // The failure and version texts are set on every refresh, even while their rows are hidden, so
    // a row shows current text when it appears.
    m_failureText->setText(m_model.checkError());
    m_updateRow->setVisible(update);
    m_updateVersion->setText(tr("Version %1 is ready to install").arg(m_model.latestVersion()));
    m_upToDateRow->setVisible(!checking && !failed && !update);
    // Without a valid check date the label is hidden, and its earlier text is left as it was but
    // unseen.
    m_lastChecked->setVisible(m_model.lastCheckDate().isValid());
    if (m_model.lastCheckDate().isValid())
        m_lastChecked->setText(lastCheckedText(m_model.lastCheckDate()));
    m_checkButton->setEnabled(!checking);
    m_checkButton->setText(checking ? tr("Checking...") : tr("Check for Updates"));
    // The accessible name follows the changing text, so screen readers announce "Checking..."
    // during a check.
    m_checkButton->setAccessibleName(m_checkButton->text());
    // setBusy gets the same flag as the disabled state, so the button shows it is working exactly
    // while it cannot be clicked.
    m_checkButton->setBusy(checking);
}

#include "moc_UpdatesSettingsView.cpp"
