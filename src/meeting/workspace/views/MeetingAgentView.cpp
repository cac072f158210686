/*
 * Builds the meetings page and switches it between the saved meetings and one meeting's workspace.
 * A stacked widget holds the list page and, while a meeting is open, a MeetingWorkspaceHost.
 * Inside the list page, an off state and an on state swap by the module switch, and the on state's
 * content stack shows loading, empty or list. The library's signals, the switch and the search all
 * route through refresh or showRows, which recompute visibility from the library and model each
 * time. Opening goes through showWorkspace, which admits one host at a time, and the host's close
 * callback comes back to closeWorkspace.
 */
#include "meeting/workspace/views/MeetingAgentView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/MeetingLibraryListModel.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingLibraryList.h"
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
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The user-defaults key of the module's on/off switch; isModuleEnabled reads a key never written
// as on.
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
        // Inset by half a pixel so the one-pixel border, centred on the path, falls wholly inside
        // the widget instead of being cut at its edges; corners have radius 18.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        QColor fill = LoftPalette::cardFill().resolve(appearance);
        // Filled before the border is stroked, so the hairline is drawn over the fill's edge.
        painter.fillPath(path, fill);
        painter.setPen(QPen(LoftPalette::hairline().resolve(appearance), 1));
        painter.drawPath(path);
    }
};

// A symbol in the secondary ink of the window's appearance, redrawn when the appearance changes.
SymbolTile* pageSymbol(const QString& name, int size, QWidget* parent)
{
    auto* symbol = new SymbolTile(name, size, 0, size, parent);
    symbol->setColors(LoftPalette::hairline(), LoftPalette::secondaryText(), 0.0);
    return symbol;
}

// A column of symbol, heading, description and an optional action between two equal stretches, so
// the block stays vertically centred in whatever height it is given; a null action is left out.
QWidget* emptyState(const QString& symbol, const QString& title, const QString& description, QWidget* action, QWidget* parent)
{
    auto* state = new QWidget(parent);
    auto* column = new QVBoxLayout(state);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = pageSymbol(symbol, 34, state);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = new KitLabel(title, AppTheme::font(17, QFont::DemiBold), LoftPalette::primaryText(), state);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new KitLabel(description, AppTheme::font(13), LoftPalette::secondaryText(), state);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(460);
    // Keeps short descriptions on one line: the label asks for its text's full width, capped at
    // the 460 maximum. A 300-pixel description gets a minimum of 300 and stays unwrapped; a
    // 900-pixel one gets 460 and wraps.
    text->setMinimumWidth(std::min(460, text->fontMetrics().horizontalAdvance(description)));
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (action)
        column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

} // namespace

