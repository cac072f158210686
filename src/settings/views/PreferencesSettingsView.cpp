/*
 * Builds the Preferences page as a scrolling column: a header, the shortcut card and the output
 * card, with a stretch below them. The shortcut card makes one ShortcutRecorder per shortcut name
 * and keeps it in m_recorders for recorder() to find; it also holds a combo box of secondary
 * languages. The output card holds three SettingsToggle rows, each of which reads and writes the
 * view model through a getter and a setter lambda. The combo box is the only control the page
 * refreshes itself: the view model's changed signal runs showLanguage, which selects the stored
 * code again.
 */
#include "settings/views/PreferencesSettingsView.h"

#include "capture/KeyboardShortcutService.h"
#include "settings/pages/PreferencesViewModel.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/ShortcutRecorder.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/SymbolTile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A card of the page: the content 12 from the edges on the card fill with a hairline border.
LoftGlassCard* card(const QString& objectName, const QString& title, QWidget* parent)
{
    // Each card begins with its title label; callers add their rows below it, 16 apart.
    auto* card = new LoftGlassCard(8, 12, parent);
    card->setObjectName(objectName);
    card->contentLayout()->setSpacing(16);
    card->contentLayout()->addWidget(new KitLabel(title, AppTheme::bodyBoldFont(), NamedColor::textPrimary(), card));
    return card;
}

} // namespace

PreferencesSettingsView::PreferencesSettingsView(PreferencesViewModel& viewModel, HotKeyCenter& hotKeys, QWidget* parent)
    : QWidget(parent)
    , m_model(viewModel)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("preferencesSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scroll area fills the view with no margins; the page's own margins give the inset.
    outer->addWidget(m_scroll);

    m_scroll->setObjectName(QStringLiteral("preferencesSettings.scroll"));
    m_scroll->setAccessibleName(tr("Preferences"));
    // As a resizable widget, the page takes the viewport's width, and the horizontal bar is off,
    // so long texts wrap instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its viewport both leave their backgrounds unpainted, as the page does,
    // so the card behind shows through all three.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // The scroll area takes the page while it is still empty: given a filled page, it would
    // size the page to its contents at once, laying out every wrapped text for a width the
    // page never has, before it is shown at its own.
    auto* page = new QWidget(m_scroll);
    m_scroll->setWidget(page);
    // The card behind the page shows through.
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    // The header and the cards are 16 from the sides; the last 16 keep a gap below the cards.
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(buildHeader(page));
    column->addWidget(buildShortcutCard(page, hotKeys));
    column->addWidget(buildOutputCard(page));
    // The stretch takes any extra height, so the cards stay at the top.
    column->addStretch();

    connect(&m_model, &PreferencesViewModel::changed, this, &PreferencesSettingsView::showLanguage);
    // Selects the stored language once, before any change signal.
    showLanguage();
}

QWidget* PreferencesSettingsView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("preferencesSettings.header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* symbol = new SymbolTile(QStringLiteral("slider.horizontal.3"), 24, 0, 22, header);
    symbol->setColors(NamedColor::accent(), NamedColor::accent(), 0.0);
    titleRow->addWidget(symbol);
    titleRow->addWidget(new KitLabel(tr("Preferences"), AppTheme::font(22, QFont::Bold), NamedColor::textPrimary(), header));
    titleRow->addStretch();
    column->addLayout(titleRow);
    auto* intro = new KitLabel(tr("Configure keyboard shortcuts and how Quillvoice delivers your transcriptions."), AppTheme::bodyFont(),
                               NamedColor::textSecondary(), header);
    intro->setWordWrap(true);
    intro->setContentsMargins(10, 10, 0, 0);
    column->addWidget(intro);
    return header;
}

