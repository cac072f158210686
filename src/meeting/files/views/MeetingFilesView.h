#pragma once

#include "meeting/files/MeetingRecordingSections.h"

#include <QMap>
#include <QWidget>

#include <optional>

class AudioPlayerFactory;
class KitLabel;
class LoftPillButton;
class MeetingFilePlayer;
class MeetingFilesDownloads;
class MeetingFormattedNotes;
class MeetingPassageList;
class MeetingSessionController;
class QBoxLayout;
class QComboBox;
class QScrollArea;
class QSlider;
class QToolButton;
class SymbolToolButton;

// The workspace's Transcripts tab: the meeting-wide downloads and the final notes, the transcript
// as timed passages for the whole meeting or one recording, each playable from its saved
// recording and downloadable, playback of a whole recording, the saved folder and the rebuild of
// the transcript. Leaving the tab ends playback.
class MeetingFilesView : public QWidget {
    Q_OBJECT
public:
    MeetingFilesView(MeetingSessionController& controller, AudioPlayerFactory& players, QWidget* parent = nullptr);
    ~MeetingFilesView() override;

    // "Recording 2 · System audio".
    static QString recordingPickerLabel(int index, const QString& fileName);
    // Pays, once per process, what the tab's first opening would otherwise be the first to do:
    // loading its fonts, drawing its symbols in their colours and its kinds of controls. Meant for
    // a free turn after `host`, the workspace the tab will open in, has shown; it draws offscreen
    // in the appearance of `host`.
    static void prepareFirstUse(QWidget& host);

    MeetingFilePlayer& player() const { return *m_player; }
    MeetingFilesDownloads& downloads() const { return *m_downloads; }
    const std::optional<QString>& selectedRecording() const { return m_selectedRecording; }
    void selectRecording(const std::optional<QString>& fileName);
    QList<MeetingTranscriptSegment> visibleSegments() const;
    std::optional<PassageAudioLink> audioLink(const MeetingTranscriptSegment& passage) const;
    bool isControllerBusy() const;

    void reloadOffsets();
    void playSelectedRecording();
    void playPassage(const MeetingTranscriptSegment& passage, const PassageAudioLink& link);

    LoftPillButton* downloadAllButton() const { return m_downloadAll; }
    LoftPillButton* createNotesButton() const { return m_createNotes; }
    LoftPillButton* cancelNotesButton() const { return m_cancelNotes; }
    LoftPillButton* downloadTranscriptButton() const { return m_downloadTranscript; }
    LoftPillButton* downloadNotesButton() const { return m_downloadNotes; }
    LoftPillButton* rebuildButton() const { return m_rebuild; }
    QComboBox* recordingPicker() const { return m_picker; }
    SymbolToolButton* playRecordingButton() const { return m_playRecording; }
    SymbolToolButton* recordingTranscriptButton() const { return m_recordingTranscript; }
    QWidget* playerPanel() const { return m_playerPanel; }
    QSlider* positionSlider() const { return m_slider; }
    KitLabel* emptyNote() const { return m_emptyNote; }
    KitLabel* playerError() const { return m_playerError; }
    // The passages of visibleSegments(), one painted row each.
    MeetingPassageList* passageList() const { return m_passages; }
    // Whether the list is still taking in the passages shown: a long transcript is listed a
    // part at a time, the first part at once and the rest in the turns after.
    bool isListingPassages() const { return m_listing.has_value(); }
    QScrollArea* page() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void updateButtonDirection();
    void syncPlayer();
    void syncPicker();
    void syncRows();
    // Lists up to `count` more of the passages being listed.
    void listMorePassages(qsizetype count);
    // The passages added after the shown transcript when the list has nothing else to show
    // anew: every recording's passages as shown plus some of the added ones, the same recordings
    // and a start time for each added passage. None for any other change.
    std::optional<QList<MeetingTranscriptSegment>> addedPassages(const MeetingSession& session) const;
    // The rows of the added passages that the list shows, inserted at their places.
    void insertRows(const QList<MeetingTranscriptSegment>& added);
    QString meetingFolder() const;
    std::optional<QString> resolve(const QString& fileName);

    MeetingSessionController& m_controller;
    MeetingFilePlayer* m_player;
    MeetingFilesDownloads* m_downloads;
    std::optional<QString> m_selectedRecording;
    QMap<QString, double> m_offsets;
    QList<QString> m_shownRecordingFiles;
    QList<MeetingTranscriptSegment> m_shownTranscript;
    std::optional<QMap<QString, QList<QUuid>>> m_shownRecordingIDs;
    bool m_hasShownSession = false;
    // The list shows passages of an older session or selection, or older offsets.
    bool m_rowsStale = true;
    // The passages the list is being given, while it takes them in over several turns.
    struct Listing {
        QList<MeetingTranscriptSegment> passages;
        MeetingRecordingSections sections;
        QHash<QUuid, qsizetype> claims;
        qsizetype listed = 0;
    };
    std::optional<Listing> m_listing;
    bool m_listingQueued = false;

    QScrollArea* m_scroll;
    KitLabel* m_subtitle;
    LoftPillButton* m_downloadAll;
    QBoxLayout* m_meetingButtons;
    LoftPillButton* m_downloadTranscript;
    LoftPillButton* m_createNotes;
    LoftPillButton* m_cancelNotes;
    LoftPillButton* m_downloadNotes;
    QToolButton* m_notesToggle;
    MeetingFormattedNotes* m_notesText;
    QComboBox* m_picker;
    SymbolToolButton* m_playRecording;
    SymbolToolButton* m_recordingTranscript;
    SymbolToolButton* m_recordingAudio;
    QWidget* m_playerPanel;
    QSlider* m_slider;
    KitLabel* m_positionLabel;
    KitLabel* m_durationLabel;
    KitLabel* m_playerError;
    KitLabel* m_emptyNote;
    MeetingPassageList* m_passages;
    LoftPillButton* m_rebuild;
};
