#pragma once

#include "meeting/intelligence/MeetingGuidanceContext.h"
#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/intelligence/MeetingRunSheetMerge.h"
#include "meeting/model/MeetingAIRunSheet.h"
#include "meeting/model/MeetingSession.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MeetingAudioService;
class MeetingLibrary;
class Scheduler;

// The private chat's refusal of a reply's action; its text is what the facilitator is shown.
class MeetingAssistantError : public std::exception {
public:
    explicit MeetingAssistantError(const QString& text)
        : m_text(text)
        , m_utf8(text.toUtf8())
    {
    }
    const QString& localizedDescription() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// One entry of an open meeting's activity log.
struct MeetingActivityEvent {
    QUuid id;
    QDateTime date;
    QString title;
    QString detail;

    bool operator==(const MeetingActivityEvent&) const = default;
};

// The one object behind an open meeting: it holds the edited meeting, publishes it with the busy
// and recording flags and the status texts the meeting screens show, writes it through the
// library whenever it changed, records the meeting in runs on one recording timeline, and after
// each run transcribes the saved audio on the device into the transcript, meeting-transcript.txt
// and the History.
//
// Main thread only. Operations exclude one another by the published flags; work that resumes after
// a wait checks that the controller still exists and is still the owner of what it changes.
class MeetingSessionController : public QObject {
    Q_OBJECT
public:
    // (meeting folder, recording names, cancellation) → their passages, already on the meeting's
    // timeline. Setting the flag stops the recogniser at its next step; the call then throws.
    using TranscribeRecording =
        std::function<QCoro::Task<QList<MeetingTranscriptSegment>>(QString, QStringList, MeetingIntelligence::Cancellation)>;
    // (History id, text, audio file, duration in seconds, meeting title) → whether the audio was
    // kept with the entry.
    using SaveHistoryRecording = std::function<QCoro::Task<bool>(QUuid, QString, QString, double, QString)>;
    // (request text, meeting, cancellation) → the chat model's reply.
    using AnswerMeetingChat = std::function<QCoro::Task<MeetingChatResponse>(QString, MeetingSession, MeetingIntelligence::Cancellation)>;
    // (meeting, cancellation) → the guidance text for its current point. Setting the flag asks the
    // request to give up (MeetingRequestCancelled) before sending or when the reply arrives.
    using PrepareFacilitatorGuidance = std::function<QCoro::Task<QString>(MeetingSession, MeetingIntelligence::Cancellation)>;
    // (meeting, cancellation) → the proposals for its plan.
    using PrepareDiscussionPlan = std::function<QCoro::Task<MeetingAIRunSheet>(MeetingSession, MeetingIntelligence::Cancellation)>;
    // (meeting, what it reads of the open meeting, cancellation) → the final document's Markdown.
    using MakeFinalDocument =
        std::function<QCoro::Task<QString>(MeetingSession, MeetingIntelligence::LiveMeeting, MeetingIntelligence::Cancellation)>;

    // (suggested file name, name filter) → where the user chose to save, or nothing when they
    // cancelled. Modal.
    using ChooseSaveLocation = std::function<std::optional<QString>(QString, QString)>;
    // (title, name filter) → the file the user chose, or nothing. Modal.
    using ChooseOpenFile = std::function<std::optional<QString>(QString, QString)>;
    // An image file as PNG: its bytes, or none when it cannot be read as an image or is larger
    // than a logo may be.
    struct EncodedImage {
        std::optional<QByteArray> png;
        bool tooLarge = false;
    };
    using EncodePng = std::function<EncodedImage(QString)>;

    // What the composition root (or a test) chooses for one controller.
    struct Settings {
        TranscribeRecording transcribeRecording;
        SaveHistoryRecording saveHistoryRecording;
        AnswerMeetingChat answerMeetingChat;
        PrepareFacilitatorGuidance prepareFacilitatorGuidance;
        PrepareDiscussionPlan prepareDiscussionPlan;
        MakeFinalDocument makeFinalDocument;
        ChooseSaveLocation chooseSaveLocation;
        ChooseOpenFile chooseOpenFile;
        EncodePng encodePng;
        // The image files a logo may be chosen from, by suffix ("png", "jpg", …).
        QStringList logoImageSuffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                      QStringLiteral("tiff")};
        qint64 facilitatorDebounceMs = 1200;
        // Automatic guidance and the automatic first plan; off for test programs.
        bool automaticAssistanceEnabled = true;
        Clock clock;
    };

