/*
 * Builds the Privacy and Storage page as a scrolling column of five titled sections: system
 * access, launch at login, key sync, storage and anonymous stats. The view keeps no settings
 * itself. The user's action on a control calls a setter on the model, and each model signal runs a
 * refresh method that sets the controls from the model again, so a refused or slow change shows
 * once the model reports it. All refresh methods run once at the end of the constructor, and a
 * non-spontaneous show asks the model to check permissions and storage again. Confirmations and
 * the accessibility helper open without blocking, and each one returns early while its member
 * pointer is set.
 */
#include "settings/views/PrivacyStorageSettingsView.h"

#include "onboarding/views/AccessibilityHelperView.h"
#include "settings/pages/PrivacyStorageViewModel.h"
#include "settings/views/PermissionStatusCard.h"
#include "settings/views/SettingsPageLook.h"
#include "settings/views/SettingsToggle.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/StyledButton.h"
#include "ui/kit/SymbolTile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A switch that shows the model's value: a flip asks the model, and the switch is set again
// from the model when it says its value changed (it may refuse or take time).
AccentSwitchToggleStyle* modelSwitch(const QString& accessibleName, const QString& objectName, QWidget* parent)
{
    // Checkable, so clicked carries the new position; strong focus lets the switch be reached by
    // Tab as well as by clicking.
    auto* toggle = new AccentSwitchToggleStyle(accessibleName, parent);
    toggle->setObjectName(objectName);
    toggle->setCheckable(true);
    toggle->setFocusPolicy(Qt::StrongFocus);
    return toggle;
}

// The row of a switch: its symbol in a 20-pixel frame, the title over the subtitle, the switch.
QHBoxLayout* switchRow(SymbolTile* icon, KitLabel* title, KitLabel* subtitle, AccentSwitchToggleStyle* toggle)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The texts take the stretch, which pushes the switch to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(toggle);
    return row;
}

// A message under a control: the orange warning symbol and the wrapping text.
QWidget* warningRow(KitLabel** text, const QString& objectName, int indent, QWidget* parent)
{
    // The row widget is named after the label, with "Row" appended.
    auto* row = new QWidget(parent);
    row->setObjectName(objectName + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = SettingsPageLook::symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, SettingsPageLook::orange(), row);
    symbol->setContentsMargins(0, 2, 0, 0);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    layout->addWidget(symbol, 0, Qt::AlignTop);
    *text = new KitLabel(QString(), AppTheme::font(11), NamedColor::textSecondary(), row);
    (*text)->setObjectName(objectName);
    (*text)->setWordWrap(true);
    (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text takes the row's spare width, so a long message wraps instead of widening the card.
    layout->addWidget(*text, 1);
    // Hidden at first; the refresh methods show the row only while the model has a non-empty
    // message.
    row->hide();
    return row;
}

} // namespace

PrivacyStorageSettingsView::PrivacyStorageSettingsView(PrivacyStorageViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("privacyStorageSettings"));
    QVBoxLayout* column = SettingsPageLook::scrollingColumn(this, tr("Privacy & Storage"));
    // 24 on every edge and 16 more at the top, less the 8 the header is lifted by.
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(24);
    column->addWidget(buildHeader());
    // The last argument is the section's bottom padding: 8 for three sections, 0 for launch
    // behavior and data privacy.
    column->addWidget(section(tr("System Access"), buildSystemAccess(), 8));
    column->addWidget(section(tr("Launch Behavior"), buildLaunchBehavior(), 0));
    column->addWidget(section(tr("Credential Storage"), buildCredentialStorage(), 8));
    column->addWidget(section(tr("Storage"), buildStorage(), 8));
    column->addWidget(section(tr("Data & Privacy"), buildDataPrivacy(), 0));
    column->addStretch(1);

    // Each model signal runs only the refresh of its own section.
    connect(&m_model, &PrivacyStorageViewModel::permissionsChanged, this, &PrivacyStorageSettingsView::refreshPermissions);
    connect(&m_model, &PrivacyStorageViewModel::launchAtLoginChanged, this, &PrivacyStorageSettingsView::refreshLaunchAtLogin);
    connect(&m_model, &PrivacyStorageViewModel::syncChanged, this, &PrivacyStorageSettingsView::refreshSync);
    connect(&m_model, &PrivacyStorageViewModel::stopSyncConfirmationRequested, this, &PrivacyStorageSettingsView::showStopSyncAlert);
    connect(&m_model, &PrivacyStorageViewModel::storageChanged, this, &PrivacyStorageSettingsView::refreshStorage);
    connect(&m_model, &PrivacyStorageViewModel::retentionChanged, this, &PrivacyStorageSettingsView::refreshRetention);
    connect(&m_model, &PrivacyStorageViewModel::statsChanged, this, &PrivacyStorageSettingsView::refreshStats);
    // Sets every control from the model before the page is first shown.
    refreshPermissions();
    refreshLaunchAtLogin();
    refreshSync();
    refreshStorage();
    refreshRetention();
    refreshStats();
}

