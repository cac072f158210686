/*
 * Builds the private assistant chat of a meeting's workspace and keeps it in step with its
 * MeetingSessionController. The composer turns Return into a send request unless an input method
 * is composing, and sendDraft hands the trimmed text to the controller in a coroutine that checks
 * the view still exists before touching it. The controller's changed signal drives sync, which
 * appends rows for new messages and recomputes which controls show. Scrolling follows the end of
 * the list until the user moves the scroll bar, and each new message or send turns following back
 * on.
 */
#include "meeting/workspace/views/MeetingChatView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingCardPainter.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/SymbolToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// A message on a rounded card with a hairline edge.
class ChatRow : public QWidget {
public:
    explicit ChatRow(const MeetingChatMessage& message, QWidget* parent)
        : QWidget(parent)
    {
        // The sender picks both the name and its ink, the creation time shows as a short local
        // time, and the text can be selected for copying.
        setObjectName(QStringLiteral("meeting.chat.message"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(7);
        auto* top = new QHBoxLayout;
        const bool mine = message.isFromFacilitator();
        top->addWidget(new KitLabel(mine ? QStringLiteral("You") : QStringLiteral("AI assistant"), AppTheme::font(13, QFont::DemiBold),
                                    mine ? LoftPalette::secondaryText() : LoftPalette::primaryText(), this));
        top->addStretch(1);
        top->addWidget(new KitLabel(QLocale().toString(message.createdAt.toLocalTime().time(), QLocale::ShortFormat), AppTheme::font(13),
                                    LoftPalette::secondaryText(), this));
        layout->addLayout(top);
        auto* text = new KitLabel(message.text, AppTheme::font(13), LoftPalette::primaryText(), this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are resolved at each paint, so a change of appearance shows at the next repaint.
        const Appearance appearance = KitPainter::appearance(this);
        QPainter painter(this);
        meetingcard::paint(painter, *this, {14, LoftPalette::cardFill().resolve(appearance), QColor(), LoftPalette::hairline().resolve(appearance), QColor()});
    }
};

// An example prompt of the empty chat: its text on an outlined card.
class SuggestionButton : public QAbstractButton {
public:
    SuggestionButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        // The label's text is also the button's accessible name; the label ignores the mouse so
        // every click lands on the button.
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        // Expanding width fills the column; a minimum height lets the wrapped label set how tall
        // the card is.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* label = new KitLabel(text, AppTheme::font(13), LoftPalette::primaryText(), this);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = KitPainter::appearance(this);
        QPainter painter(this);
        meetingcard::paintOutlined(painter, *this, LoftPalette::windowBase().resolve(appearance), LoftPalette::hairline().resolve(appearance));
    }
};

} // namespace

// ---- MeetingChatComposer

void MeetingChatComposer::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter send with no modifier or Control alone; the keypad flag is masked out
    // first, so the keypad's Enter counts as plain Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) {
            // While an input method is composing, Return goes to the editor and its input method
            // instead of sending a half-composed message.
            if (m_composing)
                return QPlainTextEdit::keyPressEvent(event);
            emit sendRequested();
            event->accept();
            return;
        }
        // Shift, Alt or any other combination: a line break.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MeetingChatComposer::inputMethodEvent(QInputMethodEvent* event)
{
    // Composing lasts while there is preedit text; an event with an empty preedit, as on commit,
    // ends it.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

// ---- MeetingChatView

QStringList MeetingChatView::suggestions()
{
    return {QStringLiteral("What do my documents say about this point?"),
            QStringLiteral("Improve the current slide using my background files."),
            QStringLiteral("Organise all my slides into a clearer order.")};
}

// Builds the header, the scrolling message list and the composer, then connects to the controller
// and runs sync so any chat already held shows at once.
MeetingChatView::MeetingChatView(MeetingSessionController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("meeting.chat"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(17, 17, 17, 17);
    header->setSpacing(8);
    auto* headingIcon = new MeetingSymbolGlyph(QStringLiteral("bubble.left.and.bubble.right"), 13, this);
    header->addWidget(headingIcon);
    header->addWidget(new KitLabel(QStringLiteral("AI assistant"), AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), this));
    header->addStretch(1);
    // "Private" with its lock, never squeezed.
    auto* privateRow = new QWidget(this);
    privateRow->setObjectName(QStringLiteral("meeting.chat.private"));
    privateRow->setToolTip(QStringLiteral("Private chat — never shown on the shared screen"));
    auto* privateLayout = new QHBoxLayout(privateRow);
    privateLayout->setContentsMargins(0, 0, 0, 0);
    privateLayout->setSpacing(4);
    privateLayout->addWidget(new MeetingSymbolGlyph(QStringLiteral("lock"), 13, LoftPalette::secondaryText(), privateRow));
    auto* privateLabel = new KitLabel(QStringLiteral("Private"), AppTheme::font(13), LoftPalette::secondaryText(), privateRow);
    privateLabel->setToolTip(privateRow->toolTip());
    privateLabel->setAccessibleName(QStringLiteral("Private chat, never shown on the shared screen"));
    privateLayout->addWidget(privateLabel);
    privateRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(privateRow);
    layout->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("meeting.chat.messages"));
    m_scroll->setAccessibleName(QStringLiteral("AI assistant messages"));
    // Resizable content follows the viewport's width so labels wrap to it, and the horizontal bar
    // stays off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_scroll);
    // Given to the list while it is empty: the list measures what it is given.
    m_scroll->setWidget(content);
    m_messages = new QVBoxLayout(content);
    m_messages->setContentsMargins(16, 16, 16, 16);
    m_messages->setSpacing(16);

    // First in the column; rebuildMessages hides it once any message exists.
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("meeting.chat.empty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 4, 0, 0);
    emptyLayout->setSpacing(14);
    auto* intro = new KitLabel(QStringLiteral("Ask about your files or the current discussion, or ask me to update and organise one, "
                                              "several or all of your slides."),
                               AppTheme::font(13), LoftPalette::secondaryText(), m_empty);
    intro->setWordWrap(true);
    emptyLayout->addWidget(intro);
    // Each suggestion button's object name carries its index, 0 for the first; a click only fills
    // the draft, it does not send.
    int suggestionIndex = 0;
    for (const QString& suggestion : suggestions()) {
        auto* button = new SuggestionButton(suggestion, m_empty);
        button->setObjectName(QStringLiteral("meeting.chat.suggestion.%1").arg(suggestionIndex++));
        connect(button, &QAbstractButton::clicked, this, [this, suggestion] { setDraft(suggestion); });
        emptyLayout->addWidget(button);
    }
    m_messages->addWidget(m_empty);
    // Rows are inserted before this line, so it always stays after the last message;
    // updateControls shows it only while a send is in flight.
    m_thinking = new KitLabel(QStringLiteral("Checking your files and discussion slides…"), AppTheme::font(13), LoftPalette::secondaryText(),
                              content);
    m_thinking->setObjectName(QStringLiteral("meeting.chat.thinking"));
    m_thinking->setWordWrap(true);
    m_messages->addWidget(m_thinking);
    // A trailing stretch keeps a short chat at the top of the area.
    m_messages->addStretch(1);
    layout->addWidget(m_scroll, 1);
    // The list keeps to its end while it grows: a reply's row is laid out, and wraps, some turns
    // after it is added, so one scroll at the time it arrives stops short of its last lines. Any
    // scrolling of the user's own lets the list stay where it is put until the next message.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followsEnd)
            bar->setValue(maximum);
    });
    // actionTriggered comes from the user's own actions on the bar, not from setValue, so the
    // scrolls made here keep following.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_followsEnd = false; });

    auto* composer = new QVBoxLayout;
    composer->setContentsMargins(14, 14, 14, 14);
    composer->setSpacing(9);
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("meeting.chat.ai-off"));
    auto* noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(6);
    noticeLayout->addWidget(new MeetingSymbolGlyph(QStringLiteral("cloud"), 13, LoftPalette::secondaryText(), m_notice), 0, Qt::AlignTop);
    auto* noticeText = new KitLabel(QStringLiteral("Enable AI chat in Setup to ask a question"), AppTheme::font(13), LoftPalette::secondaryText(),
                                    m_notice);
    noticeText->setWordWrap(true);
    noticeLayout->addWidget(noticeText, 1);
    composer->addWidget(m_notice);
    auto* inputCard = new OutlinedCard(14, 4, this);
    m_input = new MeetingChatComposer(inputCard);
    m_input->setObjectName(QStringLiteral("meeting.chat.input"));
    m_input->setAccessibleName(QStringLiteral("Message to the AI assistant"));
    m_input->setFont(AppTheme::font(13));
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->viewport()->setAutoFillBackground(false);
    // Held between 31 and 42 pixels tall; longer drafts scroll inside the field.
    m_input->setMinimumHeight(23 + 8);
    m_input->setMaximumHeight(34 + 8);
    // Tab moves focus on instead of inserting a tab character.
    m_input->setTabChangesFocus(true);
    // The input is filtered for focus changes, which decide whether the placeholder shows.
    m_input->installEventFilter(this);
    // A hand-made placeholder laid over the viewport, elided on the right when the field is
    // narrow.
    m_placeholder = new KitLabel(QStringLiteral("Ask a question or update your slides…"), AppTheme::font(13), LoftPalette::secondaryText(),
                                 m_input->viewport());
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setElideMode(Qt::ElideRight);
    m_placeholder->move(4, 6);
    // The viewport is filtered for resizes, which resize the placeholder to match.
    m_input->viewport()->installEventFilter(this);
    inputCard->contentLayout()->addWidget(m_input);
    composer->addWidget(inputCard);

    auto* controls = new QHBoxLayout;
    auto* hint = new KitLabel(QStringLiteral("Return to send"), AppTheme::font(13), LoftPalette::secondaryText(), this);
    hint->setToolTip(QStringLiteral("Shift–Return adds a new line; Control–Return also sends"));
    controls->addWidget(hint);
    controls->addStretch(1);
    m_undo = new SymbolToolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo assistant changes"), this);
    m_undo->setObjectName(QStringLiteral("meeting.chat.undo"));
    m_undo->setToolTip(QStringLiteral("Undo the last assistant slide edit"));
    m_undo->setFixedSize(24, 24);
    m_undo->setAutoRaise(true);
    // Shown only while the controller can undo an assistant edit, as updateControls sets.
    connect(m_undo, &QToolButton::clicked, this, [this] { m_controller.undoLastAssistantEdit(); });
    controls->addWidget(m_undo);
    m_send = new LoftPillButton(QStringLiteral("Send"), QStringLiteral("arrow.up"), true, false, this);
    m_send->setObjectName(QStringLiteral("meeting.chat.send"));
    connect(m_send, &QAbstractButton::clicked, this, &MeetingChatView::sendDraft);
    controls->addWidget(m_send);
    composer->addLayout(controls);
    layout->addLayout(composer);

    // Control-Return sends from anywhere in the panel, as long as Send is enabled.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Active while focus is anywhere inside the panel, not only in the composer.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_send->isEnabled())
            sendDraft();
    });

    connect(m_input, &MeetingChatComposer::sendRequested, this, &MeetingChatView::sendDraft);
    // Each edit of the draft re-evaluates Send and the placeholder.
    connect(m_input, &QPlainTextEdit::textChanged, this, &MeetingChatView::updateControls);
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingChatView::sync);
    sync();
    // Starts at the end of any chat already held.
    scrollToBottom();
}