// Builds the list page top to bottom: the header with title, switch and New meeting, then the off
// state, then the on state with toolbar, notice and content stack. Connections and the first
// refresh come last, once every widget refresh touches exists.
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

    // Shown by refresh in place of the on state while the module is off; it is given no action
    // button.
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
    // The page's column has no spacing, which a nested row would take over: the symbol and its
    // count stand apart as a label's symbol and text do.
    toolbar->setSpacing(6);
    auto* tray = pageSymbol(QStringLiteral("tray.full"), 13, m_onState);
    toolbar->addWidget(tray);
    m_count = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_onState);
    m_count->setObjectName(QStringLiteral("meeting.library.count"));
    // Its place stays while the library is read and it is hidden.
    QSizePolicy countPolicy = m_count->sizePolicy();
    countPolicy.setRetainSizeWhenHidden(true);
    m_count->setSizePolicy(countPolicy);
    toolbar->addWidget(m_count);
    toolbar->addStretch(1);
    // The search sits on an outlined card capped at 240 pixels, with stretch 1 so it takes the
    // toolbar's free space up to that cap.
    auto* searchCard = new OutlinedCard(14, 12, m_onState);
    searchCard->setMaximumWidth(240);
    searchCard->contentLayout()->setSpacing(8);
    auto* glass = pageSymbol(QStringLiteral("magnifyingglass"), 14, searchCard);
    searchCard->contentLayout()->addWidget(glass);
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(QStringLiteral("meeting.library.search"));
    m_search->setPlaceholderText(QStringLiteral("Search meetings"));
    m_search->setAccessibleName(QStringLiteral("Search meetings"));
    m_search->setFrame(false);
    m_search->setFont(AppTheme::font(14));
    // Drops the macOS focus ring, which would otherwise be drawn around the borderless field
    // inside the card.
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // On the card's own fill; text and placeholder in the page's colours as its appearance changes.
    m_search->setAutoFillBackground(false);
    PaletteBinding::bind(m_search, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    PaletteBinding::bind(m_search, QPalette::Text, LoftPalette::primaryText());
    PaletteBinding::bind(m_search, QPalette::PlaceholderText, LoftPalette::secondaryText());
    searchCard->contentLayout()->addWidget(m_search, 1);
    toolbar->addWidget(searchCard, 1);
    on->addLayout(toolbar);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(26, 0, 26, 12);
    // Hidden, and given its text, by refresh from the library's error message.
    m_notice = new MeetingInlineNotice(QString(), true, m_onState);
    m_notice->setObjectName(QStringLiteral("meeting.library.error"));
    noticeRow->addWidget(m_notice);
    on->addLayout(noticeRow);

    // Shows one of the list area, the empty state or the loading text at a time; refresh picks
    // which.
    m_content = new QStackedWidget(m_onState);
    m_listArea = new QWidget(m_content);
    auto* areaRow = new QHBoxLayout(m_listArea);
    areaRow->setContentsMargins(0, 0, 0, 0);
    areaRow->setSpacing(0);
    auto* areaLayout = new QVBoxLayout;
    areaLayout->setContentsMargins(26, 0, 26, 26);
    areaLayout->setSpacing(0);
    areaRow->addLayout(areaLayout, 1);
    auto* card = new MeetingListCard(m_listArea);
    // A Maximum vertical policy keeps the card only as tall as its rows, and the stretch added
    // below it takes the rest, so a short list does not sit in a tall empty card.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* cardLayout = new QVBoxLayout(card);
    // The rows sit inside the card's one-point border.
    cardLayout->setContentsMargins(1, 1, 1, 1);
    cardLayout->setSpacing(0);
    m_model = new MeetingLibraryListModel(m_services.library, this);
    m_list = new MeetingLibraryList(*m_model, card);
    cardLayout->addWidget(m_list);
    // Takes the list's place inside the card when showRows finds the model has no rows; the card
    // is only on screen when the library has meetings, so then the search has filtered all of them
    // out.
    m_noMatch = new KitLabel(QStringLiteral("No meetings match your search."), AppTheme::font(13), LoftPalette::secondaryText(), card);
    m_noMatch->setObjectName(QStringLiteral("meeting.library.noMatch"));
    m_noMatch->setContentsMargins(40, 40, 40, 40);
    cardLayout->addWidget(m_noMatch);
    areaLayout->addWidget(card);
    areaLayout->addStretch(1);
    // The list's scroll bar stands at the page's edge, clear of the card's rounded corners; it
    // follows the list's own, which stays hidden.
    auto* bar = new QScrollBar(Qt::Vertical, m_listArea);
    bar->setObjectName(QStringLiteral("meeting.library.scrollBar"));
    bar->hide();
    areaRow->addWidget(bar);
    // The list's own bar is turned off; the outer bar below stands in for it.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = m_list->verticalScrollBar();
    // On each change of the inner range the outer bar copies the range, page step and single step,
    // and shows only when there is something to scroll: a range of 0 to 0 hides it, 0 to 120 shows
    // it.
    connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner](int minimum, int maximum) {
        bar->setRange(minimum, maximum);
        bar->setPageStep(inner->pageStep());
        bar->setSingleStep(inner->singleStep());
        bar->setVisible(maximum > minimum);
    });
    // Values are kept in step both ways; setValue emits valueChanged only when the value actually
    // changes, so the pair settles instead of looping.
    connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Row actions go to the page: open the workspace, reveal the saved folder, or confirm before
    // deleting.
    connect(m_list, &MeetingLibraryList::openRequested, this, &MeetingAgentView::openMeeting);
    connect(m_list, &MeetingLibraryList::revealRequested, this, &MeetingAgentView::revealMeeting);
    connect(m_list, &MeetingLibraryList::deleteRequested, this, &MeetingAgentView::askToDelete);
    m_content->addWidget(m_listArea);
    // The empty state's own button goes to the same createMeeting as the header's New meeting.
    auto* createFirst = new LoftPillButton(QStringLiteral("Create a meeting"), QStringLiteral("plus"), true, false, m_content);
    createFirst->setObjectName(QStringLiteral("meeting.library.createFirst"));
    connect(createFirst, &QAbstractButton::clicked, this, &MeetingAgentView::createMeeting);
    m_emptyState = emptyState(QStringLiteral("waveform.and.person.filled"), QStringLiteral("Your next discovery starts here"),
                              QStringLiteral("Create a meeting, add the background documents and prepare your discussion points. Audio and "
                                             "transcription stay on this computer."),
                              createFirst, m_content);
    m_emptyState->setObjectName(QStringLiteral("meeting.library.empty"));
    m_content->addWidget(m_emptyState);
    // While the library is still being read: says so, rather than showing the empty state or a
    // count of none.
    m_loading = new QWidget(m_content);
    m_loading->setObjectName(QStringLiteral("meeting.library.loading"));
    auto* loadingColumn = new QVBoxLayout(m_loading);
    // A stretch of 1 above and 2 below puts the text a third of the way down the area instead of
    // at its centre.
    loadingColumn->addStretch(1);
    auto* loadingText = new KitLabel(QStringLiteral("Loading saved meetings…"), AppTheme::font(13), LoftPalette::secondaryText(), m_loading);
    loadingText->setObjectName(QStringLiteral("meeting.library.loadingText"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(2);
    m_content->addWidget(m_loading);
    on->addWidget(m_content, 1);
    column->addWidget(m_onState, 1);
    m_pages->addWidget(m_listPage);

    // Set before toggled is connected, so reading the stored value does not write it straight back
    // or refresh early.
    m_enabled->setChecked(isModuleEnabled());
    connect(m_enabled, &QAbstractButton::toggled, this, &MeetingAgentView::setModuleEnabled);
    // Each edit refilters the model, then showRows decides between the list and the no-match text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setSearch(text);
        showRows();
    });
    // Both library signals lead to a full refresh, which rereads the loading flag, the count, the
    // error and the meetings.
    connect(&m_services.library, &MeetingLibrary::meetingsChanged, this, &MeetingAgentView::refresh);
    connect(&m_services.library, &MeetingLibrary::errorMessageChanged, this, &MeetingAgentView::refresh);
    // Run once so the page matches the library before any signal arrives.
    refresh();

    // A workspace left with unsaved changes comes back with its meeting and its warning.
    if (MeetingSessionController* kept = m_services.host.workspaces.kept())
        showWorkspace(m_services.host.workspaces.open(kept->session()));
}

