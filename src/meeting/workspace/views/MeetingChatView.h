#pragma once

#include <QPlainTextEdit>
#include <QWidget>

class KitLabel;
class LoftPillButton;
class MeetingSessionController;
class QScrollArea;
class QVBoxLayout;
class SymbolToolButton;

// The chat's input: Return sends (unless an input method is composing), Shift- or Alt-Return
// inserts a line break, Control-Return sends.
class MeetingChatComposer : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Whether an input method's composition is under way in the editor.
    bool isComposing() const { return m_composing; }

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool m_composing = false;
};

// The private AI chat of an open meeting: the messages of the session, a composer and the undo of
// the last assistant edit of the discussion points. Nothing of it is ever shown on the shared
// screen. Every message goes to the controller, which appends the facilitator's message and the
// reply to the session.
class MeetingChatView : public QWidget {
    Q_OBJECT
public:
    static QStringList suggestions();

    explicit MeetingChatView(MeetingSessionController& controller, QWidget* parent = nullptr);

    QString draft() const;
    void setDraft(const QString& text);
    bool isSending() const { return m_isSending; }
    int scrollRequest() const { return m_scrollRequest; }
    // Hands the trimmed draft to the controller unless it is blank, a send is under way, the
    // controller is busy with the chat or the meeting's AI is off (the draft then stays).
    void sendDraft();
    bool canSend() const;

    MeetingChatComposer* composer() const { return m_input; }
    LoftPillButton* sendButton() const { return m_send; }
    SymbolToolButton* undoButton() const { return m_undo; }
    KitLabel* placeholder() const { return m_placeholder; }
    QWidget* emptyState() const { return m_empty; }
    KitLabel* thinkingLine() const { return m_thinking; }
    QWidget* aiOffNotice() const { return m_notice; }
    QScrollArea* messageList() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void rebuildMessages();
    void updateControls();
    void scrollToBottom();

    MeetingSessionController& m_controller;
    bool m_isSending = false;
    int m_scrollRequest = 0;
    bool m_followsEnd = true;
    qsizetype m_shownMessages = -1;
    QScrollArea* m_scroll;
    QVBoxLayout* m_messages;
    QWidget* m_empty;
    QList<QWidget*> m_rows;
    KitLabel* m_thinking;
    QWidget* m_notice;
    MeetingChatComposer* m_input;
    KitLabel* m_placeholder;
    SymbolToolButton* m_undo;
    LoftPillButton* m_send;
};