QWidget* PreferencesSettingsView::buildShortcutCard(QWidget* parent, HotKeyCenter& hotKeys)
{
    LoftGlassCard* shortcuts = card(QStringLiteral("preferencesSettings.shortcuts"), tr("Keyboard Shortcut"), parent);
    // The shortcuts are grabbed on the X server: a combination another program holds cannot be used.
    auto* hint = new KitLabel(tr("Only shortcuts that are not used by the desktop are available"), AppTheme::font(11), NamedColor::accent(),
                              shortcuts);
    hint->setObjectName(QStringLiteral("preferencesSettings.shortcutHint"));
    hint->setWordWrap(true);
    shortcuts->contentLayout()->addWidget(hint);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    struct Row {
        QString title;
        QString subtitle;
        const char* name;
    };
    // Each row's name serves three uses: it is part of the tile's object name, it is the shortcut
    // name handed to the recorder, and through the recorder it is the key that recorder() matches.
    const Row recorderRows[] = {
        {tr("Set Voice Recording Smartkey"), tr("Customize your transcription shortcut"), KeyboardShortcutService::holdToRecord},
        {tr("Talvo Edit Smartkey"), tr("Hold to record with Talvo Edit pre-selected"), KeyboardShortcutService::triggerTalvoEdit},
        {tr("Secondary Language Smartkey"), tr("Hold to record in your secondary language"),
         KeyboardShortcutService::holdToRecordSecondaryLanguage},
    };
    for (const Row& row : recorderRows) {
        auto* tile = new LoftGlassCard(12, 30, shortcuts);
        tile->setObjectName(QStringLiteral("preferencesSettings.shortcutRow.") + QLatin1String(row.name));
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = new KitLabel(row.title, AppTheme::bodyBoldFont(), NamedColor::textPrimary(), tile);
        auto* subtitle = new KitLabel(row.subtitle, AppTheme::captionFont(), NamedColor::textSecondary(), tile);
        subtitle->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        // Each recorder gets the hot key center and its shortcut name; the view keeps only the
        // pointer, for lookup.
        auto* recorder = new ShortcutRecorder(hotKeys, QLatin1String(row.name), tile);
        recorder->setAccessibleName(row.title);
        // With the recorder as the title's buddy, a mnemonic in the title moves focus to the
        // recorder.
        title->setBuddy(recorder);
        line->addWidget(recorder, 0, Qt::AlignVCenter);
        tile->contentLayout()->addLayout(line);
        m_recorders.append(recorder);
        rows->addWidget(tile);
    }

    auto* languageRow = new QWidget(shortcuts);
    languageRow->setObjectName(QStringLiteral("preferencesSettings.languageRow"));
    auto* languageLine = new QHBoxLayout(languageRow);
    // 30 at the sides and 12 at top and bottom, the same pair of numbers each shortcut tile above
    // is built with.
    languageLine->setContentsMargins(30, 12, 30, 12);
    auto* languageTitle = new KitLabel(tr("Secondary Language"), AppTheme::bodyMediumFont(), NamedColor::textPrimary(), languageRow);
    languageLine->addWidget(languageTitle);
    languageLine->addStretch();
    m_language = new QComboBox(languageRow);
    m_language->setObjectName(QStringLiteral("preferencesSettings.secondaryLanguage"));
    m_language->setAccessibleName(tr("Secondary Language"));
    m_language->setFixedWidth(150);
    // Each item shows a language's name and carries its code as item data, in the order
    // secondaryLanguageCodes() gives.
    for (const QString& code : PreferencesViewModel::secondaryLanguageCodes())
        m_language->addItem(PreferencesViewModel::languageName(code), code);
    languageTitle->setBuddy(m_language);
    // The handler connected next listens to activated, which fires only when the user picks an
    // item and not on setCurrentIndex, so showLanguage's selection never writes back to the model.
    languageLine->addWidget(m_language);
    // The code is stored, never the name shown.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_model.setSecondaryLanguage(m_language->itemData(index).toString()); });
    rows->addWidget(languageRow);

    shortcuts->contentLayout()->addLayout(rows);
    return shortcuts;
}

QWidget* PreferencesSettingsView::buildOutputCard(QWidget* parent)
{
    LoftGlassCard* output = card(QStringLiteral("preferencesSettings.output"), tr("Output"), parent);
    // The lambdas capture the model by pointer; each toggle reads its value through the first
    // lambda of its pair and writes through the second.
    PreferencesViewModel* model = &m_model;
    m_keepOnClipboard = new SettingsToggle(
        tr("Also copy transcription to clipboard"),
        tr("Keep the transcribed text on the clipboard after auto-insert, so you can paste it elsewhere"),
        {[model] { return model->alsoKeepOnClipboard(); }, [model](bool on) { model->setAlsoKeepOnClipboard(on); }}, output);
    m_keepOnClipboard->setObjectName(QStringLiteral("preferencesSettings.alsoKeepOnClipboard"));
    m_cleanUp = new SettingsToggle(tr("Clean up dictation"),
                                   tr("Remove filler words (um, uh, like, etc.) and clean up transcribed text automatically"),
                                   {[model] { return model->cleanUpDictation(); }, [model](bool on) { model->setCleanUpDictation(on); }},
                                   output);
    m_cleanUp->setObjectName(QStringLiteral("preferencesSettings.cleanUpDictation"));
    // The desktop's counterpart of leaving the dock: the window leaves the taskbar and the
    // window switcher, and the tray icon stays.
    m_hideFromTaskbar = new SettingsToggle(
        tr("Hide from Taskbar & App Switcher"),
        tr("Quillvoice will only appear in the system tray, not in the taskbar or Alt+Tab switcher. You may need to restart the app for "
           "full effect."),
        {[model] { return model->hideDockIcon(); }, [model](bool on) { model->setHideDockIcon(on); }}, output);
    m_hideFromTaskbar->setObjectName(QStringLiteral("preferencesSettings.hideDockIcon"));
    for (SettingsToggle* row : {m_keepOnClipboard, m_cleanUp, m_hideFromTaskbar})
        output->contentLayout()->addWidget(row);
    return output;
}

ShortcutRecorder* PreferencesSettingsView::recorder(const QString& shortcutName) const
{
    // A linear search over the three recorders; a name that matches none of them gives nullptr.
    for (ShortcutRecorder* recorder : m_recorders)
        if (recorder->shortcutName() == shortcutName)
            return recorder;
    return nullptr;
}

// Runs at build time and on every changed signal from the model. For a code with no item, findData
// returns -1, and setCurrentIndex(-1) clears the selection.
void PreferencesSettingsView::showLanguage()
{
    // A stored code the list does not offer shows no choice.
    m_language->setCurrentIndex(m_language->findData(m_model.secondaryLanguage()));
}

#include "moc_PreferencesSettingsView.cpp"
