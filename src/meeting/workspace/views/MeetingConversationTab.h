#pragma once

#include "meeting/model/MeetingRecords.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <utility>

class KitLabel;
class MeetingChatView;
class QHBoxLayout;
class MeetingGuidanceView;
class MeetingResizeHandle;
class MeetingSessionController;
class MeetingTopicEditor;
class QProgressBar;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SymbolToolButton;
class UserDefaults;

// One discussion point in the flow column: its number and title, a coverage button on the left
// and an edit button on the right. Pressing the card selects the point.
class MeetingTopicCard : public QAbstractButton {
    Q_OBJECT
public:
    MeetingTopicCard(const MeetingTopic& topic, int index, bool isSelected, QWidget* parent = nullptr);

    // Shows the point's present state in place: the card keeps its identity (the point id) and
    // its hover.
    void setPoint(const MeetingTopic& topic, int index, bool isSelected);

    const MeetingTopic& topic() const { return m_topic; }
    int index() const { return m_index; }
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    QString titleText() const;
    SymbolToolButton* coverageButton() const { return m_coverage; }
    SymbolToolButton* editButton() const { return m_edit; }

signals:
    void toggleCoveredRequested();
    void editRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyPoint(bool symbolChanged);

    MeetingTopic m_topic;
    int m_index;
    bool m_selected;
    bool m_hovering = false;
    KitLabel* m_title;
    SymbolToolButton* m_coverage;
    SymbolToolButton* m_edit;
};

// The content of the workspace's Meeting tab: the discussion flow (points as cards, coverage
// progress, the add button), the guidance column and the private chat, separated by two resize
// handles. The flow and chat widths are the user's stored settings, shared by every meeting.
class MeetingConversationTab : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* flowWidthKey = "quillVoiceMeetingFlowWidth";
    static constexpr const char* chatWidthKey = "quillVoiceMeetingChatWidth";
    static constexpr double defaultFlowWidth = 280;
    static constexpr double defaultChatWidth = 320;
    // The room the guidance column keeps between the other two.
    static constexpr double guidanceReserve = 410;

    // (tab width, requested flow width, requested chat width) → the widths to lay out.
    using ResolveWidths = std::function<std::pair<double, double>(double, double, double)>;

    MeetingConversationTab(MeetingSessionController& controller, UserDefaults& defaults, ResolveWidths resolveWidths,
                           std::function<void(const MeetingReference&)> openReference, QWidget* parent = nullptr);

    // The requested width after dragging a handle by `delta` in a tab `totalWidth` wide whose
    // columns are laid out at `flow` and `chat`.
    static double draggedFlowWidth(double totalWidth, double flow, double chat, double delta);
    static double draggedChatWidth(double totalWidth, double flow, double chat, double delta);

    double requestedFlowWidth() const;
    double requestedChatWidth() const;
    // The widths of the current layout.
    std::pair<double, double> resolvedWidths() const;

    // Places the control that prepares the discussion points at the end of the point list.
    void setPrepareControl(QWidget* control);
    // Opens the point editor for the point, or for a new point.
    void openTopicEditor(const std::optional<MeetingTopic>& topic);

    MeetingResizeHandle* flowHandle() const { return m_flowHandle; }
    MeetingResizeHandle* chatHandle() const { return m_chatHandle; }
    MeetingGuidanceView* guidanceView() const { return m_guidance; }
    // The private chat column, built now if the tab has not shown it yet.
    MeetingChatView* chatView();
    MeetingTopicEditor* topicEditor() const { return m_editor; }
    QList<MeetingTopicCard*> cards() const { return m_cards; }
    KitLabel* countLabel() const { return m_count; }
    QProgressBar* progressBar() const { return m_progress; }
    SymbolToolButton* addButton() const { return m_add; }

    // The tab opens over three turns of the event loop, so that none is a long frame: the first
    // builds and paints the flow and guidance columns, with the chat column's room kept empty;
    // the next builds and shows the private chat in that room; the one after shows the AI
    // guidance text, whose first reading in a long meeting is a frame's worth of work. The text
    // lies below the current point's prompt and the chat in a column of its own width, so nothing
    // already shown moves. True once the text is shown and laid out.
    bool isComplete() const { return m_complete; }

signals:
    // The chat and the AI guidance text are shown and laid out (see isComplete()).
    void completed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void syncCards();
    MeetingTopicCard* makeCard(const MeetingTopic& topic, int index, bool isSelected);
    void applyWidths();
    void dragFlow(double delta);
    void dragChat(double delta);
    void complete();

    MeetingSessionController& m_controller;
    UserDefaults& m_defaults;
    ResolveWidths m_resolve;
    QWidget* m_flow;
    MeetingResizeHandle* m_flowHandle;
    MeetingGuidanceView* m_guidance;
    MeetingResizeHandle* m_chatHandle;
    QHBoxLayout* m_columns;
    // The chat column's room until the chat is built, then the chat.
    QWidget* m_chatRoom;
    MeetingChatView* m_chat = nullptr;
    MeetingTopicEditor* m_editor;
    KitLabel* m_count;
    QProgressBar* m_progress;
    SymbolToolButton* m_add;
    QVBoxLayout* m_cardLayout;
    KitLabel* m_emptyText;
    QWidget* m_prepareControl = nullptr;
    QList<MeetingTopicCard*> m_cards;
    QTimer* m_rest;
    bool m_textShown = false;
    bool m_complete = false;
};