QWidget* PrivacyStorageSettingsView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("privacyStorageSettings.header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(SettingsPageLook::symbol(QStringLiteral("lock.shield"), 22, NamedColor::accent(), header));
    auto* title = new KitLabel(tr("Privacy & Storage"), AppTheme::font(22, QFont::Bold), NamedColor::textPrimary(), header);
    title->setObjectName(QStringLiteral("privacyStorageSettings.title"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* description = new KitLabel(tr("Manage app permissions, data storage, and how your credentials are stored."), AppTheme::bodyFont(),
                                     NamedColor::textSecondary(), header);
    description->setWordWrap(true);
    description->setContentsMargins(10, 10, 0, 0);
    column->addWidget(description);
    return header;
}

QWidget* PrivacyStorageSettingsView::section(const QString& title, QWidget* content, int bottomPadding)
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, bottomPadding);
    column->setSpacing(16);
    column->addWidget(SettingsPageLook::sectionTitle(title, section));
    // The content is built with this view as its parent and moved into the section here, so the
    // section owns it.
    content->setParent(section);
    column->addWidget(content);
    return section;
}

QWidget* PrivacyStorageSettingsView::buildSystemAccess()
{
    auto* cards = new QWidget(this);
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Both cards start as not granted; refreshPermissions, run at the end of the constructor, sets
    // the model's values.
    m_microphone = new PermissionStatusCard(QStringLiteral("mic.fill"), tr("Microphone"), tr("Required for recording audio"), false,
                                            [this] { m_model.openMicrophoneSettings(); }, cards);
    m_microphone->setObjectName(QStringLiteral("privacyStorageSettings.microphone"));
    column->addWidget(m_microphone);
    // The accessibility figure, as on the welcome screen; not a keyboard key of another platform.
    m_accessibility = new PermissionStatusCard(QStringLiteral("figure.wave.circle"), tr("Accessibility"),
                                               tr("Needed to paste transcriptions automatically"), false, [this] { showAccessibilityHelper(); },
                                               cards);
    // This card's button opens the helper sheet, while the microphone card's button goes straight
    // to the model.
    m_accessibility->setObjectName(QStringLiteral("privacyStorageSettings.accessibility"));
    column->addWidget(m_accessibility);
    return cards;
}

QWidget* PrivacyStorageSettingsView::buildLaunchBehavior()
{
    auto* card = SettingsPageLook::card(this);
    card->contentLayout()->setSpacing(12);
    const QString title = tr("Launch at Login");
    m_launchAtLogin = modelSwitch(title, QStringLiteral("privacyStorageSettings.launchAtLogin"), card);
    card->contentLayout()->addLayout(switchRow(SettingsPageLook::symbol(QStringLiteral("power"), 14, NamedColor::accent(), card, 20),
                                               SettingsPageLook::rowTitle(title, card),
                                               SettingsPageLook::rowSubtitle(tr("Automatically start Quillvoice when you log in"), card),
                                               m_launchAtLogin));
    // clicked comes only from the user's flip, not from setChecked, so refreshLaunchAtLogin does
    // not call back into the model.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, [this](bool checked) { m_model.setLaunchAtLogin(checked); });
    return card;
}

QWidget* PrivacyStorageSettingsView::buildCredentialStorage()
{
    auto* card = SettingsPageLook::card(this);
    card->contentLayout()->setSpacing(12);
    const QString title = tr("Sync API Keys Across Devices");
    m_sync = modelSwitch(title, QStringLiteral("privacyStorageSettings.sync"), card);
    m_syncIcon = SettingsPageLook::symbol(QStringLiteral("icloud"), 14, NamedColor::accent(), card, 20);
    m_syncSubtitle = SettingsPageLook::rowSubtitle(QString(), card);
    m_syncSubtitle->setObjectName(QStringLiteral("privacyStorageSettings.syncSubtitle"));
    card->contentLayout()->addLayout(switchRow(m_syncIcon, SettingsPageLook::rowTitle(title, card), m_syncSubtitle, m_sync));
    // The indent of 28 is the 20-pixel icon frame plus the row's spacing of 8, so the warning
    // starts under the title.
    m_syncErrorRow = warningRow(&m_syncError, QStringLiteral("privacyStorageSettings.syncError"), 28, card);
    card->contentLayout()->addWidget(m_syncErrorRow);
    // The switch keeps the position the user gave it while the confirmation is open and while
    // the keys move; it returns to the stored choice when that is settled.
    connect(m_sync, &QAbstractButton::clicked, this, [this](bool checked) { m_model.setSyncEnabled(checked); });
    return card;
}

