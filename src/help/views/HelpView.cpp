/*
 * Builds the Hub page: a header with the search field, then a scroll column that receives eight
 * sections, one per event-loop turn, through buildNextSection, which emits completed() once
 * isComplete() holds. The HelpViewModel supplies the hotkey, custom notes and current task list;
 * its changed() signals fold into one queued reloadFromModel, which rebuilds the note rows or the
 * task body only when the model's data differ from what was last built and then reapplies the
 * search. applySearch only toggles visibility, from what HelpDirectory matches. Buttons either
 * post navigateToTab or open a URL through the injected opener.
 */
#include "help/views/HelpView.h"

#include "help/FFmpegVersion.h"
#include "help/HelpLinks.h"
#include "help/HelpViewModel.h"
#include "help/views/HelpWidgets.h"
#include "help/views/ReferenceRow.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/AppSection.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StylableTextField.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A layout with no margins and the given spacing.
template<typename Layout>
Layout* tight(QWidget* owner, int spacing)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A bold 13-pixel sub-heading with its own margins.
QWidget* subHeading(const QString& text, int left, int top, int bottom, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = tight<QVBoxLayout>(holder, 0);
    // The margins replace tight's zeros: left, top and bottom come from the caller, the right
    // stays 0; for example (8, 24, 20) gives 24 pixels above and 20 below the text.
    layout->setContentsMargins(left, top, 0, bottom);
    layout->addWidget(helpLabel(text, 13, QFont::Bold, NamedColor::textPrimary(), true, holder));
    return holder;
}

// The centred empty state of the tasks section.
QWidget* emptyState(const QString& title, const QString& hint, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("helpView.tasksEmptyState"));
    // Stretches on both sides of the inner column centre it across the whole width.
    auto* row = tight<QHBoxLayout>(holder, 0);
    row->addStretch();
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(8);
    column->addWidget(new HelpSymbol(QStringLiteral("checklist"), 24, NamedColor::textSecondary(), 24, holder), 0, Qt::AlignHCenter);
    column->addWidget(helpLabel(title, 14, QFont::Medium, NamedColor::textPrimary(), false, holder), 0, Qt::AlignHCenter);
    column->addWidget(helpLabel(hint, 12, QFont::Normal, NamedColor::textSecondary(), false, holder), 0, Qt::AlignHCenter);
    row->addLayout(column);
    row->addStretch();
    return holder;
}

} // namespace

HelpView::HelpView(std::unique_ptr<HelpViewModel> model, Services services, QWidget* parent, int horizontalPadding)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("helpView"));
    auto* page = tight<QVBoxLayout>(this, 0);
    page->addWidget(buildHeader());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("helpView.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable content widget follows the viewport's width, and with the horizontal bar always
    // off the page scrolls only vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Neither the viewport nor the content paints a background, so the page behind them shows
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("helpView.content"));
    auto* column = tight<QVBoxLayout>(content, 20);
    // The right margin is 20 more than the left: a padding of 24 gives 24 on the left, 44 on the
    // right and 16 at the bottom.
    column->setContentsMargins(horizontalPadding, 0, horizontalPadding + 20, 16);

    // This stretch must stay last: buildNextSection inserts every section just before it, which
    // keeps the sections packed at the top of the column.
    column->addStretch();
    m_column = column;
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    page->addWidget(m_scroll, 1);

    // A load publishes in several steps; the page takes them in at once on the next turn.
    connect(m_model.get(), &HelpViewModel::changed, this, [this] {
        // Every changed() that arrives before the queued call runs is folded into one reload; the
        // flag is cleared before reloading, so a change made during the reload queues another.
        if (m_reloadQueued)
            return;
        m_reloadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_reloadQueued = false;
                reloadFromModel();
            },
            Qt::QueuedConnection);
    });
    // m_search exists here because buildHeader ran above; each edit reapplies the search at once.
    connect(m_search, &HelpSearchField::textChanged, this, &HelpView::applySearch);
    // A refresh request reloads the model, ignoring the returned value, and re-reads the hotkey on
    // a later turn of the event loop.
    m_services.notifications.addObserver(QLatin1String(NotificationNames::refreshHelpView), this, [this](const Notification&) {
        (void)m_model->load();
        QMetaObject::invokeMethod(m_model.get(), &HelpViewModel::refreshHotkey, Qt::QueuedConnection);
    });
    m_services.notifications.addObserver(QLatin1String(NotificationNames::activeTaskListChanged), this,
                                         [this](const Notification&) { (void)m_model->load(); });
    // Runs before any section is built; each section-specific step there first checks that its
    // section exists.
    reloadFromModel();
    // The header and the scroll area are made now; the sections follow one per turn of the event
    // loop, so that opening the page never holds the main thread for long.
    QMetaObject::invokeMethod(this, &HelpView::buildNextSection, Qt::QueuedConnection);
}