// Face preparation starts on the first show only: the timer is never cleared, so later shows
// return early even after it has stopped.
void MeetingAgentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_prepareFaces)
        return;
    // The type sizes and weights a meeting's workspace shows and this page does not. Loading a
    // face, shaping text in it and drawing its first glyphs cost a millisecond or two each, all
    // in the frame that opens a meeting unless they were paid before: they are paid here, one
    // face per free turn of the event loop, while the page is looked at.
    m_facesToPrepare = {AppTheme::font(28, QFont::Medium), AppTheme::font(18, QFont::DemiBold), AppTheme::font(15, QFont::DemiBold),
                        AppTheme::font(14),                AppTheme::font(13, QFont::DemiBold), AppTheme::font(12, QFont::DemiBold),
                        AppTheme::font(11),                AppTheme::font(11, QFont::DemiBold), AppTheme::font(10)};
    m_prepareFaces = new QTimer(this);
    // With interval 0 the timeout comes each time the event loop has no pending events, and each
    // timeout prepares a single face.
    m_prepareFaces->setInterval(0);
    connect(m_prepareFaces, &QTimer::timeout, this, &MeetingAgentView::prepareNextFace);
    m_prepareFaces->start();
}

// Takes one face off the front and draws a sample line in it into a throwaway 16×16 image; only
// the font work matters, not the pixels. The call after the last face stops the timer, so the 9
// faces take 10 timeouts.
void MeetingAgentView::prepareNextFace()
{
    if (m_facesToPrepare.isEmpty()) {
        m_prepareFaces->stop();
        return;
    }
    const QFont face = m_facesToPrepare.takeFirst();
    // Drawn at the window's pixel ratio, so the glyphs cached are the ones the workspace draws.
    QImage canvas(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&canvas);
    painter.setFont(face);
    painter.drawText(QPointF(0, 12), QStringLiteral("Discussion points 01. 2/3 covered · What should we decide about the budget? "
                                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 ,;:!?…“”()-"));
}

MeetingAgentView::~MeetingAgentView()
{
    // The page leaves the window: its state goes, the workspace closes (and saves).
    if (m_host) {
        // Deleted here, while m_services still exists; left to the QWidget base, the host would go
        // only after the members are destroyed. The main window is told only when a workspace was
        // open.
        delete m_host.data();
        m_services.setWorkspaceOpen(false);
    }
}

bool MeetingAgentView::isModuleEnabled() const
{
    return m_services.host.defaults.optionalBool(enabledKey).value_or(true);
}

// Stores first, then moves the switch only if it differs. A call from the switch itself does not
// set it again; a call from code moves the switch, whose toggled comes back here once with the
// same value, storing and refreshing again but going no deeper.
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
    // Goes through the field, so textChanged refilters the list just as typing does.
    m_search->setText(text);
}

// Recomputes the list page from the module switch and the library: New meeting's enabled state,
// off or on state, count, error notice and which content shows.
void MeetingAgentView::refresh()
{
    const bool enabled = isModuleEnabled();
    m_create->setEnabled(enabled);
    m_offState->setVisible(!enabled);
    m_onState->setVisible(enabled);
    const qsizetype count = m_services.library.meetings().size();
    // The singular only for exactly one: 0 saved meetings, 1 saved meeting, 2 saved meetings.
    m_count->setText(QString::number(count) + (count == 1 ? QStringLiteral(" saved meeting") : QStringLiteral(" saved meetings")));
    // Hidden while the library is still being read, when its count would not reflect what is
    // saved.
    m_count->setVisible(!m_services.library.isLoading());
    const std::optional<QString>& error = m_services.library.errorMessage();
    m_notice->setVisible(error.has_value());
    // Text is set only when there is an error; with none, the notice is hidden and keeps its old
    // text.
    if (error)
        m_notice->setText(*error);
    // Loading comes first: the empty state or the list area appears only once reading has
    // finished.
    if (m_services.library.isLoading())
        m_content->setCurrentWidget(m_loading);
    else
        m_content->setCurrentWidget(m_services.library.meetings().isEmpty() ? m_emptyState : m_listArea);
    // Run last so the no-match text follows the model's current rows.
    showRows();
}

// With no rows the no-match label takes the list's place; with any, the list shows and the label
// hides.
void MeetingAgentView::showRows()
{
    const bool none = m_model->rowCount() == 0;
    m_noMatch->setVisible(none);
    m_list->setVisible(!none);
}

QList<MeetingSession> MeetingAgentView::shownMeetings() const
{
    return m_model->shownMeetings();
}

// Saves a new draft, then opens the library's own copy found by id rather than the local one. If
// saving throws, the error is stored as the library's message for the notice, and the meeting
// opens only if the library nevertheless lists that id.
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
    // One workspace at a time: the controller is asked for only when it will be shown.
    if (m_host)
        return;
    // The controller comes from the shared workspaces, the same source the constructor asks for a
    // kept workspace.
    showWorkspace(m_services.host.workspaces.open(session));
}