QString MeetingChatView::draft() const
{
    return m_input->toPlainText();
}

void MeetingChatView::setDraft(const QString& text)
{
    m_input->setPlainText(text);
    updateControls();
}

bool MeetingChatView::canSend() const
{
    // All four must hold: non-blank text, no send of this view in flight, a controller not busy
    // with chat, and cloud guidance on for the session; a draft of only spaces counts as empty.
    return !draft().trimmed().isEmpty() && !m_isSending && !m_controller.isChatBusy() && m_controller.session().cloudGuidanceEnabled;
}

void MeetingChatView::sendDraft()
{
    if (!canSend())
        return;
    const QString text = draft().trimmed();
    // The input is cleared and sending is marked before the await, so a second Return finds
    // nothing to send and the thinking line shows at once.
    m_input->clear();
    m_isSending = true;
    ++m_scrollRequest;
    updateControls();
    scrollToBottom();
    // The coroutine gets a guarded pointer, not this: if the view is destroyed while the
    // controller replies, it ends without touching it.
    QPointer<MeetingChatView> self(this);
    // Everything it needs comes in as by-value parameters, which a coroutine copies into its own
    // frame, so nothing refers to this call's locals.
    [](QPointer<MeetingChatView> view, MeetingSessionController* controller, QString message) -> QCoro::Task<> {
        co_await controller->sendChatMessage(std::move(message));
        if (!view)
            co_return;
        // After the reply the flag clears and the list scrolls again to follow the reply's row.
        view->m_isSending = false;
        view->updateControls();
        view->scrollToBottom();
    }(self, &m_controller, text);
}