void HelpView::buildNextSection()
{
    QWidget* section = nullptr;
    // m_sectionsBuilt picks the next section: 0 community, 1 directory heading, 2 recording, 3
    // notes, 4 tasks, 5 tools, 6 project files, 7 acknowledgments.
    switch (m_sectionsBuilt) {
    // Each case also keeps the section in its own member, which reloadFromModel and applySearch
    // test for null before using it.
    case 0: section = m_community = buildCommunity(); break;
    case 1: {
        // The directory heading is a plain widget, not an AppSection; applySearch shows or hides
        // it through m_directoryHeading.
        section = m_directoryHeading = new QWidget;
        auto* headingLayout = tight<QVBoxLayout>(section, 0);
        headingLayout->setContentsMargins(0, 4, 0, 0);
        headingLayout->addWidget(
            helpLabel(QStringLiteral("Voice Command Directory"), 18, QFont::Bold, NamedColor::textPrimary(), false, section));
        break;
    }
    case 2: section = m_recording = buildRecording(); break;
    case 3: section = m_notesSection = buildNotesSection(); break;
    case 4: section = m_tasksSection = buildTasksSection(); break;
    case 5: section = m_toolsSection = buildToolsSection(); break;
    case 6: section = m_projectFiles = buildProjectFiles(); break;
    case 7: {
        // m_acknowledgments keeps the AppSection itself; the column gets a holder that adds 20
        // pixels above it.
        m_acknowledgments = buildAcknowledgments();
        section = new QWidget;
        auto* holder = tight<QVBoxLayout>(section, 0);
        holder->setContentsMargins(0, 20, 0, 0);
        holder->addWidget(m_acknowledgments);
        break;
    }
    // Past the last section the counter is not advanced, so a further call changes nothing.
    default: return;
    }
    ++m_sectionsBuilt;
    // Before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, section);
    // Reloading right away fills the new section from the model and applies the current search
    // text to it.
    reloadFromModel();
    if (isComplete()) {
        emit completed();
        return;
    }
    // Otherwise the next section is built on the next turn, after pending events have been
    // handled.
    QMetaObject::invokeMethod(this, &HelpView::buildNextSection, Qt::QueuedConnection);
}

HelpView::~HelpView() = default;

QString HelpView::searchText() const
{
    return m_search->text();
}

void HelpView::setSearchText(const QString& text)
{
    m_search->setText(text);
}

void HelpView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; only
    // shows the application caused reload the model.
    if (event->spontaneous())
        return;
    (void)m_model->load();
    QMetaObject::invokeMethod(m_model.get(), &HelpViewModel::refreshHotkey, Qt::QueuedConnection);
    // The FFmpeg check is made on the first such show only; it is parented to the view, and later
    // shows keep its result.
    if (!m_ffmpeg) {
        m_ffmpeg = new FFmpegVersion(m_services.ffmpegProgram, this);
        connect(m_ffmpeg, &FFmpegVersion::finished, this, &HelpView::updateFFmpegNotices);
        m_ffmpeg->start();
    }
}

