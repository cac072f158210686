/*
 * Builds the Meeting tab's three columns (the discussion flow, the guidance view and the private
 * chat), with two resize handles between them. Each `changed` signal from the session controller
 * runs sync(), which updates the count and progress bar and reconciles the point cards by id.
 * Dragging a handle clamps the new width, stores it in the user defaults and lays the columns out
 * again through the injected width resolver. Opening is staged by a zero-interval timer that
 * paintEvent starts and complete() restarts: first the chat is built, then the guidance text is
 * shown, then `completed` is emitted.
 */
#include "meeting/workspace/views/MeetingConversationTab.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingCardPainter.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/workspace/views/MeetingChatView.h"
#include "meeting/workspace/views/MeetingResizeHandle.h"
#include "meeting/workspace/views/MeetingTopicEditor.h"
#include "platform/UserDefaults.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"
#include "ui/kit/SymbolToolButton.h"

#include <QCoreApplication>
#include <QHash>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The flow column's title: the heading and the count side by side, 8 apart, when both fit at their
// natural width, else the count under the heading, 6 apart. Neither wraps nor gives up width.
class FlowTitle : public QWidget {
public:
    // The count label is moved out of the header's layout and placed by hand in place(), so it can
    // sit beside the heading or under it; only the heading has a layout of its own.
    FlowTitle(const QString& title, const QString& symbol, KitLabel* count, QWidget* parent)
        : QWidget(parent)
        , m_heading(new QWidget(this))
        , m_count(count)
    {
        setObjectName(QStringLiteral("meeting.flow.title"));
        auto* row = new QHBoxLayout(m_heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new MeetingSymbolGlyph(symbol, 13, m_heading));
        row->addWidget(new KitLabel(title, AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), m_heading));
        count->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool isSideBySide() const { return fits(width()); }

