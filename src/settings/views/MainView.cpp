/*
 * Builds a fixed-size panel holding the last finished dictation, hidden until text is given, and a
 * card of controls. The card has three shortcut recorders, a mode override view, two buttons that
 * open system settings pages and a button that opens the main window. All actions go through the
 * Services value stored at construction. applyAppearance() sets the symbol pixmaps, the
 * transcription background and the open button's style; it runs at the end of the constructor and
 * again on each palette change. setFinishedDictation() shows or hides the transcription block and
 * sizes its scroll area to the text.
 */
#include "settings/views/MainView.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/SettingsLauncher.h"
#include "settings/views/ModeOverrideView.h"
#include "settings/views/ShortcutRecorder.h"
#include "ui/AppAccentColor.h"
#include "ui/Appearance.h"
#include "ui/HexColor.h"
#include "ui/kit/Icons.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The font is taken by value, so the caller's font is untouched. Setting a pixel size replaces any
// point size.
QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(sized(label->font(), 13, QFont::DemiBold));
    return label;
}

} // namespace

// The services are moved in and later used by reference: hot keys and mode selection by child
// widgets, the launcher and the open callback by clicks.
MainView::MainView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("mainView"));
    // fixedWidth is also the basis of the text width measured in setFinishedDictation().
    setFixedSize(fixedWidth, fixedHeight);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(20);
    // The blocks sit in the middle of the fixed frame, not at its top.
    root->addStretch();

    // The dictation that just finished.
    m_transcriptionBlock = new QWidget(this);
    m_transcriptionBlock->setObjectName(QStringLiteral("mainView.transcription"));
    auto* block = new QVBoxLayout(m_transcriptionBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(headline(QStringLiteral("Transcription"), m_transcriptionBlock));
    header->addStretch();
    auto* copy = new QPushButton(QStringLiteral("Copy"), m_transcriptionBlock);
    copy->setObjectName(QStringLiteral("mainView.copy"));
    copy->setAccessibleName(tr("Copy transcription"));
    m_copyButton = copy;
    copy->setFlat(true);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setFont(sized(copy->font(), 12));
    // Copies only while a dictation is held. A held empty string still replaces the clipboard with
    // an empty text.
    connect(copy, &QPushButton::clicked, this, [this] {
        if (m_text)
            QApplication::clipboard()->setText(*m_text);
    });
    header->addWidget(copy);
    block->addLayout(header);
    m_transcriptionScroll = new QScrollArea(m_transcriptionBlock);
    m_transcriptionScroll->setObjectName(QStringLiteral("mainView.transcriptionScroll"));
    m_transcriptionScroll->setAccessibleName(tr("Last transcription"));
    m_transcriptionScroll->setWidgetResizable(true);
    // 200 is the same cap that setFinishedDictation() applies to the fixed height.
    m_transcriptionScroll->setMaximumHeight(200);
    m_transcriptionScroll->setFrameShape(QFrame::NoFrame);
    m_transcriptionScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_transcriptionText = new QLabel(m_transcriptionScroll);
    m_transcriptionText->setObjectName(QStringLiteral("mainView.transcriptionText"));
    m_transcriptionText->setWordWrap(true);
    // Plain text keeps markup-like characters in a dictation shown as typed.
    m_transcriptionText->setTextFormat(Qt::PlainText);
    m_transcriptionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_transcriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_transcriptionText->setMargin(8);
    // The label fills its own background with the Window colour that applyAppearance() sets.
    m_transcriptionText->setAutoFillBackground(true);
    m_transcriptionScroll->setWidget(m_transcriptionText);
    block->addWidget(m_transcriptionScroll);
    // The block stays hidden until setFinishedDictation() receives a value.
    m_transcriptionBlock->hide();
    root->addWidget(m_transcriptionBlock);

    // The controls card.
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("mainView.controls"));
    auto* controls = new QVBoxLayout(card);
    controls->setContentsMargins(12, 12, 12, 12);
    controls->setSpacing(8);
    controls->addWidget(headline(QStringLiteral("Keyboard Shortcut"), card));
    auto* hint = new QLabel(QStringLiteral("Only unused OS shortcuts are available"), card);
    hint->setObjectName(QStringLiteral("mainView.shortcutHint"));
    hint->setFont(sized(hint->font(), 11));
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setContentsMargins(0, 4, 0, 0);
    controls->addWidget(hint);
    // Each entry pairs a label text with a shortcut name from KeyboardShortcutService.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"Recording Smartkey  ", KeyboardShortcutService::holdToRecord},
        {"Talvo Edit Smartkey  ", KeyboardShortcutService::triggerTalvoEdit},
        {"Secondary Language Smartkey  ", KeyboardShortcutService::holdToRecordSecondaryLanguage},
    };
    for (const auto& [title, name] : shortcuts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = new QLabel(QLatin1String(title), card);
        label->setFont(sized(label->font(), 12));
        label->setWordWrap(true); // a long title takes two lines rather than squeezing the recorder
        auto* recorder = new ShortcutRecorder(m_services.hotKeys, QLatin1String(name), card);
        recorder->setObjectName(QStringLiteral("mainView.shortcut.") + QLatin1String(name));
        recorder->setFont(sized(recorder->font(), 12));
        // The trailing spaces stay in the label but are trimmed off the recorder's title.
        recorder->setTitle(label->text().trimmed());
        label->setBuddy(recorder);
        row->addWidget(label, 1);
        row->addStretch();
        row->addWidget(recorder);
        controls->addLayout(row);
    }
    auto* modeTitle = headline(QStringLiteral("Mode Override"), card);
    modeTitle->setContentsMargins(0, 8, 0, 0);
    controls->addWidget(modeTitle);
    controls->addWidget(new ModeOverrideView(m_services.modeSelection, m_services.modes, card));
    auto* permissionsTitle = headline(QStringLiteral("Permissions"), card);
    permissionsTitle->setContentsMargins(0, 8, 0, 0);
    controls->addWidget(permissionsTitle);
    // Each entry holds an object name, a symbol name, a title and the settings page to open.
    const std::tuple<const char*, const char*, const char*, SettingsLauncher::Page> links[] = {
        {"mainView.microphonePermissions", "mic.fill", "Microphone Permissions", SettingsLauncher::Page::Sound},
        {"mainView.accessibilityPermissions", "accessibility", "Accessibility Permissions", SettingsLauncher::Page::Accessibility},
    };
    for (const auto& [objectName, symbol, title, page] : links) {
        // Symbol, title and a chevron at the trailing edge, drawn by the button's own labels.
        auto* button = new QPushButton(card);
        button->setObjectName(QLatin1String(objectName));
        button->setAccessibleName(QLatin1String(title));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(8);
        auto* icon = new QLabel(button);
        icon->setObjectName(QLatin1String(objectName) + QStringLiteral(".symbol"));
        // The symbol name is stored as a property because applyAppearance() draws the pixmap
        // later, reading it back with the label's fixed size.
        icon->setProperty("symbol", QLatin1String(symbol));
        icon->setFixedSize(14, 14);
        auto* text = new QLabel(QLatin1String(title), button);
        text->setFont(sized(text->font(), 12));
        auto* chevron = new QLabel(button);
        chevron->setObjectName(QLatin1String(objectName) + QStringLiteral(".chevron"));
        chevron->setProperty("symbol", QStringLiteral("chevron.right"));
        chevron->setFixedSize(10, 10);
        for (QLabel* part : {icon, text, chevron})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        row->addWidget(text);
        row->addStretch();
        row->addWidget(chevron);
        // Only the symbol and chevron labels are kept, four in all, because they are the only ones
        // that need re-tinting.
        m_symbols << icon << chevron;
        // The init-capture copies the page value, because a structured binding cannot be captured
        // directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, page = page] { m_services.settingsLauncher.open(page); });
        controls->addWidget(button);
    }
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setContentsMargins(0, 8, 0, 0);
    controls->addWidget(divider);
    m_openButton = new QPushButton(QStringLiteral("Open Quillvoice"), card);
    m_openButton->setObjectName(QStringLiteral("mainView.openMainWindow"));
    m_openButton->setAccessibleName(QStringLiteral("Open Quillvoice"));
    m_openButton->setCursor(Qt::PointingHandCursor);
    m_openButton->setFont(sized(m_openButton->font(), 13, QFont::Medium));
    m_openButton->setMinimumHeight(32);
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        // The click does nothing when no open callback was supplied.
        if (m_services.openMainWindow)
            m_services.openMainWindow();
    });
    controls->addSpacing(4);
    controls->addWidget(m_openButton);
    root->addWidget(card);
    root->addStretch();
    // This must run last, after m_symbols, m_copyButton and m_openButton all exist.
    applyAppearance();
}