    static constexpr int activityLimit = 40;
    static constexpr qint64 closePollMs = 50;
    static constexpr qint64 timerIntervalMs = 1000;
    // The wait before the automatic first plan; a newer change restarts it.
    static constexpr qint64 initialPlanDelayMs = 1200;

    // The recorder belongs to the controller. Construction saves nothing and starts nothing.
    MeetingSessionController(MeetingSession session, MeetingLibrary& library, std::unique_ptr<MeetingAudioService> audio,
                             Scheduler& scheduler, Settings settings, QObject* parent = nullptr);
    ~MeetingSessionController() override;

    // Published state.
    const MeetingSession& session() const { return m_session; }
    // Replaces the meeting (the screens' edits); runs the reaction to a change.
    void setSession(MeetingSession session);
    bool isRecording() const { return m_isRecording; }
    bool isBusy() const { return m_isBusy; }
    bool isStarting() const { return m_isStarting; }
    bool isStopping() const { return m_isStopping; }
    bool isTranscribing() const { return m_isTranscribing; }
    bool isChatBusy() const { return m_isChatBusy; }
    bool canUndoAssistantEdit() const { return m_canUndoAssistantEdit; }
    const QString& aiStatus() const { return m_aiStatus; }
    bool isAIWorking() const { return m_isAIWorking; }
    const QList<MeetingActivityEvent>& activityEvents() const { return m_activityEvents; }
    bool isPreparingFacilitatorGuidance() const { return m_isPreparingFacilitatorGuidance; }
    bool isPreparingDiscussionPlan() const { return m_isPreparingDiscussionPlan; }
    const QString& facilitatorGuidanceStatus() const { return m_facilitatorGuidanceStatus; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QString& statusMessage() const { return m_statusMessage; }
    // What the meeting's screens report of their own work (downloads, say) in the same lines.
    void reportError(const QString& message);
    void reportStatus(const QString& message);

    MeetingAudioService& audio() const { return *m_audio; }
    bool isClosing() const { return m_isClosing; }
    int guidanceRevision() const { return m_guidanceRevision; }
    bool discussionBriefNeedsPreparation() const { return m_discussionBriefNeedsPreparation; }
    bool automaticAssistanceEnabled() const { return m_settings.automaticAssistanceEnabled; }
    double recordingOffset() const { return m_recordingOffset; }
    QString meetingFolder() const;
    // A document's stored copy in `folder` when its name is a bare file name that resolves directly
    // inside it (no folder part, "." or "..", no link leading out); a name from a damaged record
    // must never reach a file elsewhere.
    static std::optional<QString> storedDocumentPath(const QString& folder, const QString& storedFileName);

    // The recording line of the header.
    QString recordingStatusText() const;
    // The meeting's length in seconds, live while recording.
    double elapsedSeconds() const;

    // Writes the meeting when it changed since the last write, and waits for the writes handed
    // over before; false when the write failed (the warning then says so).
    bool save();
    // save() without the wait: the meeting goes to the library's writer thread, and a failure
    // shows in the same warning when the write ends. For the frequent saves of the screens, so a
    // long meeting's encoding and write never hold up a frame.
    void saveInBackground();
    // Ends all work (waiting for a start or stop under way; a document's import is called off),
    // stops a run and saves; true when the meeting is saved. The final write runs on the
    // library's writer thread and close() waits for it without holding the event loop. On false
    // the controller stays open with the save warning shown.
    QCoro::Task<bool> close();
    // A workspace takes the controller up again after a close that saved: it is no longer closing.
    void reopen();

    // Starts a recording run after the consent check; every outcome shows in the published state.
    QCoro::Task<> startRecording();
    // Stops the run, books it, saves, then transcribes the run's files.
    QCoro::Task<> stopRecording(bool interrupted);
    // For each listed recording: transcribe (once), rewrite meeting-transcript.txt, save to the
    // History (once, under an id fixed beforehand). Resumes at the first step not yet done.
    QCoro::Task<> transcribeSavedRecordings(QStringList names);
    // meeting-transcript.txt from the current meeting. Throws MeetingFileError.
    void writeTranscriptFile();

    // ---- Background documents

    // Imports the files one after another, each added to the meeting and saved as soon as it is
    // read; the failures become one warning, a line per file. Refused while busy.
    QCoro::Task<> importDocuments(QStringList filePaths);
    // Removes the document and every citation of it, saves, and once the removal is on disk
    // deletes its copy and page index from the meeting folder.
    void removeDocument(const QUuid& documentID);

    // ---- The current discussion point and coverage

    // Makes the point current (a pending point becomes in progress); saves when `announce`.
    void selectTopic(const QUuid& topicID, bool announce);
    // The point before or after the current one; the end points stay where they are, and with no
    // current point both select the first.
    void showPreviousTopic();
    void showNextTopic();
    // Marks the point covered, or reopens it as pending; the current point does not move.
    void setTopic(const QUuid& topicID, bool covered);

    // ---- Private guidance for the current point

    // Decides the guidance status and starts (after the debounce), keeps or cancels the request
    // for the current context. `force` (the Refresh button) asks again even when saved guidance
    // fits or the last request for this context failed.
    void refreshFacilitatorGuidance(bool force);
    // The private notes shown for the current point: saved guidance made for this context, else
    // (AI on) the point's earlier guidance, else the preparation outline.
    QString facilitatorGuidanceText() const;
    // The guidance-context fingerprint of the meeting now, cached until the context changes.
    QString currentFacilitatorFingerprint() const;
    // The current point's saved guidance while it is current (see storedGuidance()).
    std::optional<QString> currentStoredGuidance() const;
    // Drops a pending or running request; its result, should it come, changes nothing.
    void cancelFacilitatorGuidanceRequest();

    // ---- The discussion plan

    // (Re)starts the wait of the automatic first preparation when one is due: AI on, nothing else
    // running, a new meeting with an objective (or changed documents), and no attempt yet for this
    // brief.
    void scheduleAutomaticDiscussionPlan();
    bool shouldPrepareDiscussionPlanAutomatically() const;
    // Asks the model for discussion points and adds the new ones to the plan; existing points,
    // edits, coverage and notes stay. Does nothing while other work runs; reports through the
    // published state only; returns when the request ended.
    QCoro::Task<> prepareDiscussionPoints(bool automatic);
    // Empties the plan (after the user confirmed) and stops the plan work and the chat request.
    void resetDiscussionPoints();
    // Appends a point typed by the user (title cut to 180 characters, question to 1,800); a
    // blank title does nothing.
    void addTopic(const QString& title, const QString& question);

    // ---- The private chat

    // Handles one message: an answer from the documents without the model, a move to another
    // point, the confirmation of a proposed change, or a request to the model whose one action
    // (plan edit, point selection, guidance) is applied only when the message asked for it.
    // Returns when any request it started has ended.
    QCoro::Task<> sendChatMessage(QString message);
    // The assistant's text for a reply: the edit summary, the answer, or the result of its action.
    // Throws (MeetingAssistantActions::ActionError or MeetingAssistantError) when the action is
    // refused; nothing is changed then.
    QString applyChatResponse(const MeetingChatResponse& reply, const QString& request, const MeetingSession& snapshot, bool revisionMatches);
    // Stores guidance from the chat for the current point (at most 12,000 characters).
    void storeAssistantGuidance(const QString& guidance, bool saveNow);
    // Puts back the plan as it was before the last assistant edit, keeping coverage marked since;
    // false (and the undo gone) when the plan was changed otherwise meanwhile.
    bool undoLastAssistantEdit();
    static QList<MeetingFacilitatorGuidance::TopicContent> undoComparableTopics(const QList<MeetingTopic>& topics);
    // The chat's own reading of a message: a question or a "don't ...", a request to change the
    // private guidance, a request to open a point.
    static bool isQuestionOrDeclinedRequest(const QString& text);
    static bool isGuidanceUpdateRequest(const QString& text);
    static bool isTopicSelectionRequest(const QString& text);

    // ---- The final meeting document

    // The final meeting document: refused while audio is recorded or transcribed; otherwise the
    // transcript is rebuilt from every saved track, stored and saved, and the document made from
    // it is stored and saved. Reports through the published state only; returns when it ended.
    QCoro::Task<> createFinalDocument();
    // Whether a final document is being made now.
    bool isCreatingFinalDocument() const { return m_isCreatingFinalDocument; }
    // Stops the final document at once: the recogniser stops at its next step, a reply still to
    // come is dropped, and the meeting keeps its previous document.
    void cancelFinalDocument();
    // The complete transcript from the named saved tracks, in start-time order, and each file's
    // segment ids in the recogniser's order. Any track's failure, or a cancellation, fails it all.
    struct RebuiltTranscript {
        QList<MeetingTranscriptSegment> segments;
        QMap<QString, QList<QUuid>> segmentIDs;
    };
    QCoro::Task<RebuiltTranscript> rebuildTranscriptSegments(QStringList names, MeetingIntelligence::Cancellation cancelled);

    // ---- The transcript again, exports and downloads

    // Transcribes every saved recording again into a new transcript; the old one stays until all
    // of them are done. Refused while busy, recording, transcribing or closing.
    QCoro::Task<> rebuildTranscript();
    // Save the transcript, or the final document, where the user chooses.
    void exportTranscript();
    void exportMeetingNotes();
    // Saves a copy of one of the meeting's recordings where the user chooses; any other name is
    // ignored.
    void downloadRecordingAudio(const QString& name);
    // The export's title and date lines and the transcript blocks.
    QString transcriptExportText(const QLocale& locale = QLocale()) const;
    // The title's runs of letters and numbers joined with "-", at most 90 characters; "Meeting"
    // when it has none.
    static QString exportFileStem(const QString& title);
    static constexpr qint64 logoSizeLimit = 20971520;

    // ---- The presentation logo

    // Asks for an image, stores it as PNG in the meeting folder under a new name, saves, and then
    // removes the logo it replaced.
    void choosePresentationLogo();

    // The application is quitting: a document's import is called off, and the run's file is
    // closed, booked in the meeting and saved at once, without transcription.
    void handleApplicationWillTerminate();

    // The shared operations of the controller's flows.
    void logActivity(const QString& title, const QString& detail);
    QUuid beginAIOperation(const QString& title, const QString& detail);
    void finishAIOperation(const QUuid& id, const std::optional<QString>& status);
    void updateChatReadiness(const std::optional<QString>& status);
    void cancelDiscussionPlanPreparation();
    static QString meetingErrorText(const std::exception_ptr& error);

    // The recorder's reports.
    void handleAudioError(const QString& message);
    void handleRecordingEnded(const QStringList& files);

signals:
    // Any published value changed.
    void changed();

private:
    void sessionDidChange(const MeetingSession& old);
    // Hands the meeting to the library's writer when it changed; false when it cannot be written.
    bool handOverSave();
    // handOverSave(), then the end of that write, with the event loop running meanwhile; true when
    // it reached the disk.
    QCoro::Task<bool> saveAndAwaitWrite();
    void writeEnded(const QUuid& sessionID, quint64 ticket, const QString& error);
    void reportSaveFailure(const QString& description);
    void assignSession(MeetingSession session);
    void setBusy(bool busy);
    QString chatReadinessText() const;
    QDateTime now() const;

    void failRecordingStart(QStringList files, std::exception_ptr error);
    void finishRecordingStart();
    void writeRecordingTimeline(const QStringList& names);
    void startRecordingTimer();
    void recordingTimerTick(quint64 run);
    void bookRecordingFiles(const QStringList& files);
    QCoro::Task<bool> transcribeRecordingSteps(QString folder, QString name, MeetingIntelligence::Cancellation cancelled);

    void setFacilitatorGuidanceStatus(const QString& status);
    void finishFacilitatorGuidanceRequest(const QUuid& requestID);
    QCoro::Task<> runFacilitatorGuidanceRequest(QUuid requestID, QString fingerprint, QUuid topicID,
                                                MeetingIntelligence::Cancellation cancellation);
    void failFacilitatorGuidanceRequest(const QUuid& requestID, const QString& fingerprint, const QString& reason);

    QCoro::Task<> runFinalDocumentTask(QUuid operationID, MeetingSession snapshot, MeetingIntelligence::Cancellation cancelled);
    void finishFinalDocumentTask(const QUuid& operationID);
    // The rebuilt transcript, its ids by recording and the rebuilt files into the meeting.
    void storeRebuiltTranscript(const RebuiltTranscript& rebuilt, const QStringList& files);
    // Throws when the long foreground work must end here: cancelled, closing, or the meeting's
    // cloud guidance switched off.
    void checkForegroundMayGoOn(const MeetingIntelligence::Cancellation& cancelled) const;
    QCoro::Task<> runTranscriptRebuildTask(QStringList files, MeetingIntelligence::Cancellation cancelled);
    void finishTranscriptRebuild();
    void exportText(const QString& text, const QString& defaultName, const QString& nameFilter);
    // Ends the foreground task now, as cancelled (closing, the AI switch turned off, Cancel).
    void cancelForegroundTask();

    void runInitialPlanAttempt(quint64 attempt, MeetingSession snapshot, QString key);
    void cancelInitialPlanAttempt();
    QCoro::Task<> runDiscussionPlanRequest(MeetingSession snapshot, QUuid requestID, QUuid operationID, bool automatic,
                                           MeetingIntelligence::Cancellation cancelled);
    void finishDiscussionPlanRequest(const QUuid& requestID, const QUuid& operationID);
    bool isAnyWorkRunning() const;

    void appendChatMessage(const QString& role, const QString& text);
    QCoro::Task<> runChatRequest(QString text, MeetingSession snapshot, int revision, QUuid operationID,
                                 MeetingIntelligence::Cancellation cancelled);
    void finishChatRequest(const MeetingIntelligence::Cancellation& cancelled, const QUuid& operationID);
    // Ends the running chat request at once; its reply, should it come, changes nothing.
    void cancelChatTask();
    // Drops the assistant's undo once the plan was changed by anything else.
    void invalidateAssistantUndoIfChanged();

    MeetingSession m_session;
    bool m_isRecording = false;
    bool m_isBusy = false;
    bool m_isStarting = false;
    bool m_isStopping = false;
    bool m_isTranscribing = false;
    bool m_isChatBusy = false;
    bool m_canUndoAssistantEdit = false;
    QString m_aiStatus;
    bool m_isAIWorking = false;
    QList<MeetingActivityEvent> m_activityEvents;
    bool m_isPreparingFacilitatorGuidance = false;
    bool m_isPreparingDiscussionPlan = false;
    QString m_facilitatorGuidanceStatus = QStringLiteral("Preparation outline");
    std::optional<QString> m_errorMessage;
    QString m_statusMessage = QStringLiteral("Ready to prepare your meeting");

    MeetingLibrary& m_library;
    std::unique_ptr<MeetingAudioService> m_audio;
    Scheduler& m_scheduler;
    Settings m_settings;
    // The meeting as last written, and as last handed to the writer while writes are under way.
    std::optional<MeetingSession> m_lastSaved;
    std::optional<MeetingSession> m_lastHanded;
    // The writes handed over and not ended yet, by ticket.
    QMap<quint64, MeetingSession> m_handedWrites;
    struct EndedWrite {
        quint64 ticket = 0;
        bool succeeded = false;
    };
    std::optional<EndedWrite> m_lastWrite;
    quint64 m_timerRun = 0;
    QUuid m_facilitatorRequestID = QUuid::createUuid();
    MeetingIntelligence::Cancellation m_facilitatorCancellation;
    std::optional<QString> m_facilitatorRequestedFingerprint;
    std::optional<QString> m_facilitatorFailedFingerprint;
    mutable std::optional<QString> m_facilitatorContextFingerprint;
    mutable MeetingFacilitatorGuidance::ContextFingerprinter m_fingerprinter;
    int m_guidanceRevision = 0;
    QUuid m_discussionPlanRequestID = QUuid::createUuid();
    std::optional<QUuid> m_discussionPlanOperationID;
    bool m_discussionBriefNeedsPreparation = false;
    MeetingIntelligence::Cancellation m_discussionPlanCancellation;
    // The pending automatic attempt is the one with this number; 0 when none waits.
    quint64 m_initialPlanAttempt = 0;
    quint64 m_initialPlanAttempts = 0;
    std::optional<QString> m_lastInitialPlanAttemptKey;
    mutable MeetingRunSheetMerge::BriefFingerprinter m_briefFingerprinter;
    // The running chat request's cancellation; none when no request runs.
    MeetingIntelligence::Cancellation m_chatCancellation;
    std::optional<QUuid> m_chatOperationID;
    struct PendingProposal {
        QString text;
        MeetingSession snapshot;
    };
    std::optional<PendingProposal> m_assistantPendingProposal;
    std::optional<MeetingSession> m_assistantUndoBefore;
    std::optional<MeetingSession> m_assistantUndoAfter;
    bool m_isApplyingAssistantChange = false;
    double m_recordingOffset = 0;
    QUuid m_aiOperationID = QUuid::createUuid();
    bool m_isClosing = false;
    // The one long foreground task's cancellation (transcript rebuild, final document) and its
    // end as a cancelled task; none when no such task runs. A task whose cancellation is no longer
    // this one has been ended already and changes nothing when its wait is over.
    MeetingIntelligence::Cancellation m_foregroundTask;
    std::function<void()> m_endForegroundTask;
    bool m_isCreatingFinalDocument = false;
    // The running pass over newly saved recordings; none when none runs.
    MeetingIntelligence::Cancellation m_pipelineCancellation;
    // Set when the meeting closes, when the program quits and when the controller goes: a
    // document's reading ends at once instead of holding up the closing of the meeting or the
    // quitting of the program. A meeting that stays open after its close gets a fresh one.
    MeetingIntelligence::Cancellation m_documentImportStop = std::make_shared<std::atomic<bool>>(false);
};