    // The side-by-side size: with a heading 120 wide and a count 90 wide, the width is 120 + 8 +
    // 90 = 218.
    QSize sizeHint() const override
    {
        const QSize heading = m_heading->sizeHint(), count = m_count->sizeHint();
        return QSize(heading.width() + spacingBeside + count.width(), std::max(heading.height(), count.height()));
    }
    // The stacked size: the wider of the two parts, and both heights plus 6.
    QSize minimumSizeHint() const override
    {
        const QSize heading = m_heading->sizeHint(), count = m_count->sizeHint();
        return QSize(std::max(heading.width(), count.width()), heading.height() + spacingUnder + count.height());
    }
    bool hasHeightForWidth() const override { return true; }
    // Reporting height-for-width lets the header's layout give the title the taller stacked height
    // once the width falls below the side-by-side width (218 in the example above).
    int heightForWidth(int width) const override { return fits(width) ? sizeHint().height() : minimumSizeHint().height(); }

protected:
    // The count has no layout to resize it, so a change in its text only reaches this widget as a
    // LayoutRequest.
    bool event(QEvent* event) override
    {
        // The count's text changed its size.
        if (event->type() == QEvent::LayoutRequest) {
            // updateGeometry passes the new hints up to the header's layout, and place() moves the
            // parts within the current width.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static constexpr int spacingBeside = 8;
    static constexpr int spacingUnder = 6;

    // Side by side is chosen only when the full side-by-side hint fits, so the count never gets
    // less than its natural width.
    bool fits(int width) const { return sizeHint().width() <= width; }

    void place()
    {
        const QSize heading = m_heading->sizeHint(), count = m_count->sizeHint();
        if (isSideBySide()) {
            // Both parts are centred in the taller one's height: a heading 18 high and a count 16
            // high put the count at y = 1.
            const int rowHeight = std::max(heading.height(), count.height());
            m_heading->setGeometry(0, (rowHeight - heading.height()) / 2, heading.width(), heading.height());
            m_count->setGeometry(heading.width() + spacingBeside, (rowHeight - count.height()) / 2, count.width(), count.height());
        } else {
            m_heading->setGeometry(0, 0, heading.width(), heading.height());
            m_count->setGeometry(0, heading.height() + spacingUnder, count.width(), count.height());
        }
    }

    QWidget* m_heading;
    KitLabel* m_count;
};

} // namespace

// ---- MeetingTopicCard

MeetingTopicCard::MeetingTopicCard(const MeetingTopic& topic, int index, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_topic(topic)
    , m_index(index)
    , m_selected(isSelected)
{
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 8, 12);
    row->setSpacing(9);
    // The coverage icon reflects only whether the point is covered; every other status shows the
    // empty circle.
    const bool covered = topic.status == MeetingTopicStatus::covered;
    m_coverage = new SymbolToolButton(covered ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QString(), this);
    m_coverage->setAutoRaise(true);
    m_coverage->setIconSize(QSize(20, 20));
    m_coverage->setSymbol(m_coverage->symbol()); // tinted again at the size shown
    m_coverage->setFixedSize(32, 32);
    // The coverage button is a child that takes its own presses, so it forwards them as a separate
    // signal rather than selecting the card.
    connect(m_coverage, &QToolButton::clicked, this, &MeetingTopicCard::toggleCoveredRequested);
    row->addWidget(m_coverage, 0, Qt::AlignVCenter);

    m_title = new KitLabel(QString(), AppTheme::font(11, isSelected ? QFont::DemiBold : QFont::Normal), LoftPalette::primaryText(), this);
    m_title->setWordWrap(true);
    // Presses on the text fall through to the card, so clicking the title selects the point.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_title, 1);

    m_edit = new SymbolToolButton(QStringLiteral("square.and.pencil"), QString(), this);
    m_edit->setToolTip(QStringLiteral("Edit discussion point"));
    m_edit->setIconSize(QSize(14, 14));
    m_edit->setSymbol(m_edit->symbol());
    m_edit->setFixedSize(30, 30);
    connect(m_edit, &QToolButton::clicked, this, &MeetingTopicCard::editRequested);
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
    // The symbol was already chosen above, so only the names, text and font are applied here.
    applyPoint(false);
}

void MeetingTopicCard::setPoint(const MeetingTopic& topic, int index, bool isSelected)
{
    // Status is compared only as covered or not, because that is all the card shows; the index
    // counts as text because it forms the number prefix.
    const bool statusChanged = (topic.status == MeetingTopicStatus::covered) != (m_topic.status == MeetingTopicStatus::covered);
    const bool selectionChanged = isSelected != m_selected;
    const bool textChanged = topic.title != m_topic.title || index != m_index;
    m_topic = topic;
    m_index = index;
    m_selected = isSelected;
    // When nothing shown has changed, the card is neither relabelled nor repainted.
    if (statusChanged || selectionChanged || textChanged)
        applyPoint(statusChanged);
}

void MeetingTopicCard::applyPoint(bool symbolChanged)
{
    const QString title = m_topic.title;
    // Object names carry the index, so a card that moves in the list is renamed to its new
    // position.
    setObjectName(QStringLiteral("meeting.topic.select.%1").arg(m_index));
    setAccessibleName(titleText());
    setAccessibleDescription(m_selected ? QStringLiteral("Selected") : QString());
    const bool covered = m_topic.status == MeetingTopicStatus::covered;
    if (symbolChanged)
        m_coverage->setSymbol(covered ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_coverage->setObjectName(QStringLiteral("meeting.topic.coverage.%1").arg(m_index));
    // Accessible names use the bare title, without the number prefix that titleText() adds.
    m_coverage->setAccessibleName(covered ? QStringLiteral("Reopen ") + title : QStringLiteral("Mark ") + title + QStringLiteral(" covered"));
    m_coverage->setToolTip(covered ? QStringLiteral("Reopen discussion point") : QStringLiteral("Mark discussion point covered"));
    m_coverage->setAccessibleDescription(covered ? QStringLiteral("Covered") : QStringLiteral("Not covered"));
    m_title->setText(titleText());
    m_title->setFont(AppTheme::font(11, m_selected ? QFont::DemiBold : QFont::Normal));
    m_edit->setObjectName(QStringLiteral("meeting.topic.edit.%1").arg(m_index));
    m_edit->setAccessibleName(QStringLiteral("Edit ") + title);
    update();
}

QString MeetingTopicCard::titleText() const
{
    return QString::number(m_index + 1) + QStringLiteral(". ") + m_topic.title;
}

void MeetingTopicCard::paintEvent(QPaintEvent*)
{
    const Appearance appearance = KitPainter::appearance(this);
    MeetingCardLook look;
    look.radius = 10;
    look.fill = LoftPalette::cardFill().resolve(appearance);
    // The selected overlay takes precedence over the hover overlay; a hovered card that is also
    // selected looks like any selected card.
    if (m_selected)
        look.overlay = LoftPalette::hairline().resolve(appearance);
    else if (m_hovering)
        look.overlay = LoftPalette::faintHairline().resolve(appearance);
    look.edge = LoftPalette::hairline().resolve(appearance);
    if (m_selected)
        look.innerEdge = LoftPalette::tertiaryText().resolve(appearance);
    QPainter painter(this);
    meetingcard::paint(painter, *this, look);
}

void MeetingTopicCard::enterEvent(QEnterEvent*)
{
    // Hover is tracked here rather than read from the widget state, so that paintEvent and
    // isHovering() agree.
    m_hovering = true;
    update();
}

void MeetingTopicCard::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

// ---- MeetingConversationTab

MeetingConversationTab::MeetingConversationTab(MeetingSessionController& controller, UserDefaults& defaults, ResolveWidths resolveWidths,
                                               std::function<void(const MeetingReference&)> openReference, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_defaults(defaults)
    , m_resolve(std::move(resolveWidths))
{
    setObjectName(QStringLiteral("meeting.conversation"));
    // Column order is flow, flow handle, guidance (the only column with stretch), chat handle,
    // chat room; applyWidths gives the flow and chat fixed widths, so the guidance column takes
    // whatever width is left.
    auto* columns = new QHBoxLayout(this);
    m_columns = columns;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // The flow column: header, then the scrolling point list.
    m_flow = new QWidget(this);
    auto* flowLayout = new QVBoxLayout(m_flow);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    flowLayout->setSpacing(0);
    auto* header = new QWidget(m_flow);
    header->setObjectName(QStringLiteral("meeting.flow.header"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(17, 17, 17, 14);
    headerLayout->setSpacing(17);
    m_count = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), header);
    m_count->setObjectName(QStringLiteral("meeting.flow.count"));
    headerLayout->addWidget(new FlowTitle(QStringLiteral("Discussion points"), QStringLiteral("list.bullet.indent"), m_count, header));
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(12);
    m_progress = new QProgressBar(header);
    m_progress->setObjectName(QStringLiteral("meeting.flow.progress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    PaletteBinding::bind(m_progress, QPalette::Highlight, LoftPalette::primaryText());
    m_progress->setAccessibleName(QStringLiteral("Discussion points covered"));
    progressRow->addWidget(m_progress, 1);
    m_add = new SymbolToolButton(QStringLiteral("plus.circle"), QStringLiteral("Add discussion point"), header);
    m_add->setObjectName(QStringLiteral("meeting.topic.add"));
    m_add->setAutoRaise(true);
    // An empty optional makes the editor create a new point.
    connect(m_add, &QToolButton::clicked, this, [this] { openTopicEditor(std::nullopt); });
    progressRow->addWidget(m_add);
    headerLayout->addLayout(progressRow);
    flowLayout->addWidget(header);

    auto* scroll = new QScrollArea(m_flow);
    scroll->setObjectName(QStringLiteral("meeting.flow.list"));
    scroll->setAccessibleName(QStringLiteral("Discussion points"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    m_cardLayout = new QVBoxLayout(list);
    m_cardLayout->setContentsMargins(12, 12, 12, 12);
    m_cardLayout->setSpacing(11);
    m_emptyText = new KitLabel(QStringLiteral("Prepare a run sheet from your objective and files, or add your own questions."),
                               AppTheme::font(11), LoftPalette::secondaryText(), list);
    m_emptyText->setWordWrap(true);
    m_cardLayout->addWidget(m_emptyText);
    // The stretch stays last, which keeps the cards at the top; setPrepareControl inserts just
    // before it.
    m_cardLayout->addStretch(1);
    scroll->setWidget(list);
    flowLayout->addWidget(scroll, 1);
    columns->addWidget(m_flow);

    m_flowHandle = new MeetingResizeHandle(QStringLiteral("Resize conversation flow"), 1, [this](double d) { dragFlow(d); }, this);
    m_flowHandle->setObjectName(QStringLiteral("meeting.resize.flow"));
    columns->addWidget(m_flowHandle);

    // Started with its guidance text deferred, so the first frame skips that work; complete()
    // shows it later.
    m_guidance = new MeetingGuidanceView(controller, defaults, std::move(openReference), this, MeetingGuidanceView::GuidanceText::later);
    columns->addWidget(m_guidance, 1);

    m_chatHandle = new MeetingResizeHandle(QStringLiteral("Resize AI assistant"), -1, [this](double d) { dragChat(d); }, this);
    m_chatHandle->setObjectName(QStringLiteral("meeting.resize.chat"));
    columns->addWidget(m_chatHandle);

    // An empty placeholder holds the chat column's width until chatView() swaps the chat in.
    m_chatRoom = new QWidget(this);
    columns->addWidget(m_chatRoom);

    m_editor = new MeetingTopicEditor(controller, this);

    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingConversationTab::sync);
    // sync() runs before applyWidths, so the cards exist before the columns first get their
    // widths.
    sync();
    applyWidths();

    // The AI guidance text follows on the turn after the tab's first paint: a started zero timer
    // runs on the event loop's next pass, after the paint that started it has reached the screen.
    m_rest = new QTimer(this);
    // The timer is not started here; paintEvent starts it after the first paint.
    m_rest->setSingleShot(true);
    m_rest->setInterval(0);
    connect(m_rest, &QTimer::timeout, this, &MeetingConversationTab::complete);
}

void MeetingConversationTab::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // isActive stops repeated paints from restarting a pending timer and pushing the next stage
    // further back.
    if (!m_complete && !m_rest->isActive())
        m_rest->start();
}

MeetingChatView* MeetingConversationTab::chatView()
{
    if (!m_chat) {
        m_chat = new MeetingChatView(m_controller, this);
        // replaceWidget returns the layout item that held the placeholder; only that item is
        // deleted here, and the widget itself goes later.
        delete m_columns->replaceWidget(m_chatRoom, m_chat);
        m_chatRoom->hide();
        m_chatRoom->deleteLater();
        // From here on m_chatRoom is the chat, so applyWidths gives the chat the stored chat
        // width.
        m_chatRoom = m_chat;
        applyWidths();
        // A child made after its parent is shown waits to be shown itself.
        if (isVisible())
            m_chat->show();
    }
    return m_chat;
}

// Each timeout does one stage and restarts the timer for the next: the first builds the chat, the
// second shows the guidance text, the third sets m_complete and emits `completed`. Calls after
// that return at once.
void MeetingConversationTab::complete()
{
    if (m_complete)
        return;
    if (!m_chat) {
        // A chat already built through chatView() skips this stage.
        chatView();
        // Posted layout requests are flushed now, so the chat's layout happens in this turn rather
        // than in the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_rest->start();
        return;
    }
    if (!m_textShown) {
        m_textShown = true;
        m_guidance->showGuidanceText();
        // The layout the text asks for is done in this turn, as the first one does it; the tab
        // completes on the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_rest->start();
        return;
    }
    m_complete = true;
    emit completed();
}

double MeetingConversationTab::draggedFlowWidth(double totalWidth, double flow, double chat, double delta)
{
    // The upper bound is what remains after the chat and the guidance reserve, capped at 480 and
    // never below 200. For a total of 1200 and a chat of 320, that is 470, so 280 + 250 clamps to
    // 470. For a total of 800, the remainder of 70 lifts to 200.
    const double upper = std::max(std::min(totalWidth - chat - guidanceReserve, 480.0), 200.0);
    return std::min(std::max(flow + delta, 200.0), upper);
}

double MeetingConversationTab::draggedChatWidth(double totalWidth, double flow, double chat, double delta)
{
    const double upper = std::max(std::min(totalWidth - flow - guidanceReserve, 600.0), 240.0);
    // The delta is subtracted, so a negative delta widens the chat. For a total of 1200 and a flow
    // of 280, the upper bound is 510; a chat of 320 with a delta of −100 becomes 420. The result
    // always lies between 240 and that bound.
    return std::min(std::max(chat - delta, 240.0), upper);
}

double MeetingConversationTab::requestedFlowWidth() const
{
    // Without a stored value the default is used, and nothing is written until a handle is
    // dragged.
    return m_defaults.optionalDouble(QString::fromLatin1(flowWidthKey)).value_or(defaultFlowWidth);
}

double MeetingConversationTab::requestedChatWidth() const
{
    return m_defaults.optionalDouble(QString::fromLatin1(chatWidthKey)).value_or(defaultChatWidth);
}

std::pair<double, double> MeetingConversationTab::resolvedWidths() const
{
    // The injected resolver turns the stored requests and the current width into the widths
    // actually laid out.
    return m_resolve(width(), requestedFlowWidth(), requestedChatWidth());
}

void MeetingConversationTab::dragFlow(double delta)
{
    // The drag starts from the laid-out widths, not the stored ones, so a stored width the
    // resolver has narrowed does not make the handle jump.
    const auto [flow, chat] = resolvedWidths();
    m_defaults.setDouble(QString::fromLatin1(flowWidthKey), draggedFlowWidth(width(), flow, chat, delta));
    applyWidths();
}

void MeetingConversationTab::dragChat(double delta)
{
    const auto [flow, chat] = resolvedWidths();
    m_defaults.setDouble(QString::fromLatin1(chatWidthKey), draggedChatWidth(width(), flow, chat, delta));
    applyWidths();
}

void MeetingConversationTab::applyWidths()
{
    const auto [flow, chat] = resolvedWidths();
    // Widths are truncated to whole pixels, and a negative width from the resolver becomes 0.
    m_flow->setFixedWidth(std::max(0, int(flow)));
    m_chatRoom->setFixedWidth(std::max(0, int(chat)));
}

void MeetingConversationTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Widths are resolved again on every resize, because the resolver depends on the tab width.
    applyWidths();
}

void MeetingConversationTab::setPrepareControl(QWidget* control)
{
    // Any previous control is deleted later, and passing null just clears it.
    if (m_prepareControl)
        m_prepareControl->deleteLater();
    m_prepareControl = control;
    if (control)
        m_cardLayout->insertWidget(m_cardLayout->count() - 1, control);
}

void MeetingConversationTab::openTopicEditor(const std::optional<MeetingTopic>& topic)
{
    m_editor->openFor(topic);
}

void MeetingConversationTab::sync()
{
    const MeetingSession& session = m_controller.session();
    const int total = int(session.topics.size());
    const int covered = session.coveredTopics();
    m_count->setText(QStringLiteral("%1 of %2 covered").arg(covered).arg(total));
    // A maximum of at least 1 keeps an empty list at 0 of 1, because a range of 0 to 0 turns
    // QProgressBar into a busy indicator.
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(covered);
    m_emptyText->setVisible(session.topics.isEmpty());
    syncCards();
}

// One card per point, kept by the point's id: a change shows itself in the cards it touches,
// and only added or removed points make or drop cards.
void MeetingConversationTab::syncCards()
{
    const MeetingSession& session = m_controller.session();
    const QList<MeetingTopic>& topics = session.topics;
    // When the ids match in the same order, every card is updated in place and none is moved.
    bool sameOrder = m_cards.size() == topics.size();
    for (qsizetype i = 0; sameOrder && i < topics.size(); ++i)
        sameOrder = m_cards[i]->topic().id == topics[i].id;
    if (sameOrder) {
        for (qsizetype i = 0; i < topics.size(); ++i)
            m_cards[i]->setPoint(topics[i], int(i), session.currentTopicID == topics[i].id);
        return;
    }
    // Otherwise every card leaves the layout and is indexed by id, so cards whose points survive
    // are reused.
    QHash<QUuid, MeetingTopicCard*> byID;
    for (MeetingTopicCard* card : std::as_const(m_cards)) {
        m_cardLayout->removeWidget(card);
        byID.insert(card->topic().id, card);
    }
    QList<MeetingTopicCard*> cards;
    for (qsizetype i = 0; i < topics.size(); ++i) {
        const MeetingTopic& topic = topics[i];
        const bool selected = session.currentTopicID == topic.id;
        // take() removes each reused card from the map, so what remains afterwards belongs to
        // removed points.
        MeetingTopicCard* card = byID.take(topic.id);
        if (card)
            card->setPoint(topic, int(i), selected);
        else
            card = makeCard(topic, int(i), selected);
        // Insertion at i rebuilds the order at the top, ahead of the empty text, the prepare
        // control and the stretch.
        m_cardLayout->insertWidget(int(i), card);
        cards.append(card);
    }
    // A card may be the sender of the change being handled: it goes once that has returned.
    for (MeetingTopicCard* card : std::as_const(byID)) {
        // Hidden at once so it disappears now, even though the deletion waits.
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
}

MeetingTopicCard* MeetingConversationTab::makeCard(const MeetingTopic& topic, int index, bool isSelected)
{
    // Cards are parented to the list widget inside the scroll area, the same parent the layout
    // manages.
    auto* card = new MeetingTopicCard(topic, index, isSelected, m_cardLayout->parentWidget());
    const QUuid id = topic.id;
    // The lambdas capture the point id, not the card or its index, because a card is reused as its
    // point moves.
    connect(card, &QAbstractButton::clicked, this, [this, id] { m_controller.selectTopic(id, true); });
    connect(card, &MeetingTopicCard::toggleCoveredRequested, this, [this, id] {
        // The point is looked up when the click arrives, so the toggle inverts its current
        // coverage; an id that is no longer in the session does nothing.
        for (const MeetingTopic& t : m_controller.session().topics)
            if (t.id == id)
                return m_controller.setTopic(id, t.status != MeetingTopicStatus::covered);
    });
    connect(card, &MeetingTopicCard::editRequested, this, [this, id] {
        // The editor receives the point as the session holds it at the moment of the click, not
        // the copy the card was last given.
        for (const MeetingTopic& t : m_controller.session().topics)
            if (t.id == id)
                return openTopicEditor(t);
    });
    return card;
}

#include "moc_MeetingConversationTab.cpp"