QWidget* PrivacyStorageSettingsView::buildStorage()
{
    auto* card = SettingsPageLook::card(this);
    auto* body = card->contentLayout();
    body->setSpacing(12);

    // A nested card for the totals: the size on the left and the two counts right-aligned on the
    // right.
    auto* usage = SettingsPageLook::card(card, 8, 12);
    usage->setObjectName(QStringLiteral("privacyStorageSettings.usage"));
    auto* usageRow = new QHBoxLayout;
    auto* total = new QVBoxLayout;
    total->setSpacing(4);
    total->addWidget(new KitLabel(tr("Total Storage Used"), AppTheme::bodyMediumFont(), NamedColor::textPrimary(), usage));
    m_totalSize = new KitLabel(QString(), AppTheme::title2Font(), NamedColor::accent(), usage);
    m_totalSize->setObjectName(QStringLiteral("privacyStorageSettings.totalSize"));
    total->addWidget(m_totalSize);
    usageRow->addLayout(total);
    usageRow->addStretch(1);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(4);
    m_recordingCount = new KitLabel(QString(), AppTheme::captionFont(), NamedColor::textSecondary(), usage);
    m_recordingCount->setObjectName(QStringLiteral("privacyStorageSettings.recordingCount"));
    m_recordingCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(m_recordingCount, 0, Qt::AlignRight);
    m_modelCount = new KitLabel(QString(), AppTheme::captionFont(), NamedColor::textSecondary(), usage);
    m_modelCount->setObjectName(QStringLiteral("privacyStorageSettings.modelCount"));
    m_modelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(m_modelCount, 0, Qt::AlignRight);
    usageRow->addLayout(counts);
    usage->contentLayout()->addLayout(usageRow);
    body->addWidget(usage);

    // The toggle reads and writes auto-delete through the model; refreshRetention calls its
    // refresh() when the model reports a change.
    m_autoDelete = new SettingsToggle(tr("Auto-delete old recordings"),
                                      tr("Automatically remove audio recordings older than the selected period"),
                                      {[this] { return m_model.autoDeleteOldRecordings(); },
                                       [this](bool enabled) { m_model.setAutoDeleteOldRecordings(enabled); }},
                                      card);
    m_autoDelete->setObjectName(QStringLiteral("privacyStorageSettings.autoDelete"));
    body->addWidget(m_autoDelete);

    // Shown only while auto-delete is on; refreshRetention sets its visibility.
    m_retentionRow = new QWidget(card);
    m_retentionRow->setObjectName(QStringLiteral("privacyStorageSettings.retentionRow"));
    auto* retentionLayout = new QHBoxLayout(m_retentionRow);
    retentionLayout->setContentsMargins(12, 0, 12, 0);
    const QString retentionTitle = tr("Keep recordings for");
    retentionLayout->addWidget(new KitLabel(retentionTitle, AppTheme::bodyMediumFont(), NamedColor::textPrimary(), m_retentionRow));
    retentionLayout->addStretch(1);
    m_retention = new QComboBox(m_retentionRow);
    m_retention->setObjectName(QStringLiteral("privacyStorageSettings.retention"));
    m_retention->setAccessibleName(retentionTitle);
    m_retention->setFixedWidth(120);
    // Each option shows "N days" and carries N as item data, and that N is what activated sends to
    // the model.
    for (int days : retentionOptions())
        m_retention->addItem(tr("%1 days").arg(days), days);
    retentionLayout->addWidget(m_retention);
    body->addWidget(m_retentionRow);
    connect(m_retention, &QComboBox::activated, this, [this](int index) { m_model.setRetentionDays(m_retention->itemData(index).toInt()); });

    m_deleteAudio = new StyledButton(tr("Delete All Recordings"), ButtonStyle::danger, ButtonSize::standard, card);
    m_deleteAudio->setObjectName(QStringLiteral("privacyStorageSettings.deleteAudio"));
    m_deleteAudio->setAccessibleName(m_deleteAudio->text());
    m_deleteAudio->setFocusPolicy(Qt::StrongFocus);
    m_deleteAudio->setCursor(Qt::PointingHandCursor);
    // The button stretches across the card, and its height is fixed at 8 pixels more than its size
    // hint.
    m_deleteAudio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_deleteAudio->setFixedHeight(m_deleteAudio->sizeHint().height() + 8);
    body->addWidget(m_deleteAudio);
    // The click only opens the confirmation; deletion waits for the answer.
    connect(m_deleteAudio, &QAbstractButton::clicked, this, &PrivacyStorageSettingsView::showDeleteAudioConfirmation);
    // No indent here: the delete message starts at the card's edge.
    m_deleteMessageRow = warningRow(&m_deleteMessage, QStringLiteral("privacyStorageSettings.deleteMessage"), 0, card);
    body->addWidget(m_deleteMessageRow);
    return card;
}