void MeetingAgentView::showWorkspace(MeetingSessionController& controller)
{
    // Guarded here as well because the constructor calls this directly with a kept controller.
    if (m_host)
        return;
    m_services.setWorkspaceOpen(true);
    // The host calls closeWorkspace to close; parented to m_pages, it goes with the page if it is
    // never closed.
    m_host = new MeetingWorkspaceHost(controller, m_services.host, [this] { closeWorkspace(); }, m_pages);
    m_pages->addWidget(m_host);
    // Shown on the next turn of the event loop: building a meeting's workspace, and laying it out
    // and painting it, are each nearly a frame's worth of work, so they are not done in one.
    QTimer::singleShot(0, m_host, [this, host = m_host] {
        if (m_host == host)
            m_pages->setCurrentWidget(host);
    });
}

void MeetingAgentView::closeWorkspace()
{
    // Called from inside the workspace's Close: the host goes once that has returned.
    std::optional<QUuid> closed;
    if (m_host) {
        // The id is read before the host goes, to find its row once the list is back.
        closed = m_host->controller().session().id;
        // Taken out of the stack and hidden now so the list page shows at once; deleteLater defers
        // the deletion until the Close that called this has unwound.
        m_pages->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
        m_host = nullptr;
    }
    // Runs even with no host, so the list page and the main window's state are restored either
    // way.
    m_pages->setCurrentWidget(m_listPage);
    m_services.setWorkspaceOpen(false);
    // The keyboard comes back to the meeting just left, not to whatever follows the workspace
    // in the window's focus chain.
    if (closed) {
        const int row = m_model->rowOf(*closed);
        // Focus goes to the meeting's row only if it is still in the model and the list is visible
        // within this page, not while a search or the module switch hides it; otherwise to New
        // meeting.
        if (row >= 0 && m_list->isVisibleTo(this)) {
            m_list->setCurrentIndex(m_model->index(row));
            m_list->setFocus(Qt::OtherFocusReason);
        } else {
            m_create->setFocus(Qt::OtherFocusReason);
        }
    }
}