QWidget* HelpView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("helpView.header"));
    auto* layout = tight<QVBoxLayout>(header, 8);
    layout->setContentsMargins(16, 16, 16, 16 + 10);
    // Made without a parent, the title row is owned by the header's layout once addLayout takes
    // it.
    auto* titleRow = tight<QHBoxLayout>(nullptr, 8);
    titleRow->addWidget(new HelpSymbol(QStringLiteral("square.grid.2x2"), 22, NamedColor::accent(), 22, header));
    titleRow->addWidget(helpLabel(QStringLiteral("Hub"), 22, QFont::Bold, NamedColor::textPrimary(), false, header));
    titleRow->addStretch();
    m_search = new HelpSearchField(header);
    // A fixed 220 by 30 size: the stretch before it takes any extra width, keeping the field at
    // the right end.
    m_search->setFixedSize(220, 30);
    titleRow->addWidget(m_search);
    layout->addLayout(titleRow);
    layout->addWidget(
        helpLabel(QStringLiteral("Community, support, and voice command directory"), 14, QFont::Normal, NamedColor::textSecondary(), true, header));
    return header;
}

QWidget* HelpView::communityCard(const QString& symbol, const QString& title, const QString& detail, QWidget* trailing)
{
    auto* card = new HelpCard;
    auto* row = tight<QHBoxLayout>(card, 12);
    // 12 pixels at the sides and 20 above and below; the icon, text and trailing widget are spaced
    // 12 apart.
    row->setContentsMargins(12, 20, 12, 20);
    auto* icon = new QWidget(card);
    auto* iconLayout = tight<QVBoxLayout>(icon, 0);
    iconLayout->setContentsMargins(0, 2, 0, 0);
    iconLayout->addWidget(new HelpSymbol(symbol, 16, NamedColor::accent(), 24, icon));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QWidget(card);
    auto* textLayout = tight<QVBoxLayout>(text, 2);
    textLayout->addWidget(helpLabel(title, 14, QFont::Medium, NamedColor::textPrimary(), true, text));
    textLayout->addWidget(helpLabel(detail, 12, QFont::Normal, NamedColor::textSecondary(), true, text));
    // Room the card has to spare goes below the texts, not between them.
    textLayout->addStretch(1);
    // Stretch factor 1 gives the texts all the width the icon and trailing widget leave.
    row->addWidget(text, 1, Qt::AlignTop);
    if (trailing) {
        // Reparenting makes the card own the trailing widget, which callers create without a
        // parent.
        trailing->setParent(card);
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
    return card;
}

QWidget* HelpView::buildCommunity()
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("helpView.community"));
    auto* layout = tight<QVBoxLayout>(block, 12);
    auto* heading = helpLabel(QStringLiteral("Community & Support"), 16, QFont::DemiBold, NamedColor::textPrimary(), false, block);
    heading->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(heading);

    auto* changelog = new HelpButton(QStringLiteral("View Changelog"), HelpButton::Look::pill, QStringLiteral("helpView.viewChangelog"));
    connect(changelog, &QAbstractButton::clicked, this, [this] { openInWorkspace(HelpLinks::url(HelpLinks::website)); });
    layout->addWidget(communityCard(QStringLiteral("sparkles"), QStringLiteral("What's New"),
                                    QStringLiteral("See the latest features, improvements, and fixes in this version of Quillvoice."), changelog));

    auto* discord = new HelpButton(QStringLiteral("Join Discord"), HelpButton::Look::pill, QStringLiteral("helpView.joinDiscord"));
    connect(discord, &QAbstractButton::clicked, this, [this] { openInWorkspace(HelpLinks::url(HelpLinks::communityInvite)); });
    auto* website = new HelpButton(QStringLiteral("Visit website"), HelpButton::Look::pill, QStringLiteral("helpView.visitWebsite"));
    connect(website, &QAbstractButton::clicked, this, [this] { openInWorkspace(HelpLinks::url(HelpLinks::website)); });
    auto* cards = tight<QHBoxLayout>(nullptr, 12);
    cards->addWidget(communityCard(QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("Discord Community"),
                                   QStringLiteral("Get help, share feedback, and connect with other users."), discord),
                     1);
    cards->addWidget(communityCard(QStringLiteral("play.rectangle.fill"), QStringLiteral("Quillvoice website"),
                                   QStringLiteral("News, tips and updates from the Quillvoice team."), website),
                     1);
    layout->addLayout(cards);

    auto* bug = new HelpButton(QStringLiteral("Report Bug"), HelpButton::Look::pill, QStringLiteral("helpView.reportBug"));
    connect(bug, &QAbstractButton::clicked, this, [this] { openInWorkspace(HelpLinks::url(HelpLinks::supportPage)); });
    layout->addWidget(communityCard(QStringLiteral("ladybug.fill"), QStringLiteral("Report a Bug"),
                                    QStringLiteral("Found something not working? Let us know."), bug));
    return block;
}