QWidget* PrivacyStorageSettingsView::buildDataPrivacy()
{
    auto* card = SettingsPageLook::card(this);
    card->contentLayout()->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Top alignment keeps the symbol level with the title row when the help text wraps.
    row->addWidget(SettingsPageLook::symbol(QStringLiteral("chart.bar.xaxis"), 14, NamedColor::accent(), card, 20), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    const QString title = tr("Send Anonymous Stats");
    titleRow->addWidget(SettingsPageLook::rowTitle(title, card));
    titleRow->addStretch(1);
    m_stats = modelSwitch(title, QStringLiteral("privacyStorageSettings.stats"), card);
    titleRow->addWidget(m_stats);
    texts->addLayout(titleRow);
    auto* help = SettingsPageLook::rowSubtitle(
        tr("Help improve Quillvoice by sharing a random installation identifier, app version, and total word and recording counts. "
           "No audio, transcript text, hardware identifiers or computer name is ever sent. Turn this off to stop future reports."),
        card);
    help->setObjectName(QStringLiteral("privacyStorageSettings.statsHelp"));
    texts->addWidget(help);
    row->addLayout(texts, 1);
    card->contentLayout()->addLayout(row);
    // As with the other switches, only the user's click writes; refreshStats sets the switch from
    // the model.
    connect(m_stats, &QAbstractButton::clicked, this, [this](bool checked) { m_model.setStatsEnabled(checked); });
    return card;
}

void PrivacyStorageSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a window being restored; only
    // the view's own showing starts a new check, so restoring the window does not measure the
    // folders again.
    if (event->spontaneous())
        return;
    // The page shows what holds now: both permissions checked again, the folders measured again.
    m_model.refreshPermissions();
    m_model.refreshStorage();
    // The stats switch is set here directly from the model.
    refreshStats();
}

void PrivacyStorageSettingsView::showAccessibilityHelper()
{
    // While a helper sheet is open, another request does nothing.
    if (m_accessibilityHelper)
        return;
    // The first callback opens the desktop's accessibility settings and then closes the sheet; the
    // second only closes it. Both check the pointer before closing.
    auto* sheet = new AccessibilityHelperView(
        [this] {
            m_model.openAccessibilitySettings();
            if (m_accessibilityHelper)
                m_accessibilityHelper->close();
        },
        [this] {
            if (m_accessibilityHelper)
                m_accessibilityHelper->close();
        },
        window());
    // Deleted when closed, so each later request builds a fresh sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_accessibilityHelper = sheet;
    sheet->open();
}

void PrivacyStorageSettingsView::showStopSyncAlert()
{
    // A stop request that arrives while the alert is open is ignored, and refreshSync keeps the
    // switch unchanged meanwhile.
    if (m_stopSyncAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Stop syncing API keys?"),
                                  tr("Your API keys will remain on this computer, but they will no longer be marked for syncing in your "
                                     "keyring.\n\nIf you use Quillvoice on other computers, turn off syncing there as well."),
                                  QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("privacyStorageSettings.stopSyncAlert"));
    QPushButton* cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* stop = alert->addButton(tr("Stop Syncing"), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("privacyStorageSettings.confirmStopSync"));
    // Cancel is the default button, so pressing Enter does not stop syncing.
    alert->setDefaultButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer but "Stop Syncing" (Cancel, Escape, closing the window) keeps the keys where
    // they are.
    connect(alert, &QMessageBox::finished, this, [this, alert, stop] {
        // Answered: the switch follows the model again.
        m_stopSyncAlert = nullptr;
        if (alert->clickedButton() == stop)
            m_model.confirmStopSync();
        else
            m_model.cancelStopSync();
    });
    m_stopSyncAlert = alert;
    // open() shows the alert and returns at once; the answer arrives through finished.
    alert->open();
}