void MainView::setFinishedDictation(const std::optional<QString>& text)
{
    m_text = text;
    // nullopt clears the label and hides the whole block.
    m_transcriptionText->setText(text.value_or(QString()));
    m_transcriptionBlock->setVisible(text.has_value());
    // As high as the text, up to 200; a longer text scrolls.
    const int textWidth = fixedWidth - 24 - m_transcriptionScroll->verticalScrollBar()->sizeHint().width();
    m_transcriptionScroll->setFixedHeight(std::min(200, m_transcriptionText->heightForWidth(textWidth) + 2));
}

void MainView::changeEvent(QEvent* event)
{
    // The appearance is applied before the base handler, on every palette change this widget
    // receives.
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
    QWidget::changeEvent(event);
}

void MainView::applyAppearance()
{
    const Appearance appearance = appearanceOf(palette());
    const bool dark = appearance == Appearance::dark;
    QColor textBackground = HexColor::fromHex(dark ? QStringLiteral("19191B") : QStringLiteral("FFFFFF"));
    // The background alpha is 0.22 in the dark appearance and 0.18 in the light one.
    textBackground.setAlphaF(dark ? 0.22f : 0.18f);
    QPalette textPalette = m_transcriptionText->palette();
    textPalette.setColor(QPalette::Window, textBackground);
    m_transcriptionText->setPalette(textPalette);

    const QColor symbolColor = palette().color(QPalette::WindowText);
    for (QLabel* symbol : std::as_const(m_symbols))
        symbol->setPixmap(Icons::tinted(symbol->property("symbol").toString(), symbol->width(), symbolColor, devicePixelRatioF()));
    m_copyButton->setIcon(Icons::tintedIcon(QStringLiteral("doc.on.doc"), 12, symbolColor));

    const QColor accent = AppAccentColor::provide(appearance);
    // The title is black on the dark appearance and white on the light one, as in
    // AccentSymbolButton's filled look.
    const QColor title = dark ? QColor(Qt::black) : QColor(Qt::white);
    // HexArgb keeps the accent's alpha in the style sheet. The focus outline reuses the title
    // colour.
    m_openButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; padding: 8px; }"
                                               "QPushButton:focus { outline: 2px solid %2; }")
                                    .arg(accent.name(QColor::HexArgb), title.name()));
}

#include "moc_MainView.cpp"