QWidget* HelpView::buildRecording()
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("helpView.recording"));
    auto* layout = tight<QVBoxLayout>(section, 8);
    auto* header = tight<QHBoxLayout>(nullptr, 0);
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(helpLabel(QStringLiteral("How To Transcribe"), 16, QFont::DemiBold, NamedColor::textPrimary(), false, section));
    header->addStretch();
    auto* settings = new HelpButton(QStringLiteral("Settings"), HelpButton::Look::link, QStringLiteral("helpView.settingsLink"), section);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // The pending tab is stored before the navigation is posted, so it is already written when
        // the navigation is handled.
        m_services.defaults.setString(QLatin1String(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("preferences"));
        navigateToTab(SidebarTab::localTranscription);
    });
    header->addWidget(settings);
    layout->addLayout(header);

    auto* pill = new HelpPill;
    pill->setObjectName(QStringLiteral("helpView.shortcutBadge"));
    auto* pillLayout = tight<QHBoxLayout>(pill, 8);
    pillLayout->setContentsMargins(14, 10, 14, 10);
    pillLayout->addWidget(new HelpSymbol(QStringLiteral("keyboard"), 18, NamedColor::accent(), 18, pill));
    // The monospace family is a generic name that font configuration maps to a fixed-width font;
    // the style hint asks for one where that name is unknown.
    QFont mono = AppTheme::font(16, QFont::DemiBold);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    // Starts with the model's hotkey text; reloadFromModel sets it again after each model change.
    m_hotkey = new KitLabel(m_model->holdToRecordHotkey(), mono, NamedColor::accent(), pill);
    m_hotkey->setObjectName(QStringLiteral("helpView.hotkey"));
    pillLayout->addWidget(m_hotkey);
    layout->addWidget(communityCard(QStringLiteral("hand.point.up.left"), QStringLiteral("Voice Recording Smartkey"),
                                    QStringLiteral("Record your voice using this hotkey in two ways: press and hold to record (release to stop), "
                                                   "or press once to start and press again to stop."),
                                    pill));
    return section;
}

HelpButton* HelpView::sectionLink(const QString& text, SidebarTab tab, const QString& objectName)
{
    auto* link = new HelpButton(text, HelpButton::Look::link, objectName, nullptr, 14);
    connect(link, &QAbstractButton::clicked, this, [this, tab] { navigateToTab(tab); });
    return link;
}

namespace {

// An AppSection whose header content (a flexible space, then the link) takes the rest of the line.
AppSection* linkedSection(const QString& title, QWidget* content, QWidget* link, const QString& objectName)
{
    QWidget* header = nullptr;
    if (link) {
        header = new QWidget;
        auto* row = tight<QHBoxLayout>(header, 12);
        row->addStretch();
        link->setParent(header);
        row->addWidget(link);
    }
    auto* section = new AppSection(title, content, header);
    section->setObjectName(objectName);
    if (header) {
        // Reaches into AppSection's title line: the first item of the title label's parent's
        // layout. When that item's layout is a box layout, the header gets stretch 1 so its
        // stretch pushes the link to the right end; otherwise the stretch is left unset.
        if (auto* line = qobject_cast<QBoxLayout*>(section->titleLabel()->parentWidget()->layout()->itemAt(0)->layout()))
            line->setStretchFactor(header, 1);
    }
    return section;
}

} // namespace

