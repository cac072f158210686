#pragma once

#include "meeting/model/MeetingRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class QAbstractButton;
class LoftPillButton;
class MeetingFormattedNotes;
class MeetingSessionController;
class QPlainTextEdit;
class QPropertyAnimation;
class QVariantAnimation;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SymbolToolButton;
class UserDefaults;

// The centre column of the Meeting tab, the facilitator's private view of the current point: the
// point as a large prompt, the private AI guidance and notes, the point's document references,
// the saved transcript and the final document, and a bar that moves between points and marks the
// current one covered. It owns no meeting data: it reads the controller's published state and
// calls its operations; only the private notes are written straight into the session.
class MeetingGuidanceView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* promptSizeKey = "quillVoiceMeetingPromptSize";
    static constexpr const char* autoScrollKey = "quillVoiceMeetingAutoScroll";
    static constexpr double defaultTextSize = 28;
    static constexpr double minimumTextSize = 18;
    static constexpr double maximumTextSize = 48;

    enum class NotesTab { guidance, notes };

    // What shows the AI guidance text: at once, or only once showGuidanceText() is called (its
    // first reading can take a frame of its own in a long meeting).
    enum class GuidanceText { now, later };

    MeetingGuidanceView(MeetingSessionController& controller, UserDefaults& defaults, std::function<void(const MeetingReference&)> openReference,
                        QWidget* parent = nullptr, GuidanceText guidanceText = GuidanceText::now);

    // Shows the AI guidance text held back at construction (see GuidanceText::later).
    void showGuidanceText();

    double textSize() const;
    bool autoScroll() const;
    void setAutoScroll(bool on);
    void largerText();
    void smallerText();
    void resetTextSize();

    NotesTab selectedNotesTab() const { return m_tab; }
    void selectNotesTab(NotesTab tab);
    bool showTranscript() const { return m_showTranscript; }
    void setShowTranscript(bool shown);
    bool showDocument() const { return m_showDocument; }
    void setShowDocument(bool shown);
    bool isRefreshEnabled() const;

    // "Section 03 / 12".
    static QString positionText(int position, int count);
    // The document name, with " · p. 4" when the reference has a page.
    static QString referenceTitle(const MeetingReference& reference);

    QScrollArea* page() const { return m_page; }
    QWidget* promptPanel() const { return m_prompt; }
    KitLabel* questionLabel() const { return m_question; }
    KitLabel* sectionLabel() const { return m_section; }
    QWidget* emptyPrompt() const { return m_emptyPrompt; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    SymbolToolButton* refreshButton() const { return m_refresh; }
    QToolButton* appearanceMenu() const { return m_appearance; }
    QWidget* bottomBar() const { return m_bar; }
    LoftPillButton* previousButton() const { return m_previous; }
    LoftPillButton* coveredButton() const { return m_covered; }
    LoftPillButton* nextButton() const { return m_next; }
    QToolButton* transcriptDisclosure() const { return m_transcriptToggle; }
    QToolButton* documentDisclosure() const { return m_documentToggle; }
    MeetingFormattedNotes* documentText() const { return m_documentText; }
    QPlainTextEdit* transcriptList() const { return m_transcriptList; }
    QList<QAbstractButton*> referenceCards() const { return m_referenceCards; }
    KitLabel* guidanceText() const { return m_guidance; }
    KitLabel* guidanceStatus() const { return m_status; }

    // The desktop asks for reduced motion: a new point's prompt, new guidance text and the
    // follow scroll then change at once.
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    bool reduceMotion() const { return m_reduceMotion; }
    // The three motions of the column: a new point's prompt coming in (faded in as it rises the last 8
    // pixels to its place, 0.35 s), new guidance text fading in (0.3 s), and the page following a new
    // current point back to its prompt (0.45 s); each eases in and out.
    QVariantAnimation* promptMotion() const { return m_promptMotion; }
    QVariantAnimation* guidanceTextMotion() const { return m_guidanceTextMotion; }
    QPropertyAnimation* followMotion() const { return m_followMotion; }

private:
    void sync();
    void syncPrompt(const std::optional<MeetingTopic>& topic);
    void syncNotes(const std::optional<MeetingTopic>& topic);
    void syncReferences(const std::optional<MeetingTopic>& topic);
    void syncTranscript();
    void queuePassages(QList<MeetingTranscriptSegment> passages);
    void listQueuedPassages(qsizetype count);
    void syncDocument();
    void applyTextSize();
    void setTextSize(double size);
    std::optional<MeetingTopic> currentTopic() const;
    void writeNotes();
    void setGuidanceText(const QString& text);
    void bringInPrompt();
    // The new point's prompt `shown` of the way in, from 0 to 1.
    void showPromptPart(double shown);
    void follow(int value);

    MeetingSessionController& m_controller;
    UserDefaults& m_defaults;
    std::function<void(const MeetingReference&)> m_openReference;
    NotesTab m_tab = NotesTab::guidance;
    bool m_showTranscript = false;
    bool m_showDocument = false;
    std::optional<QUuid> m_shownTopicID;
    bool m_firstSync = true;
    bool m_reduceMotion = false;
    QVariantAnimation* m_promptMotion = nullptr;
    QVariantAnimation* m_guidanceTextMotion = nullptr;
    QPropertyAnimation* m_followMotion = nullptr;
    bool m_holdGuidanceText = false;
    // The point the notes editor writes to: the one current when the panel was drawn.
    std::optional<QUuid> m_notesTopicID;
    bool m_updatingNotes = false;
    QList<MeetingReference> m_shownReferences;
    QList<MeetingTranscriptSegment> m_shownTranscript;
    // Passages in time order waiting to be listed, a few hundred per turn of the event loop, and
    // the start time of the last one queued: later passages are appended, earlier ones rebuild.
    QList<MeetingTranscriptSegment> m_listQueue;
    // The first passage of the queue not listed yet.
    qsizetype m_listQueueNext = 0;
    QTimer* m_listTimer;
    double m_lastQueuedStart = 0;
    bool m_transcriptBuilt = false;

    QToolButton* m_appearance;
    QScrollArea* m_page;
    QWidget* m_prompt;
    QWidget* m_emptyPrompt;
    QWidget* m_pointPrompt;
    KitLabel* m_section;
    QWidget* m_coveredGlyph;
    KitLabel* m_coveredLabel;
    KitLabel* m_title;
    KitLabel* m_question;
    KitLabel* m_detail;
    QAbstractButton* m_guidanceTab;
    QAbstractButton* m_notesTab;
    SymbolToolButton* m_refresh;
    QWidget* m_guidancePane;
    KitLabel* m_guidance;
    QWidget* m_spinner;
    KitLabel* m_status;
    QWidget* m_notesPane;
    KitLabel* m_notesHint;
    QWidget* m_notesEditorBox;
    QPlainTextEdit* m_notes;
    QWidget* m_references;
    QVBoxLayout* m_referenceLayout;
    QList<QAbstractButton*> m_referenceCards;
    QToolButton* m_transcriptToggle;
    QWidget* m_transcriptContent;
    KitLabel* m_transcriptEmpty;
    QPlainTextEdit* m_transcriptList;
    LoftPillButton* m_transcriptDownload;
    QWidget* m_documentSection;
    QToolButton* m_documentToggle;
    QWidget* m_documentContent;
    MeetingFormattedNotes* m_documentText;
    QWidget* m_bar;
    LoftPillButton* m_previous;
    LoftPillButton* m_covered;
    LoftPillButton* m_next;
};
