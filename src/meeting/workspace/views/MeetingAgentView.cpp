#include "meeting/workspace/views/MeetingAgentView.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/MeetingLibraryListing.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "platform/UserDefaults.h"
#include "ui/AppTheme.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/LoftPalette.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString enabledKey = QStringLiteral("quillVoiceMeetingAgentEnabled");

// The rounded list of meetings: raised surface, hairline border, clipped corners.
class MeetingListCard : public QWidget {
public:
    explicit MeetingListCard(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("meeting.library.list"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        QColor fill = LoftPalette::cardFill().resolve(appearance);
        painter.fillPath(path, fill);
        painter.setPen(QPen(LoftPalette::hairline().resolve(appearance), 1));
        painter.drawPath(path);
    }
};

// One meeting of the list: the open button across the row, the menu button, the hover fill.
class MeetingRow : public QWidget {
public:
    MeetingRow(const MeetingSession& meeting, bool last, MeetingAgentView* page, QWidget* parent)
        : QWidget(parent)
        , m_meeting(meeting)
        , m_last(last)
    {
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);

        auto* open = new QToolButton(this);
        const QString id = meeting.id.toString(QUuid::WithoutBraces).toUpper();
        open->setObjectName(QStringLiteral("meeting.library.open.") + id);
        open->setAccessibleName(QStringLiteral("Open ") + meeting.title);
        open->setAutoRaise(true);
        open->setCursor(Qt::PointingHandCursor);
        open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* label = new QHBoxLayout(open);
        label->setContentsMargins(0, 0, 0, 0);
        label->setSpacing(16);
        auto* symbol = new QLabel(open);
        symbol->setFixedSize(24, 24);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(Icons::tinted(meeting.status == QLatin1String("Draft") ? QStringLiteral("text.bubble") : QStringLiteral("waveform"), 18,
                                        LoftPalette::secondaryText().resolve(), devicePixelRatioF()));
        label->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new KitLabel(meeting.title, AppTheme::font(14, QFont::DemiBold), LoftPalette::primaryText(), open);
        title->setElideMode(Qt::ElideRight);
        texts->addWidget(title);
        const QString detailText = meetingDetailLine(meeting);
        auto* detail = new KitLabel(detailText, AppTheme::font(13), LoftPalette::secondaryText(), open);
        detail->setObjectName(QStringLiteral("meeting.library.detail"));
        detail->setElideMode(Qt::ElideRight);
        detail->setToolTip(detailText);
        texts->addWidget(detail);
        label->addLayout(texts, 1);
        label->addWidget(new MeetingStatusPill(meeting.status, open));
        auto* arrow = new QLabel(open);
        arrow->setPixmap(Icons::tinted(QStringLiteral("arrow.up.right"), 13, LoftPalette::secondaryText().resolve(), devicePixelRatioF()));
        label->addWidget(arrow);
        for (QWidget* child : open->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        open->setMinimumHeight(std::max(36, label->sizeHint().height()));
        open->setMinimumWidth(0);
        QObject::connect(open, &QToolButton::clicked, page, [page, meeting] { page->openMeeting(meeting); });
        row->addWidget(open, 1);

        auto* more = new QToolButton(this);
        more->setObjectName(QStringLiteral("meeting.library.menu.") + id);
        more->setAccessibleName(QStringLiteral("More actions for ") + meeting.title);
        more->setIcon(Icons::symbol(QStringLiteral("ellipsis")));
        more->setAutoRaise(true);
        more->setFixedSize(28, 28);
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        auto* menu = new QMenu(more);
        menu->addAction(QStringLiteral("Open meeting"), page, [page, meeting] { page->openMeeting(meeting); });
        menu->addAction(QStringLiteral("Reveal saved files"), page, [page, meeting] { page->revealMeeting(meeting); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Delete meeting…"), page, [page, meeting] { page->askToDelete(meeting); });
        more->setMenu(menu);
        row->addWidget(more);
    }

    const MeetingSession& meeting() const { return m_meeting; }
    void setLast(bool last)
    {
        if (last != m_last) {
            m_last = last;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Appearance appearance = KitPainter::appearance(this);
        if (underMouse()) {
            QColor hover = LoftPalette::hairline().resolve(appearance);
            hover.setAlphaF(hover.alphaF() * 0.5);
            painter.fillRect(rect(), hover);
        }
        if (!m_last)
            painter.fillRect(QRect(16, height() - 1, width() - 32, 1), LoftPalette::hairline().resolve(appearance));
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

private:
    MeetingSession m_meeting;
    bool m_last;
};

// Rows made in one turn of the event loop; the rest follow in the next turns.
constexpr int rowsPerTurn = 8;

QWidget* emptyState(const QString& symbol, const QString& title, const QString& description, QWidget* action, QWidget* parent)
{
    auto* state = new QWidget(parent);
    auto* column = new QVBoxLayout(state);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(state);
    icon->setPixmap(Icons::tinted(symbol, 34, LoftPalette::secondaryText().resolve(), state->devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = new KitLabel(title, AppTheme::font(17, QFont::DemiBold), LoftPalette::primaryText(), state);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new KitLabel(description, AppTheme::font(13), LoftPalette::secondaryText(), state);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(460);
    text->setMinimumWidth(std::min(460, text->fontMetrics().horizontalAdvance(description)));
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (action)
        column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

} // namespace

MeetingAgentView::MeetingAgentView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("meeting.library"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_listPage = new QWidget(m_pages);
    auto* column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(26, 26, 26, 26);
    header->setSpacing(16);
    header->addWidget(new LoftPageHeader(QStringLiteral("Meetings"), QStringLiteral("Prepare the conversation. Stay with the people."), m_listPage), 0,
                      Qt::AlignTop);
    header->addStretch(1);
    header->addSpacing(12);
    auto* enabledRow = new QHBoxLayout;
    enabledRow->setSpacing(8);
    enabledRow->addWidget(new KitLabel(QStringLiteral("Enabled"), AppTheme::font(12), LoftPalette::primaryText(), m_listPage));
    m_enabled = new AccentSwitchToggleStyle(QStringLiteral("Enabled"), m_listPage);
    m_enabled->setObjectName(QStringLiteral("meeting.module.enabled"));
    m_enabled->setCheckable(true);
    enabledRow->addWidget(m_enabled);
    header->addLayout(enabledRow);
    m_create = new LoftPillButton(QStringLiteral("New meeting"), QStringLiteral("plus"), true, false, m_listPage);
    m_create->setObjectName(QStringLiteral("meeting.library.create"));
    connect(m_create, &QAbstractButton::clicked, this, &MeetingAgentView::createMeeting);
    header->addWidget(m_create, 0, Qt::AlignTop);
    column->addLayout(header);

    m_offState = emptyState(QStringLiteral("rectangle.slash"), QStringLiteral("Meeting guide is switched off"),
                            QStringLiteral("Your meetings remain saved. Switch the module on to continue."), nullptr, m_listPage);
    m_offState->setObjectName(QStringLiteral("meeting.library.off"));
    column->addWidget(m_offState, 1);

    m_onState = new QWidget(m_listPage);
    auto* on = new QVBoxLayout(m_onState);
    on->setContentsMargins(0, 0, 0, 0);
    on->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(26, 0, 26, 16);
    auto* tray = new QLabel(m_onState);
    tray->setPixmap(Icons::tinted(QStringLiteral("tray.full"), 13, LoftPalette::secondaryText().resolve(), devicePixelRatioF()));
    toolbar->addWidget(tray);
    m_count = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_onState);
    m_count->setObjectName(QStringLiteral("meeting.library.count"));
    toolbar->addWidget(m_count);
    toolbar->addStretch(1);
    auto* searchCard = new OutlinedCard(14, 12, m_onState);
    searchCard->setMaximumWidth(240);
    searchCard->contentLayout()->setSpacing(8);
    auto* glass = new QLabel(searchCard);
    glass->setPixmap(Icons::tinted(QStringLiteral("magnifyingglass"), 14, LoftPalette::secondaryText().resolve(), devicePixelRatioF()));
    searchCard->contentLayout()->addWidget(glass);
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(QStringLiteral("meeting.library.search"));
    m_search->setPlaceholderText(QStringLiteral("Search meetings"));
    m_search->setAccessibleName(QStringLiteral("Search meetings"));
    m_search->setFrame(false);
    m_search->setFont(AppTheme::font(14));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    searchCard->contentLayout()->addWidget(m_search, 1);
    toolbar->addWidget(searchCard, 1);
    on->addLayout(toolbar);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(26, 0, 26, 12);
    m_notice = new MeetingInlineNotice(QString(), true, m_onState);
    m_notice->setObjectName(QStringLiteral("meeting.library.error"));
    noticeRow->addWidget(m_notice);
    on->addLayout(noticeRow);

    m_content = new QStackedWidget(m_onState);
    m_listScroll = new QScrollArea(m_content);
    m_listScroll->setObjectName(QStringLiteral("meeting.library.scroll"));
    m_listScroll->setAccessibleName(QStringLiteral("Saved meetings"));
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget(m_listScroll);
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(26, 0, 26, 26);
    auto* card = new MeetingListCard(holder);
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    holderLayout->addWidget(card);
    holderLayout->addStretch(1);
    m_listScroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    m_content->addWidget(m_listScroll);
    auto* createFirst = new LoftPillButton(QStringLiteral("Create a meeting"), QStringLiteral("plus"), true, false, m_content);
    createFirst->setObjectName(QStringLiteral("meeting.library.createFirst"));
    connect(createFirst, &QAbstractButton::clicked, this, &MeetingAgentView::createMeeting);
    m_emptyState = emptyState(QStringLiteral("waveform.and.person.filled"), QStringLiteral("Your next discovery starts here"),
                              QStringLiteral("Create a meeting, add the background documents and prepare your discussion points. Audio and "
                                             "transcription stay on this computer."),
                              createFirst, m_content);
    m_emptyState->setObjectName(QStringLiteral("meeting.library.empty"));
    m_content->addWidget(m_emptyState);
    on->addWidget(m_content, 1);
    column->addWidget(m_onState, 1);
    m_pages->addWidget(m_listPage);

    m_enabled->setChecked(isModuleEnabled());
    connect(m_enabled, &QAbstractButton::toggled, this, &MeetingAgentView::setModuleEnabled);
    connect(m_search, &QLineEdit::textChanged, this, &MeetingAgentView::rebuildRows);
    connect(&m_services.library, &MeetingLibrary::meetingsChanged, this, &MeetingAgentView::refresh);
    connect(&m_services.library, &MeetingLibrary::errorMessageChanged, this, &MeetingAgentView::refresh);
    refresh();

    // A workspace left with unsaved changes comes back with its meeting and its warning.
    if (MeetingSessionController* kept = m_services.host.workspaces.kept())
        showWorkspace(*kept);
}

MeetingAgentView::~MeetingAgentView()
{
    // The page leaves the window: its state goes, the workspace closes (and saves).
    if (m_host) {
        delete m_host.data();
        m_services.setWorkspaceOpen(false);
    }
}

bool MeetingAgentView::isModuleEnabled() const
{
    return m_services.host.defaults.optionalBool(enabledKey).value_or(true);
}

void MeetingAgentView::setModuleEnabled(bool enabled)
{
    m_services.host.defaults.setBool(enabledKey, enabled);
    if (m_enabled->isChecked() != enabled)
        m_enabled->setChecked(enabled);
    refresh();
}

QString MeetingAgentView::searchText() const
{
    return m_search->text();
}

void MeetingAgentView::setSearchText(const QString& text)
{
    m_search->setText(text);
}

void MeetingAgentView::refresh()
{
    const bool enabled = isModuleEnabled();
    m_create->setEnabled(enabled);
    m_offState->setVisible(!enabled);
    m_onState->setVisible(enabled);
    m_count->setText(QString::number(m_services.library.meetings().size()) + QStringLiteral(" saved meetings"));
    const std::optional<QString>& error = m_services.library.errorMessage();
    m_notice->setVisible(error.has_value());
    if (error)
        m_notice->setText(*error);
    m_content->setCurrentWidget(m_services.library.meetings().isEmpty() ? m_emptyState : static_cast<QWidget*>(m_listScroll));
    rebuildRows();
}

void MeetingAgentView::rebuildRows()
{
    m_shown = filteredMeetings(m_services.library.meetings(), m_search->text());
    const quint64 generation = ++m_rowGeneration;
    QWidget* card = m_rows->parentWidget();
    card->setUpdatesEnabled(false);
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    // A row is kept while its meeting is unchanged; a search only places the kept rows anew.
    QHash<QUuid, const MeetingSession*> current;
    for (const MeetingSession& meeting : m_services.library.meetings())
        current.insert(meeting.id, &meeting);
    for (auto it = m_rowCache.begin(); it != m_rowCache.end();) {
        const MeetingSession* meeting = current.value(it.key());
        if (!meeting || !(static_cast<MeetingRow*>(it.value())->meeting() == *meeting)) {
            delete it.value();
            it = m_rowCache.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_noMatch) {
        m_noMatch = new KitLabel(QStringLiteral("No meetings match your search."), AppTheme::font(13), LoftPalette::secondaryText(), card);
        m_noMatch->setObjectName(QStringLiteral("meeting.library.noMatch"));
        m_noMatch->setContentsMargins(40, 40, 40, 40);
    }
    m_noMatch->setVisible(m_shown.isEmpty());
    if (m_shown.isEmpty())
        m_rows->addWidget(m_noMatch);
    card->setUpdatesEnabled(true);
    placeRows(generation, 0);
}

void MeetingAgentView::placeRows(quint64 generation, int from)
{
    if (generation != m_rowGeneration)
        return;
    QWidget* card = m_rows->parentWidget();
    // Each turn places a few rows, kept ones too: showing and laying out hundreds of rows at once
    // held the thread for a whole search keystroke.
    int placed = 0;
    for (int i = from; i < m_shown.size(); ++i) {
        if (placed == rowsPerTurn) {
            QTimer::singleShot(0, this, [this, generation, i] { placeRows(generation, i); });
            return;
        }
        ++placed;
        auto* row = static_cast<MeetingRow*>(m_rowCache.value(m_shown[i].id));
        if (!row) {
            row = new MeetingRow(m_shown[i], false, this, card);
            m_rowCache.insert(m_shown[i].id, row);
        }
        row->setLast(i == m_shown.size() - 1);
        m_rows->addWidget(row);
        row->show();
    }
}

void MeetingAgentView::createMeeting()
{
    const MeetingSession meeting = MeetingSession::newDraft();
    try {
        m_services.library.save(meeting);
    } catch (const MeetingFileError& error) {
        m_services.library.setErrorMessage(error.localizedDescription());
    }
    for (const MeetingSession& saved : m_services.library.meetings()) {
        if (saved.id == meeting.id) {
            openMeeting(saved);
            return;
        }
    }
}

void MeetingAgentView::openMeeting(const MeetingSession& session)
{
    showWorkspace(m_services.host.workspaces.open(session));
}

void MeetingAgentView::showWorkspace(MeetingSessionController& controller)
{
    if (m_host)
        return;
    m_services.setWorkspaceOpen(true);
    m_host = new MeetingWorkspaceHost(controller, m_services.host, [this] { closeWorkspace(); }, m_pages);
    m_pages->addWidget(m_host);
    m_pages->setCurrentWidget(m_host);
}

void MeetingAgentView::closeWorkspace()
{
    // Called from inside the workspace's Close: the host goes once that has returned.
    if (m_host) {
        m_pages->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
        m_host = nullptr;
    }
    m_pages->setCurrentWidget(m_listPage);
    m_services.setWorkspaceOpen(false);
}

void MeetingAgentView::revealMeeting(const MeetingSession& session)
{
    const QString folder = m_services.library.meetingFolder(session.id);
    if (QFileInfo(folder).isDir() && m_services.revealFolder)
        m_services.revealFolder(folder);
}

void MeetingAgentView::askToDelete(const MeetingSession& session)
{
    m_meetingToDelete = session;
    if (!m_deleteAlert) {
        m_deleteAlert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this meeting?"),
                                        QStringLiteral("The saved audio, documents and transcript for this meeting will be deleted."),
                                        QMessageBox::Cancel, this);
        m_deleteAlert->setObjectName(QStringLiteral("meeting.library.deleteAlert"));
        auto* erase = m_deleteAlert->addButton(QStringLiteral("Delete meeting and files"), QMessageBox::DestructiveRole);
        erase->setObjectName(QStringLiteral("meeting.library.deleteConfirm"));
        m_deleteAlert->setWindowModality(Qt::WindowModal);
        connect(m_deleteAlert, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* button) {
            if (button == erase && m_meetingToDelete) {
                try {
                    m_services.library.deleteMeeting(m_meetingToDelete->id);
                } catch (const MeetingFileError& error) {
                    m_services.library.setErrorMessage(error.localizedDescription());
                }
            }
            m_meetingToDelete.reset();
        });
        connect(m_deleteAlert, &QMessageBox::finished, this, [this] { m_meetingToDelete.reset(); });
    }
    m_deleteAlert->open();
}