AppSection* HelpView::buildNotesSection()
{
    auto* body = new QWidget;
    auto* layout = tight<QVBoxLayout>(body, 0);
    // Fixed command rows come first, then the custom-note rows, which stay empty until
    // rebuildNotes fills m_noteRows.
    layout->addWidget(subHeading(QStringLiteral("Note Commands"), 8, 10, 10, body));
    for (const ReferenceRowData& row : HelpDirectory::noteCommandRows())
        layout->addWidget(new ReferenceRow(row, body));
    layout->addWidget(subHeading(QStringLiteral("Notes & Voice Commands"), 8, 24, 20, body));
    m_noteRows = new ReferenceRowList(body);
    m_noteRows->setObjectName(QStringLiteral("helpView.noteRows"));
    layout->addWidget(m_noteRows);
    return linkedSection(QStringLiteral("Voice Activated Notes"), body,
                         sectionLink(QStringLiteral("Prompts"), SidebarTab::notesV4, QStringLiteral("helpView.promptsLink")),
                         QStringLiteral("helpView.notesSection"));
}

AppSection* HelpView::buildTasksSection()
{
    auto* holder = new QWidget;
    // Only the layout is made here; rebuildTasks puts its replaceable body into it.
    m_tasksLayout = tight<QVBoxLayout>(holder, 0);
    return linkedSection(QStringLiteral("Tasks"), holder,
                         sectionLink(QStringLiteral("Tasks"), SidebarTab::tasks, QStringLiteral("helpView.tasksLink")),
                         QStringLiteral("helpView.tasksSection"));
}

AppSection* HelpView::buildToolsSection()
{
    auto* body = new QWidget;
    auto* layout = tight<QVBoxLayout>(body, 0);
    layout->addWidget(subHeading(QStringLiteral("Tool Commands"), 8, 8, 2, body));
    for (const ReferenceRowData& row : HelpDirectory::toolCommandRows())
        layout->addWidget(new ReferenceRow(row, body));
    return linkedSection(QStringLiteral("AI Tools & Assistants"), body,
                         sectionLink(QStringLiteral("Tools"), SidebarTab::localTranscription, QStringLiteral("helpView.toolsLink")),
                         QStringLiteral("helpView.toolsSection"));
}

AppSection* HelpView::buildProjectFiles()
{
    auto* body = new QWidget;
    auto* layout = tight<QVBoxLayout>(body, 0);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->addWidget(new ReferenceRow(HelpDirectory::projectFilesRow(), body));
    return linkedSection(QStringLiteral("Project Files"), body, nullptr, QStringLiteral("helpView.projectFiles"));
}

HelpButton* HelpView::externalLink(const QString& label, const char* address, const QString& objectName)
{
    auto* link = new HelpButton(label, HelpButton::Look::external, objectName);
    // The address becomes a URL once; the tooltip shows it and the click opens that same URL.
    const QUrl url = HelpLinks::url(address);
    link->setToolTip(url.toString());
    connect(link, &QAbstractButton::clicked, this, [this, url] { openInWorkspace(url); });
    return link;
}

QWidget* HelpView::noticeBlock(const QString& symbol, const QString& title, const QList<KitLabel*>& texts, const QList<QWidget*>& links)
{
    auto* block = new QWidget;
    auto* row = tight<QHBoxLayout>(block, 12);
    auto* icon = new QWidget(block);
    auto* iconLayout = tight<QVBoxLayout>(icon, 0);
    iconLayout->setContentsMargins(0, 2, 0, 0);
    iconLayout->addWidget(new HelpSymbol(symbol, 16, NamedColor::accent(), 24, icon));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = tight<QVBoxLayout>(nullptr, 6);
    column->addWidget(helpLabel(title, 14, QFont::Medium, NamedColor::textPrimary(), false, block));
    for (int i = 0; i < texts.size(); ++i) {
        // Labels made elsewhere move into the block; the second one gets 2 extra pixels above it.
        texts.at(i)->setParent(block);
        if (i == 1)
            texts.at(i)->setContentsMargins(0, 2, 0, 0);
        column->addWidget(texts.at(i));
    }
    auto* linkRow = tight<QHBoxLayout>(nullptr, 14);
    linkRow->setContentsMargins(0, 4, 0, 0);
    for (QWidget* link : links) {
        link->setParent(block);
        linkRow->addWidget(link);
    }
    linkRow->addStretch();
    column->addLayout(linkRow);
    // Spare height goes below the links, not between the texts.
    column->addStretch(1);
    row->addLayout(column, 1);
    return block;
}