void MeetingAgentView::revealMeeting(const MeetingSession& session)
{
    // Does nothing when the folder is not a directory on disk or no reveal function was given.
    const QString folder = m_services.library.meetingFolder(session.id);
    if (QFileInfo(folder).isDir() && m_services.revealFolder)
        m_services.revealFolder(folder);
}

void MeetingAgentView::askToDelete(const MeetingSession& session)
{
    // One alert is built on first use and reused; each call only replaces the pending meeting,
    // which the handlers read when a button is clicked.
    m_meetingToDelete = session;
    if (!m_deleteAlert) {
        m_deleteAlert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this meeting?"),
                                        QStringLiteral("The saved audio, documents and transcript for this meeting will be deleted."),
                                        QMessageBox::Cancel, this);
        m_deleteAlert->setObjectName(QStringLiteral("meeting.library.deleteAlert"));
        auto* erase = m_deleteAlert->addButton(QStringLiteral("Delete meeting and files"), QMessageBox::DestructiveRole);
        erase->setObjectName(QStringLiteral("meeting.library.deleteConfirm"));
        // Window modal and shown with open(), which returns at once; the outcome arrives through
        // the signals connected below.
        m_deleteAlert->setWindowModality(Qt::WindowModal);
        connect(m_deleteAlert, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* button) {
            // Deletes only for the destructive button and only while a meeting is pending; Cancel
            // falls through to the reset.
            if (button == erase && m_meetingToDelete) {
                try {
                    m_services.library.deleteMeeting(m_meetingToDelete->id);
                } catch (const MeetingFileError& error) {
                    m_services.library.setErrorMessage(error.localizedDescription());
                }
            }
            m_meetingToDelete.reset();
        });
        // Clears the pending meeting however the alert is closed, so a later alert never deletes a
        // meeting chosen earlier.
        connect(m_deleteAlert, &QMessageBox::finished, this, [this] { m_meetingToDelete.reset(); });
    }
    m_deleteAlert->open();
}

#include "moc_MeetingAgentView.cpp"