void MeetingChatView::sync()
{
    // Rebuilds only when the number of messages changed; a change that leaves the count alone just
    // refreshes the controls.
    if (m_shownMessages != m_controller.session().chat.size()) {
        rebuildMessages();
        scrollToBottom();
    }
    updateControls();
}

void MeetingChatView::rebuildMessages()
{
    const QList<MeetingChatMessage>& chat = m_controller.session().chat;
    // Messages are only ever appended or cleared: keep the rows already built when they still
    // lead the list.
    if (chat.size() < m_rows.size()) {
        // A chat shorter than the rows built means it was cleared, so every row goes and all are
        // built anew.
        qDeleteAll(m_rows);
        m_rows.clear();
    }
    // With 5 rows and 7 messages only messages 5 and 6 get rows; with 5 rows and 2 messages all 5
    // went above and both are built.
    for (qsizetype i = m_rows.size(); i < chat.size(); ++i) {
        auto* row = new ChatRow(chat[i], m_messages->parentWidget());
        // Inserted just above the thinking line, so the column runs empty state, messages,
        // thinking line, stretch.
        m_messages->insertWidget(m_messages->indexOf(m_thinking), row);
        m_rows.append(row);
    }
    m_shownMessages = chat.size();
    // The empty state with its suggestions shows only when there are no messages.
    m_empty->setVisible(chat.isEmpty());
}

// Recomputes each dependent control from the current session, draft, focus and sending state.
void MeetingChatView::updateControls()
{
    m_notice->setVisible(!m_controller.session().cloudGuidanceEnabled);
    m_send->setEnabled(canSend());
    m_undo->setVisible(m_controller.canUndoAssistantEdit());
    m_thinking->setVisible(m_isSending);
    // The placeholder shows only over an empty draft in an unfocused input.
    m_placeholder->setVisible(draft().isEmpty() && !m_input->hasFocus());
}

bool MeetingChatView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input->viewport() && event->type() == QEvent::Resize)
        m_placeholder->setGeometry(4, 6, std::max(0, m_input->viewport()->width() - 8), m_placeholder->sizeHint().height());
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, &MeetingChatView::updateControls);
    return QWidget::eventFilter(watched, event);
}

void MeetingChatView::scrollToBottom()
{
    // Following is turned back on here, so the rangeChanged handler keeps the list at its end as
    // later layout grows it.
    m_followsEnd = true;
    // After the new row or the thinking line is laid out.
    QTimer::singleShot(0, this, [this] { m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum()); });
}

#include "moc_MeetingChatView.cpp"