AppSection* HelpView::buildAcknowledgments()
{
    auto* body = new QWidget;
    auto* layout = tight<QVBoxLayout>(body, 12);
    layout->setContentsMargins(12, 16, 12, 16);

    // The licence files are looked for each time the page is built: one that is absent leaves its
    // button out.
    m_licenceRow = new QWidget(body);
    m_licenceRow->setObjectName(QStringLiteral("helpView.licences"));
    auto* licences = tight<QHBoxLayout>(m_licenceRow, 14);
    const QDir folder(m_services.resourcesFolder);
    const std::pair<QString, QString> files[] = {
        {QStringLiteral("LICENSE"), QStringLiteral("Quillvoice licence")},
        {QStringLiteral("THIRD-PARTY-NOTICES.txt"), QStringLiteral("Third-party licences")},
    };
    for (const auto& [file, label] : files) {
        const QFileInfo info(folder.filePath(file));
        // The empty-folder test is needed: QDir of an empty path means the current directory,
        // where a LICENSE file could otherwise be found.
        if (m_services.resourcesFolder.isEmpty() || !info.isFile())
            continue;
        auto* button = new HelpButton(label, HelpButton::Look::plain, QStringLiteral("helpView.licence.") + file, m_licenceRow);
        // The absolute path makes a file URL that opens regardless of the working directory.
        const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        connect(button, &QAbstractButton::clicked, this, [this, url] { openInWorkspace(url); });
        licences->addWidget(button);
    }
    licences->addStretch();
    layout->addWidget(m_licenceRow);

    // Until the version is known the labels show the texts for no report and an unfinished check;
    // updateFFmpegNotices replaces them.
    const QStringList ffmpegTexts = FFmpegVersion::noticeTexts(std::nullopt, false);
    for (const QString& text : ffmpegTexts) {
        KitLabel* label = helpLabel(text, 12, QFont::Normal, NamedColor::textSecondary(), true);
        label->setObjectName(QStringLiteral("helpView.ffmpegNotice"));
        m_ffmpegNotices.append(label);
    }
    layout->addWidget(noticeBlock(QStringLiteral("shippingbox"), QStringLiteral("FFmpeg"), m_ffmpegNotices,
                                  {externalLink(HelpLinks::label(HelpLinks::ffmpegReleases), HelpLinks::ffmpegReleases,
                                                QStringLiteral("helpView.ffmpegReleases")),
                                   externalLink(QStringLiteral("LGPL v2.1"), HelpLinks::lgpl21, QStringLiteral("helpView.lgpl"))}));
    layout->addWidget(noticeBlock(QStringLiteral("waveform.circle"), QStringLiteral("libopus"),
                                  {helpLabel(FFmpegVersion::opusNoticeText(), 12, QFont::Normal, NamedColor::textSecondary(), true)},
                                  {externalLink(HelpLinks::label(HelpLinks::opusSite), HelpLinks::opusSite, QStringLiteral("helpView.opus"))}));
    return linkedSection(QStringLiteral("Open Source Acknowledgments"), body, nullptr, QStringLiteral("helpView.acknowledgments"));
}

void HelpView::updateFFmpegNotices()
{
    // m_ffmpeg is made on the first non-spontaneous show; before that there is nothing to report.
    if (!m_ffmpeg)
        return;
    const QStringList texts = FFmpegVersion::noticeTexts(m_ffmpeg->report(), m_ffmpeg->isFinished());
    // Texts go to labels by index and stop at the shorter list: surplus texts are dropped and
    // surplus labels keep their text.
    for (int i = 0; i < m_ffmpegNotices.size() && i < texts.size(); ++i)
        m_ffmpegNotices.at(i)->setText(texts.at(i));
}