void PrivacyStorageSettingsView::showDeleteAudioConfirmation()
{
    // A second click while the confirmation is set does nothing.
    if (m_deleteConfirmation)
        return;
    auto* confirmation = new QMessageBox(QMessageBox::Warning, tr("Delete All Audio?"),
                                         tr("This will remove all audio files to free up space. Transcriptions will be kept."),
                                         QMessageBox::NoButton, window());
    confirmation->setObjectName(QStringLiteral("privacyStorageSettings.deleteAudioConfirmation"));
    QPushButton* remove = confirmation->addButton(tr("Delete Audio Files"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("privacyStorageSettings.confirmDeleteAudio"));
    QPushButton* cancel = confirmation->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is the default button, so pressing Enter keeps the recordings.
    confirmation->setDefaultButton(cancel);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Only a click on the destructive button deletes anything; Cancel leaves the files in place.
    connect(confirmation, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            m_model.deleteAllAudio();
    });
    m_deleteConfirmation = confirmation;
    // open() returns at once; the deletion happens in the buttonClicked handler.
    confirmation->open();
}

void PrivacyStorageSettingsView::refreshPermissions()
{
    // Each card's setGranted repaints only when the value differs from the one it shows.
    m_microphone->setGranted(m_model.microphoneGranted());
    m_accessibility->setGranted(m_model.accessibilityGranted());
}

void PrivacyStorageSettingsView::refreshLaunchAtLogin()
{
    // setChecked does not emit clicked, so this does not call setLaunchAtLogin again.
    m_launchAtLogin->setChecked(m_model.launchAtLogin());
}

void PrivacyStorageSettingsView::refreshSync()
{
    const bool synced = m_model.syncEnabled();
    const bool moving = m_model.isMovingVault();
    // Two cases leave the switch where the user put it: a move of the keys in progress, or a stop
    // alert still waiting for an answer.
    if (!moving && !m_stopSyncAlert)
        m_sync->setChecked(synced);
    // During a move the switch is also disabled, so it cannot be flipped again until the move
    // ends.
    m_sync->setEnabled(!moving);
    // The symbol and the subtitle follow the stored choice, even while the switch still shows the
    // user's position.
    m_syncIcon->setSymbol(synced ? QStringLiteral("icloud") : QStringLiteral("icloud.slash"));
    m_syncSubtitle->setText(synced ? tr("API keys are marked for syncing in your keyring; this desktop keeps them on this computer")
                                   : tr("API keys are stored only on this computer"));
    m_syncError->setText(m_model.syncMigrationError());
    // The error row is visible only while the model's error text is non-empty.
    m_syncErrorRow->setVisible(!m_model.syncMigrationError().isEmpty());
}

void PrivacyStorageSettingsView::refreshStorage()
{
    const auto report = m_model.storageReport();
    m_totalSize->setText(m_model.formattedTotalSize());
    // Only a count of 1 takes the singular: 1 gives "1 Recording", while 0 gives "0 Recordings"
    // and 2 gives "2 Recordings".
    m_recordingCount->setText(report.recordingCount == 1 ? tr("1 Recording") : tr("%1 Recordings").arg(report.recordingCount));
    m_modelCount->setText(report.modelCount == 1 ? tr("1 Model") : tr("%1 Models").arg(report.modelCount));
    // Disabled while a deletion runs, so another one cannot be started from here.
    m_deleteAudio->setEnabled(!m_model.isDeletingAudio());
    m_deleteMessage->setText(m_model.deleteAudioMessage());
    // The message row is visible only while the model's delete message is non-empty.
    m_deleteMessageRow->setVisible(!m_model.deleteAudioMessage().isEmpty());
}

void PrivacyStorageSettingsView::refreshRetention()
{
    const bool autoDelete = m_model.autoDeleteOldRecordings();
    // The toggle reads its value again through its getter, and the retention row then follows the
    // same stored value.
    m_autoDelete->refresh();
    m_retentionRow->setVisible(autoDelete);
    // A stored period that is none of the options shows no option; it stays until one is picked.
    m_retention->setCurrentIndex(m_retention->findData(int(m_model.retentionDays())));
}

void PrivacyStorageSettingsView::refreshStats()
{
    // The switch shows the model's stored choice, whatever position a click left it in.
    m_stats->setChecked(m_model.statsEnabled());
}

#include "moc_PrivacyStorageSettingsView.cpp"