void HelpView::reloadFromModel()
{
    if (m_hotkey)
        m_hotkey->setText(m_model->holdToRecordHotkey());
    const QList<NoteItem>& notes = m_model->customNotes();
    // The notes are compared by count and shared-data pointer, not content: a list the model still
    // shares with m_builtNotes is taken as unchanged, while a new list, even with equal notes,
    // triggers a rebuild.
    if (m_notesSection && (!m_notesBuilt || notes.size() != m_builtNotes.size() || notes.constData() != m_builtNotes.constData()))
        rebuildNotes();
    // Tasks rebuild on the first pass and whenever the current task list differs from the one last
    // built.
    if (m_tasksSection && (!m_tasksBuilt || m_model->currentTaskList() != m_builtTaskList))
        rebuildTasks();
    applySearch();
}

void HelpView::rebuildNotes()
{
    m_notesBuilt = true;
    // Copying shares the model's data, so the pointer test in reloadFromModel matches until the
    // model hands out a new list.
    m_builtNotes = m_model->customNotes();
    m_orderedNotes = m_builtNotes;
    // Sorting detaches m_orderedNotes, leaving m_builtNotes on the shared data; the stable sort
    // keeps model order among notes helpNoteOrder ranks equal. Rows go to m_noteRows in this
    // order, the same order applySearch uses for its flags.
    std::stable_sort(m_orderedNotes.begin(), m_orderedNotes.end(), HelpDirectory::helpNoteOrder);
    QList<ReferenceRowData> rows;
    rows.reserve(m_orderedNotes.size());
    for (const NoteItem& note : std::as_const(m_orderedNotes))
        rows.append(HelpDirectory::noteRow(note));
    m_noteRows->setRows(rows);
}

void HelpView::rebuildTasks()
{
    m_tasksBuilt = true;
    m_builtTaskList = m_model->currentTaskList();
    // The old body owns the old rows and empty state, so deleting it leaves those pointers
    // dangling; they are reset straight away.
    delete m_tasksBody;
    m_taskRows = nullptr;
    m_tasksEmpty = nullptr;
    m_tasksEmptyTitle.clear();
    m_tasksBody = new QWidget;
    auto* layout = tight<QVBoxLayout>(m_tasksBody, 0);
    if (!m_builtTaskList) {
        m_tasksSection->titleLabel()->setText(QStringLiteral("Tasks"));
        m_tasksEmptyTitle = QStringLiteral("No active task list");
        m_tasksEmpty = emptyState(m_tasksEmptyTitle, QStringLiteral("Create a task list in the Tasks tab"), m_tasksBody);
        layout->addWidget(m_tasksEmpty);
    } else {
        const TaskList& list = *m_builtTaskList;
        m_tasksSection->titleLabel()->setText(list.name + QStringLiteral(" Tasks"));
        layout->addWidget(subHeading(QStringLiteral("General Task Commands"), 8, 16, 20, m_tasksBody));
        for (const ReferenceRowData& row : HelpDirectory::taskCommandRows())
            layout->addWidget(new ReferenceRow(row, m_tasksBody));
        layout->addWidget(subHeading(list.name + QStringLiteral(" Tasks"), 8, 24, 20, m_tasksBody));
        // An empty list shows the empty state and still gets an empty row list, so m_taskRows is
        // set whenever a list exists.
        if (list.tasks.isEmpty()) {
            m_tasksEmptyTitle = QStringLiteral("No tasks found");
            m_tasksEmpty = emptyState(m_tasksEmptyTitle, QStringLiteral("Add tasks in the Tasks tab"), m_tasksBody);
            layout->addWidget(m_tasksEmpty);
        }
        QList<ReferenceRowData> rows;
        rows.reserve(list.tasks.size());
        for (int position = 0; position < list.tasks.size(); ++position)
            rows.append(HelpDirectory::taskRow(position, list.tasks.at(position)));
        m_taskRows = new ReferenceRowList(m_tasksBody);
        m_taskRows->setObjectName(QStringLiteral("helpView.taskRows"));
        m_taskRows->setRows(rows);
        layout->addWidget(m_taskRows);
    }
    m_tasksLayout->addWidget(m_tasksBody);
}

void HelpView::applySearch()
{
    const QString search = m_search->text();
    // Matching uses the notes and task list last built rather than the model's newest data, so the
    // result describes the rows actually on screen.
    const HelpDirectory::Sections shown =
        HelpDirectory::sections(m_builtNotes, m_builtTaskList, m_model->toolsLoaded(), search);
    // Each section is shown or hidden only once it exists; later sections pick up the search when
    // buildNextSection reloads.
    if (m_community)
        m_community->setVisible(shown.community);
    if (m_directoryHeading)
        m_directoryHeading->setVisible(shown.directoryHeading);
    if (m_recording)
        m_recording->setVisible(shown.recording);

    // Matched notes are gathered by id, then turned into one flag per row in m_orderedNotes order;
    // two notes sharing an id are shown or hidden together.
    QSet<QUuid> notes;
    for (const NoteItem& note : shown.notes)
        notes.insert(note.id);
    QList<bool> shownNotes;
    shownNotes.reserve(m_orderedNotes.size());
    for (const NoteItem& note : std::as_const(m_orderedNotes))
        shownNotes.append(notes.contains(note.id));
    if (m_notesSection) {
        m_noteRows->setShown(shownNotes);
        m_notesSection->setVisible(shown.notesSection);
    }

    if (m_taskRows) {
        // Every task row starts hidden; a matched position at or past the row count is skipped
        // instead of growing the list.
        QList<bool> shownTasks(m_taskRows->rowCount(), false);
        for (const auto& [position, task] : shown.tasks) {
            if (position < shownTasks.size())
                shownTasks[position] = true;
        }
        m_taskRows->setShown(shownTasks);
    }
    if (m_tasksSection)
        m_tasksSection->setVisible(shown.tasksSection);
    if (m_toolsSection)
        m_toolsSection->setVisible(shown.toolsSection);
}

QList<ReferenceRowData> HelpView::visibleRows(QWidget* section) const
{
    // Rows are made in the order they are shown.
    QList<ReferenceRowData> rows;
    // isVisibleTo judges against the section, so rows the search has hidden are left out even
    // while the page itself is not on screen.
    for (QWidget* child : section->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(section))
            continue;
        if (auto* row = qobject_cast<ReferenceRow*>(child))
            rows.append(row->data());
        else if (auto* list = qobject_cast<ReferenceRowList*>(child))
            rows.append(list->shownRows());
    }
    return rows;
}

bool HelpView::isSettled() const
{
    // Evaluated left to right: m_noteRows is read only after isComplete() holds, and since
    // m_ffmpeg is null until the first non-spontaneous show, the page is never settled before that
    // show's FFmpeg check finishes.
    return isComplete() && !m_noteRows->isMeasuring() && !(m_taskRows && m_taskRows->isMeasuring()) && m_ffmpeg
        && m_ffmpeg->isFinished();
}

QString HelpView::tasksEmptyStateTitle() const
{
    // Empty unless an empty state was built and the tasks section is visible relative to this
    // view, e.g. not hidden by the search.
    return m_tasksEmpty && m_tasksSection && m_tasksSection->isVisibleTo(this) ? m_tasksEmptyTitle : QString();
}

QList<HelpButton*> HelpView::licenceButtons() const
{
    // No buttons before the acknowledgments are built; afterwards, one per licence file that was
    // found.
    return m_licenceRow ? m_licenceRow->findChildren<HelpButton*>() : QList<HelpButton*>();
}

void HelpView::navigateToTab(SidebarTab tab)
{
    m_services.notifications.post(QLatin1String(NotificationNames::navigateToTab), QVariant::fromValue(tab));
}

void HelpView::openInWorkspace(const QUrl& url)
{
    // Invalid URLs are dropped, and the opener's result is ignored.
    if (url.isValid())
        (void)m_services.opener.open(url);
}

#include "moc_HelpView.cpp"
