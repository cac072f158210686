/*
 * Builds the transcripts tab of a meeting and keeps it in step with the meeting session
 * controller, the downloads helper and a file player. The controller's changed signal and the
 * downloads' exportingChanged signal both run sync(). sync() compares the session with copies of
 * what it last showed: passages that only arrived at the end join the list in place, and any other
 * change marks the rows stale so that syncRows() lists them anew. A long list is built in parts
 * through the Listing held in m_listing, with one part at once and the rest on later event-loop
 * turns through listMorePassages(). Playback of a whole recording or of one passage goes through
 * MeetingFilePlayer, whose changed signal runs syncPlayer() to update the slider, the times, any
 * error and the play symbols.
 */
#include "meeting/files/views/MeetingFilesView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/MeetingFileOperations.h"
#include "meeting/files/MeetingFilePlayer.h"
#include "meeting/files/MeetingFilesDownloads.h"
#include "meeting/files/views/MeetingFormattedNotes.h"
#include "meeting/files/views/MeetingPassageList.h"
#include "meeting/files/views/MeetingSectionCard.h"
#include "meeting/model/MeetingAudioError.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/SymbolToolButton.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Makes the small square buttons of the recording row: a 14-pixel symbol in a fixed 30 by 30
// auto-raised tool button.
SymbolToolButton* iconButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new SymbolToolButton(symbol, name, parent);
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(30, 30);
    button->setAutoRaise(true);
    return button;
}

// A long transcript is listed a part at a time: the first part shows at once, and each later
// turn of the event loop adds the next, so that no turn lays out a whole long meeting.
constexpr qsizetype filesViewFirstListed = 200;
// Example: 5000 passages are listed as 200 at once, then 2000, 2000 and 800 on the next three
// turns. The first part can be larger when more matching rows were already shown (see syncRows()).
constexpr qsizetype filesViewListedPerTurn = 2000;

// Runs a controller operation that outlives the press; the tab keeps no hold of it.
void start(QCoro::Task<> task)
{
    // A coroutine's by-value parameter is moved into its frame, so the operation's task lives in
    // the wrapper that awaits it, not in the caller's temporary.
    [](QCoro::Task<> running) -> QCoro::Task<> { co_await std::move(running); }(std::move(task));
}

} // namespace

MeetingFilesView::MeetingFilesView(MeetingSessionController& controller, AudioPlayerFactory& players, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_player(new MeetingFilePlayer(players, this))
{
    // The dialogs the downloads ask for. Cancelling the save dialog yields an empty name, which
    // becomes no location. The alert is modal and shows the message as both its title and its
    // text.
    MeetingFilesDownloads::Panels panels;
    panels.chooseSaveLocation = [this](QString defaultName, QString filter) -> std::optional<QString> {
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), defaultName, filter);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    panels.showAlert = [this](QString message, QString informative) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, this);
        box.setInformativeText(informative);
        box.exec();
    };
    // Made before the layout because the connection to its exportingChanged signal and the first
    // sync() below both need it.
    m_downloads = new MeetingFilesDownloads(controller, std::move(panels), this);

    setObjectName(QStringLiteral("meeting.files.tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("meeting.files.page"));
    m_scroll->setAccessibleName(QStringLiteral("Meeting transcripts"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    // The canvas centres one column capped at 1100 pixels wide; updateButtonDirection() uses the
    // same cap when it measures the room available.
    auto* canvas = new QWidget(m_scroll);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(1100);
    centring->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(22);
    m_scroll->setWidget(canvas);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(new KitLabel(QStringLiteral("Meeting transcripts"), AppTheme::font(24, QFont::Bold), LoftPalette::primaryText(), column));
    m_subtitle = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), column);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_downloadAll = new LoftPillButton(QStringLiteral("Download all"), QStringLiteral("arrow.down.to.line"), true, false, column);
    m_downloadAll->setObjectName(QStringLiteral("meeting.files.download-all"));
    // Long controller operations are handed to start() and are not awaited by the click handler,
    // which returns at once.
    connect(m_downloadAll, &QAbstractButton::clicked, this, [this] { start(m_downloads->downloadAllFiles()); });
    header->addWidget(m_downloadAll, 0, Qt::AlignTop);
    layout->addLayout(header);

    // The complete meeting.
    auto* meetingCard = new MeetingSectionCard(QStringLiteral("Complete meeting"),
                                            QStringLiteral("The complete transcript includes every saved recording transcribed so far."), 22, 24,
                                            column);
    // Kept as a member so that updateButtonDirection() can switch it between a row and a stack as
    // the width changes.
    m_meetingButtons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_meetingButtons->setSpacing(10);
    m_downloadTranscript = new LoftPillButton(QStringLiteral("Download transcript"), QStringLiteral("arrow.down.doc"), false, false, meetingCard);
    m_downloadTranscript->setObjectName(QStringLiteral("meeting.files.download-transcript"));
    connect(m_downloadTranscript, &QAbstractButton::clicked, this, [this] { m_controller.exportTranscript(); });
    m_createNotes = new LoftPillButton(QStringLiteral("Create meeting notes"), QStringLiteral("sparkles"), false, false, meetingCard);
    m_createNotes->setObjectName(QStringLiteral("meeting.files.create-notes"));
    connect(m_createNotes, &QAbstractButton::clicked, this, [this] { start(m_controller.createFinalDocument()); });
    // Shown while the notes are being made: stops them at once and keeps the notes made before.
    m_cancelNotes = new LoftPillButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), false, false, meetingCard);
    m_cancelNotes->setObjectName(QStringLiteral("meeting.files.cancel-notes"));
    m_cancelNotes->setAccessibleName(QStringLiteral("Cancel meeting notes"));
    // Hidden until sync() sees the controller creating notes. While it shows, it widens the row
    // that updateButtonDirection() measures.
    m_cancelNotes->hide();
    connect(m_cancelNotes, &QAbstractButton::clicked, this, [this] { m_controller.cancelFinalDocument(); });
    m_downloadNotes = new LoftPillButton(QStringLiteral("Download notes"), QStringLiteral("arrow.down.doc"), false, false, meetingCard);
    m_downloadNotes->setObjectName(QStringLiteral("meeting.files.download-notes"));
    connect(m_downloadNotes, &QAbstractButton::clicked, this, [this] { m_controller.exportMeetingNotes(); });
    m_meetingButtons->addWidget(m_downloadTranscript);
    m_meetingButtons->addWidget(m_createNotes);
    m_meetingButtons->addWidget(m_cancelNotes);
    m_meetingButtons->addWidget(m_downloadNotes);
    m_meetingButtons->addStretch(1);
    meetingCard->bodyLayout()->addLayout(m_meetingButtons);
    m_notesToggle = new QToolButton(meetingCard);
    m_notesToggle->setObjectName(QStringLiteral("meeting.files.read-notes"));
    m_notesToggle->setText(QStringLiteral("Read formatted meeting notes"));
    m_notesToggle->setAccessibleName(m_notesToggle->text());
    m_notesToggle->setCheckable(true);
    m_notesToggle->setAutoRaise(true);
    m_notesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_notesToggle->setArrowType(Qt::RightArrow);
    meetingCard->bodyLayout()->addWidget(m_notesToggle, 0, Qt::AlignLeft);
    m_notesText = new MeetingFormattedNotes(meetingCard);
    m_notesText->setObjectName(QStringLiteral("meeting.files.notes"));
    m_notesText->setContentsMargins(0, 10, 0, 0);
    m_notesText->hide();
    meetingCard->bodyLayout()->addWidget(m_notesText);
    // The toggle only shows or hides the notes and turns its arrow. sync() also hides the notes
    // whenever there are none, whatever the toggle's state.
    connect(m_notesToggle, &QToolButton::toggled, this, [this](bool on) {
        m_notesToggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_notesText->setVisible(on);
    });
    layout->addWidget(meetingCard);

    // The transcript.
    auto* transcriptCard = new MeetingSectionCard(QStringLiteral("Transcript"),
                                               QStringLiteral("Listen to or download an individual passage, or filter by recording."), 22, 24,
                                               column);
    transcriptCard->setObjectName(QStringLiteral("transcript-section"));
    auto* recordingRow = new QHBoxLayout;
    recordingRow->setSpacing(10);
    recordingRow->addWidget(new KitLabel(QStringLiteral("Show"), AppTheme::font(13), LoftPalette::primaryText(), transcriptCard));
    m_picker = new QComboBox(transcriptCard);
    m_picker->setObjectName(QStringLiteral("meeting.files.recording"));
    m_picker->setAccessibleName(QStringLiteral("Show"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The All recordings item is added without data, so its QVariant is invalid and selects no
    // recording. The activated signal comes only from a choice by the user, not from the
    // setCurrentIndex() in syncPicker().
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_picker->itemData(index);
        selectRecording(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    recordingRow->addWidget(m_picker);
    recordingRow->addStretch(1);
    m_playRecording = iconButton(QStringLiteral("play.fill"), QStringLiteral("Play or pause selected recording"), transcriptCard);
    m_playRecording->setObjectName(QStringLiteral("meeting.files.recording.play"));
    connect(m_playRecording, &QToolButton::clicked, this, &MeetingFilesView::playSelectedRecording);
    m_recordingTranscript = iconButton(QStringLiteral("arrow.down.doc"), QStringLiteral("Download selected recording transcript"), transcriptCard);
    m_recordingTranscript->setObjectName(QStringLiteral("meeting.files.recording.transcript"));
    connect(m_recordingTranscript, &QToolButton::clicked, this, [this] { m_downloads->downloadRecordingTranscript(visibleSegments()); });
    m_recordingAudio = iconButton(QStringLiteral("arrow.down.to.line"), QStringLiteral("Download selected recording audio"), transcriptCard);
    m_recordingAudio->setObjectName(QStringLiteral("meeting.files.recording.audio"));
    // Recordings are downloaded through the controller by file name. With no recording selected,
    // sync() hides the button and a press does nothing.
    connect(m_recordingAudio, &QToolButton::clicked, this, [this] {
        if (m_selectedRecording)
            m_controller.downloadRecordingAudio(*m_selectedRecording);
    });
    recordingRow->addWidget(m_playRecording);
    recordingRow->addWidget(m_recordingTranscript);
    recordingRow->addWidget(m_recordingAudio);
    transcriptCard->bodyLayout()->addLayout(recordingRow);

    m_playerPanel = new QWidget(transcriptCard);
    m_playerPanel->setObjectName(QStringLiteral("meeting.files.player"));
    auto* playerLayout = new QVBoxLayout(m_playerPanel);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->setSpacing(6);
    m_slider = new QSlider(Qt::Horizontal, m_playerPanel);
    m_slider->setObjectName(QStringLiteral("meeting.files.position"));
    m_slider->setAccessibleName(QStringLiteral("Audio playback position"));
    // The slider counts milliseconds, so a dragged position is turned back into seconds for the
    // player.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) { m_player->seek(ms / 1000.0); });
    // Clicks on the track and key presses come as actions. Qt has already moved sliderPosition
    // when the signal arrives, so the player seeks there. Drags are left to sliderMoved above.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player->seek(m_slider->sliderPosition() / 1000.0);
    });
    playerLayout->addWidget(m_slider);
    auto* times = new QHBoxLayout;
    QFont digits = AppTheme::font(11);
    digits.setFamily(QStringLiteral("monospace"));
    digits.setStyleHint(QFont::Monospace);
    m_positionLabel = new KitLabel(QString(), digits, LoftPalette::secondaryText(), m_playerPanel);
    m_durationLabel = new KitLabel(QString(), digits, LoftPalette::secondaryText(), m_playerPanel);
    times->addWidget(m_positionLabel);
    times->addStretch(1);
    times->addWidget(m_durationLabel);
    playerLayout->addLayout(times);
    transcriptCard->bodyLayout()->addWidget(m_playerPanel);
    m_playerError = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), transcriptCard);
    m_playerError->setObjectName(QStringLiteral("meeting.files.player-error"));
    m_playerError->setWordWrap(true);
    transcriptCard->bodyLayout()->addWidget(m_playerError);
    m_emptyNote = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), transcriptCard);
    m_emptyNote->setObjectName(QStringLiteral("meeting.files.empty"));
    m_emptyNote->setWordWrap(true);
    transcriptCard->bodyLayout()->addWidget(m_emptyNote);
    m_passages = new MeetingPassageList(*m_scroll, transcriptCard);
    // The list reports passages by id, and the row is looked up at the moment of the request. An
    // id that is no longer listed gives a row below 0 and is ignored. A passage plays only when it
    // has a place in a recording and the controller is not busy.
    connect(m_passages, &MeetingPassageList::listenRequested, this, [this](const QUuid& id) {
        const int row = m_passages->passages().rowOf(id);
        if (row < 0)
            return;
        const PassageRow& passage = m_passages->passages().passageRow(row);
        if (passage.link && !isControllerBusy())
            playPassage(passage.passage, *passage.link);
    });
    connect(m_passages, &MeetingPassageList::downloadTextRequested, this, [this](const QUuid& id) {
        const int row = m_passages->passages().rowOf(id);
        if (row >= 0)
            m_downloads->downloadPassageText(m_passages->passages().passageRow(row).passage);
    });
    // Passage audio is refused while the controller is busy. The link may be empty, and it is
    // passed to the downloads as it is.
    connect(m_passages, &MeetingPassageList::downloadAudioRequested, this, [this](const QUuid& id) {
        const int row = m_passages->passages().rowOf(id);
        if (row < 0 || isControllerBusy())
            return;
        const PassageRow passage = m_passages->passages().passageRow(row);
        m_downloads->downloadPassageAudio(passage.passage, passage.link);
    });
    transcriptCard->bodyLayout()->addWidget(m_passages);
    layout->addWidget(transcriptCard);

    // Folder and rebuild.
    auto* bottom = new QHBoxLayout;
    auto* folder = new LoftPillButton(QStringLiteral("Open saved folder"), QStringLiteral("folder"), false, false, column);
    folder->setObjectName(QStringLiteral("meeting.files.open-folder"));
    // Opens the controller's meeting folder in the desktop's file browser through a local-file
    // URL.
    connect(folder, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(meetingFolder())); });
    bottom->addWidget(folder);
    bottom->addStretch(1);
    m_rebuild = new LoftPillButton(QStringLiteral("Rebuild transcript"), QStringLiteral("arrow.clockwise"), false, false, column);
    m_rebuild->setObjectName(QStringLiteral("meeting.files.rebuild"));
    m_rebuild->setToolTip(QStringLiteral("Transcribe every saved recording again with local Parakeet"));
    connect(m_rebuild, &QAbstractButton::clicked, this, [this] { start(m_controller.rebuildTranscript()); });
    bottom->addWidget(m_rebuild);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // Session and export changes run the full sync(). Player changes run only syncPlayer(), which
    // does not touch the rows.
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingFilesView::sync);
    connect(m_downloads, &MeetingFilesDownloads::exportingChanged, this, &MeetingFilesView::sync);
    connect(m_player, &MeetingFilePlayer::changed, this, &MeetingFilesView::syncPlayer);
    // The offsets are read before the first sync() so that the first listing already has links.
    // That first sync() has no shown session yet, so it counts the picker as changed and marks the
    // rows stale.
    reloadOffsets();
    sync();
}

MeetingFilesView::~MeetingFilesView() = default;

// Numbers from 1 and names the source by the file-name prefix. Example: index 0 with "teams-a.wav"
// gives "Recording 1 · System audio", and index 1 with any other name gives "Recording 2 ·
// Microphone".
QString MeetingFilesView::recordingPickerLabel(int index, const QString& fileName)
{
    return QStringLiteral("Recording %1 · %2")
        .arg(index + 1)
        .arg(fileName.startsWith(QLatin1String("teams-")) ? QStringLiteral("System audio") : QStringLiteral("Microphone"));
}

void MeetingFilesView::prepareFirstUse(QWidget& host)
{
    // Runs at most once per process. The flag is set before any work, so a later call returns at
    // once.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // A sample of the tab, never shown: the title, a card, the pill buttons with their symbols, the
    // picker and the recording buttons, drawn once into an image.
    QWidget sample(&host);
    // The sample lives on the stack, so it is destroyed with every widget built into it when this
    // function returns. WA_DontShowOnScreen keeps it off screen while it is laid out and rendered.
    sample.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&sample);
    layout->addWidget(new KitLabel(QStringLiteral("Meeting transcripts"), AppTheme::font(24, QFont::Bold), LoftPalette::primaryText(), &sample));
    auto* card = new MeetingSectionCard(QStringLiteral("Transcript"), QStringLiteral("Listen to or download an individual passage."), 22, 24, &sample);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new LoftPillButton(QStringLiteral("Download all"), QStringLiteral("arrow.down.to.line"), true, false, card));
    for (const auto& [title, symbol] : {std::pair{QStringLiteral("Download transcript"), QStringLiteral("arrow.down.doc")},
                                        std::pair{QStringLiteral("Create meeting notes"), QStringLiteral("sparkles")},
                                        std::pair{QStringLiteral("Open saved folder"), QStringLiteral("folder")},
                                        std::pair{QStringLiteral("Rebuild transcript"), QStringLiteral("arrow.clockwise")}})
        buttons->addWidget(new LoftPillButton(title, symbol, false, false, card));
    card->bodyLayout()->addLayout(buttons);
    auto* picker = new QComboBox(card);
    picker->addItem(QStringLiteral("All recordings"));
    card->bodyLayout()->addWidget(picker);
    for (const QString& symbol : {QStringLiteral("play.fill"), QStringLiteral("arrow.down.doc"), QStringLiteral("arrow.down.to.line")})
        card->bodyLayout()->addWidget(iconButton(symbol, QString(), card));
    layout->addWidget(card);
    sample.resize(900, 400);
    layout->activate();
    const qreal ratio = host.devicePixelRatioF();
    // Sized in device pixels at host's ratio. Example: 900 by 400 at ratio 2 gives 1800 by 800.
    // The image is dropped at the end.
    QImage image((QSizeF(sample.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    sample.render(&image);

    // Two passage rows, one with audio and one without: their three fonts and their symbols.
    MeetingPassageModel passages;
    MeetingTranscriptSegment passage;
    passage.speaker = QStringLiteral("Microphone");
    passage.text = QStringLiteral("The quick brown fox jumps over the lazy dog, 0123456789.");
    // One row has an empty link and one has none, so that the delegate draws both kinds of row.
    passages.setRows({PassageRow{passage, PassageAudioLink{}}, PassageRow{passage, std::nullopt}});
    MeetingPassageDelegate rows(passages);
    rows.setWidth(sample.width());
    QStyleOptionViewItem option;
    option.widget = &sample;
    QPainter painter(&image);
    // Each row is painted at the top of the image at the height its size hint gives. Only the
    // drawing matters, not where it lands.
    for (int row = 0; row < passages.rowCount(); ++row) {
        const QModelIndex index = passages.index(row);
        option.rect = QRect(QPoint(0, 0), rows.sizeHint(option, index));
        rows.paint(&painter, option, index);
    }
}

QString MeetingFilesView::meetingFolder() const
{
    return m_controller.meetingFolder();
}

bool MeetingFilesView::isControllerBusy() const
{
    // Recording, starting, stopping and transcribing all count as busy here, as well as isBusy()
    // itself.
    return m_controller.isBusy() || m_controller.isRecording() || m_controller.isStarting() || m_controller.isStopping()
           || m_controller.isTranscribing();
}

QList<MeetingTranscriptSegment> MeetingFilesView::visibleSegments() const
{
    // One recording's passages come from MeetingRecordingSections in start-time order. All
    // recordings means the whole transcript, put in time order below.
    if (m_selectedRecording)
        return MeetingRecordingSections{m_controller.session(), m_offsets}.segments(*m_selectedRecording);
    QList<MeetingTranscriptSegment> ordered = m_controller.session().transcript;
    const auto earlier = [](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return a.startTime < b.startTime; };
    // A transcript is kept in time order: it is shared as it is, not copied to be sorted.
    if (!std::is_sorted(std::as_const(ordered).begin(), std::as_const(ordered).end(), earlier))
        std::stable_sort(ordered.begin(), ordered.end(), earlier);
    return ordered;
}

std::optional<PassageAudioLink> MeetingFilesView::audioLink(const MeetingTranscriptSegment& passage) const
{
    // Built afresh on each call from the current session and offsets. MeetingRecordingSections is
    // a plain value.
    return MeetingRecordingSections{m_controller.session(), m_offsets}.audioLink(passage);
}

void MeetingFilesView::selectRecording(const std::optional<QString>& fileName)
{
    // Choosing the recording already shown lists nothing anew. A different recording marks the
    // rows stale for the sync() that follows.
    m_rowsStale = m_rowsStale || fileName != m_selectedRecording;
    m_selectedRecording = fileName;
    syncPicker();
    sync();
}

void MeetingFilesView::reloadOffsets()
{
    // Computed from the meeting folder and the session's recording files. Only a change marks the
    // rows stale, since every link is measured from these starts.
    const QMap<QString, double> offsets = meetingdownloads::recordingStartOffsets(meetingFolder(), m_controller.session().recordingFiles);
    m_rowsStale = m_rowsStale || offsets != m_offsets;
    m_offsets = offsets;
}

std::optional<QString> MeetingFilesView::resolve(const QString& fileName)
{
    // Failure comes as a MeetingAudioError. Its message goes to the controller, and the nullopt
    // makes the callers play nothing.
    try {
        return meetingdownloads::resolveRecordingFile(fileName, meetingFolder());
    } catch (const MeetingAudioError& error) {
        m_controller.reportError(error.message());
        return std::nullopt;
    }
}

void MeetingFilesView::playSelectedRecording()
{
    if (!m_selectedRecording)
        return;
    // The whole recording plays from 0 with no end, under its file name as the id. syncPlayer()
    // compares that id with the selected recording to choose the pause symbol.
    if (const std::optional<QString> file = resolve(*m_selectedRecording))
        m_player->play(*file, *m_selectedRecording, 0, std::nullopt);
}

void MeetingFilesView::playPassage(const MeetingTranscriptSegment& passage, const PassageAudioLink& link)
{
    // Only the passage's span plays. Its id is the passage's UUID in capitals without braces, and
    // syncPlayer() passes that same id to the list as the one playing.
    if (const std::optional<QString> file = resolve(link.fileName))
        m_player->play(*file, passage.id.toString(QUuid::WithoutBraces).toUpper(), link.start, link.end);
}

void MeetingFilesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing reads the recordings' starts again and brings every control up to date. Offsets
    // that differ mark the rows stale.
    reloadOffsets();
    sync();
}

void MeetingFilesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the tab stops any playback.
    m_player->stop();
}

void MeetingFilesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateButtonDirection();
}

void MeetingFilesView::updateButtonDirection()
{
    // The meeting buttons side by side when they fit, else stacked.
    int needed = 2 * 24 + 2 * 24 + 20;
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_downloadTranscript), static_cast<QAbstractButton*>(m_createNotes),
                                    static_cast<QAbstractButton*>(m_downloadNotes)})
        needed += button->sizeHint().width();
    if (m_cancelNotes->isVisibleTo(this))
        needed += 10 + m_cancelNotes->sizeHint().width();
    // The room is the tab's width minus the width of a vertical scroll bar, never more than the
    // column's cap of 1100.
    const int available = std::min(width() - m_scroll->verticalScrollBar()->sizeHint().width(), 1100);
    m_meetingButtons->setDirection(available >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void MeetingFilesView::syncPicker()
{
    // Rebuilt from scratch. The first item stands for all recordings and has no data; each
    // recording item carries its file name as data.
    const QList<QString>& files = m_controller.session().recordingFiles;
    m_picker->clear();
    m_picker->addItem(QStringLiteral("All recordings"));
    for (qsizetype i = 0; i < files.size(); ++i)
        m_picker->addItem(recordingPickerLabel(int(i), files[i]), files[i]);
    // findData gives -1 when no item holds that file name, and std::max turns that into the first
    // item.
    const int index = m_selectedRecording ? m_picker->findData(*m_selectedRecording) : 0;
    m_picker->setCurrentIndex(std::max(index, 0));
}

void MeetingFilesView::sync()
{
    const MeetingSession& session = m_controller.session();
    // A changed list of recordings or passages moves the recordings on the timeline again.
    if (m_hasShownSession && (session.recordingFiles != m_shownRecordingFiles || session.transcript != m_shownTranscript))
        reloadOffsets();
    const bool pickerChanged = !m_hasShownSession || session.recordingFiles != m_shownRecordingFiles;
    // Passages that arrive while recording join the list where they belong; the rows shown stay.
    const std::optional<QList<MeetingTranscriptSegment>> added = pickerChanged ? std::nullopt : addedPassages(session);
    // The rows become stale when the passages did not just grow at the end and something shown
    // differs: the recordings, the transcript or the recordings' claims. Example: three passages
    // shown and five now, with the first three unchanged, inserts two rows and keeps the rest. A
    // changed text in the second passage relists them all.
    m_rowsStale = m_rowsStale
                  || (!added
                      && (pickerChanged || session.transcript != m_shownTranscript || session.recordingTranscriptIDs != m_shownRecordingIDs));
    if (added)
        insertRows(*added);
    // These copies are taken after the comparisons above and before syncRows(), so the next sync
    // compares against the state shown now.
    m_shownRecordingFiles = session.recordingFiles;
    m_shownTranscript = session.transcript;
    m_shownRecordingIDs = session.recordingTranscriptIDs;
    m_hasShownSession = true;
    if (pickerChanged)
        syncPicker();

    const bool busy = isControllerBusy();
    const bool exporting = m_downloads->isExporting();
    m_subtitle->setText(m_controller.isTranscribing() ? QStringLiteral("Creating the latest transcript…")
                                                      : QStringLiteral("Review your transcript, listen to passages and download your meeting notes."));
    m_downloadAll->setLabel(exporting ? QStringLiteral("Preparing…") : QStringLiteral("Download all"), QStringLiteral("arrow.down.to.line"));
    // Download all needs something to export: at least one recording, a passage or notes.
    const bool nothingToExport = session.recordingFiles.isEmpty() && session.transcript.isEmpty() && session.finalDocument.isEmpty();
    m_downloadAll->setEnabled(!busy && !exporting && !nothingToExport);
    m_downloadTranscript->setEnabled(!session.transcript.isEmpty());
    // Notes need an idle controller, cloud guidance turned on, and a transcript or a recording to
    // work from.
    m_createNotes->setEnabled(!busy && session.cloudGuidanceEnabled && (!session.transcript.isEmpty() || !session.recordingFiles.isEmpty()));
    // Cancel's visibility changes only when the notes start or stop. The meeting row's width then
    // changes, so its direction is measured again.
    if (m_cancelNotes->isVisibleTo(this) != m_controller.isCreatingFinalDocument()) {
        m_cancelNotes->setVisible(m_controller.isCreatingFinalDocument());
        updateButtonDirection();
    }
    m_downloadNotes->setEnabled(!session.finalDocument.isEmpty());
    m_notesToggle->setVisible(!session.finalDocument.isEmpty());
    m_notesText->setNotes(session.finalDocument);
    m_notesText->setVisible(m_notesToggle->isChecked() && !session.finalDocument.isEmpty());
    m_rebuild->setEnabled(!busy && !session.recordingFiles.isEmpty());

    syncRows();
    // syncRows() lists the first part at once, so a row count of 0 means the visible list really
    // is empty.
    const bool noPassages = m_passages->passages().rowCount() == 0;
    for (SymbolToolButton* button : {m_playRecording, m_recordingTranscript, m_recordingAudio})
        button->setVisible(m_selectedRecording.has_value());
    m_playRecording->setEnabled(!busy);
    m_recordingAudio->setEnabled(!busy);
    m_recordingTranscript->setEnabled(!noPassages);
    m_emptyNote->setVisible(noPassages);
    m_emptyNote->setText(m_selectedRecording
                             ? QStringLiteral("This recording has no linked transcript yet. Rebuild the transcript to link its passages.")
                             : QStringLiteral("No transcript yet. Stop recording to create it, or use Rebuild transcript to retry saved audio."));
    // The list gets the same busy state that the listen and audio handlers check.
    m_passages->passages().setBusy(busy);
    // Run here too, so that the play symbol follows a new selection even when the player has not
    // changed.
    syncPlayer();
}

void MeetingFilesView::syncPlayer()
{
    const std::optional<QString>& active = m_player->activeID();
    // The panel shows only while the player has something active.
    m_playerPanel->setVisible(active.has_value());
    // Keeps the range at least 0.1 seconds long. Example: a start of 12.5 with a duration of 0
    // gives 12.5 to 12.6, that is 12500 to 12600 on the slider.
    const double upper = std::max(m_player->duration(), m_player->startTime() + 0.1);
    // Blocks the slider's signals while it is set from the player, so these settings send nothing
    // to the handlers.
    const QSignalBlocker blocker(m_slider);
    m_slider->setRange(int(std::lround(m_player->startTime() * 1000)), int(std::lround(upper * 1000)));
    // Left alone while the user holds the handle, so that playback does not pull it from under the
    // pointer.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(m_player->position() * 1000)));
    m_positionLabel->setText(meetingdownloads::formatPlaybackTime(m_player->position()));
    m_durationLabel->setText(meetingdownloads::formatPlaybackTime(m_player->duration()));
    m_playerError->setVisible(m_player->error().has_value());
    m_playerError->setText(m_player->error().value_or(QString()));
    const bool playing = m_player->isPlaying();
    // Pause shows only when the player is playing the selected recording as a whole, whose id is
    // its file name. A passage playing from it still shows play.
    const QString symbol = playing && m_selectedRecording && active == m_selectedRecording ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    if (symbol != m_playRecording->symbol())
        m_playRecording->setSymbol(symbol);
    // The list is told which id is playing, or none while paused or stopped.
    m_passages->passages().setPlaying(playing ? active : std::nullopt);
}

std::optional<QList<MeetingTranscriptSegment>> MeetingFilesView::addedPassages(const MeetingSession& session) const
{
    const qsizetype shown = m_shownTranscript.size();
    // There are no incremental additions on the first sync, with rows already stale, when nothing
    // was added or something was removed, or when any shown passage differs from its counterpart.
    if (!m_hasShownSession || m_rowsStale || session.transcript.size() <= shown
        || !std::equal(m_shownTranscript.cbegin(), m_shownTranscript.cend(), session.transcript.cbegin()))
        return std::nullopt;
    const QList<MeetingTranscriptSegment> added = session.transcript.mid(shown);
    QSet<QUuid> addedIDs;
    for (const MeetingTranscriptSegment& passage : added) {
        // An added passage without a number as its start time cannot be placed by time, so the
        // list is rebuilt.
        if (std::isnan(passage.startTime))
            return std::nullopt;
        addedIDs.insert(passage.id);
    }
    // Two added passages sharing an id shrink the set, which also ends incremental insertion.
    if (addedIDs.size() != added.size())
        return std::nullopt;
    // A passage sharing its id with an earlier one, as only a damaged record has, lists them anew.
    for (const MeetingTranscriptSegment& passage : m_shownTranscript)
        if (addedIDs.contains(passage.id))
            return std::nullopt;
    // Claims that appeared or vanished as a whole change every link, so the list is rebuilt.
    if (session.recordingTranscriptIDs.has_value() != m_shownRecordingIDs.has_value())
        return std::nullopt;
    if (session.recordingTranscriptIDs) {
        // Each recording keeps the passages it had, in their order, and claims only added ones
        // besides: the links of the listed passages stay as they are.
        const QMap<QString, QList<QUuid>>& now = *session.recordingTranscriptIDs;
        const QMap<QString, QList<QUuid>>& before = *m_shownRecordingIDs;
        // A recording that no longer appears in the claims ends incremental insertion.
        for (auto recording = before.cbegin(); recording != before.cend(); ++recording)
            if (!now.contains(recording.key()))
                return std::nullopt;
        for (auto recording = now.cbegin(); recording != now.cend(); ++recording) {
            const QList<QUuid> had = before.value(recording.key());
            const QList<QUuid>& has = recording.value();
            // Each recording must keep its earlier claims as a prefix, in the same order.
            if (has.size() < had.size() || !std::equal(had.cbegin(), had.cend(), has.cbegin()))
                return std::nullopt;
            // Example: a recording that had claims [a, b] and now has [a, b, d] passes only when d
            // is one of the added passages.
            for (qsizetype i = had.size(); i < has.size(); ++i)
                if (!addedIDs.contains(has[i]))
                    return std::nullopt;
        }
    }
    return added;
}

void MeetingFilesView::insertRows(const QList<MeetingTranscriptSegment>& added)
{
    const MeetingSession& session = m_controller.session();
    const MeetingRecordingSections sections{session, m_offsets};
    MeetingPassageModel& model = m_passages->passages();
    // The list of one recording holds its passages by start time, any without a number last.
    if (m_selectedRecording && model.rowCount() > 0 && std::isnan(model.passageRow(model.rowCount() - 1).passage.startTime)) {
        m_rowsStale = true;
        return;
    }
    QList<PassageRow> rows;
    for (const MeetingTranscriptSegment& passage : added) {
        // With one recording chosen, only the added passages it claims join the list. When the
        // session has no claims, none join.
        if (m_selectedRecording
            && !(session.recordingTranscriptIDs && session.recordingTranscriptIDs->value(*m_selectedRecording).contains(passage.id)))
            continue;
        rows.append({passage, sections.audioLink(passage)});
    }
    if (m_listing) {
        // The list is still taking in the shown passages: the added ones join those still to
        // come, each at its place by start time, or the list starts again when one belongs
        // among the rows listed already.
        Listing& listing = *m_listing;
        // The listing takes the new sections and claims, so that the parts still to come get their
        // links from the current session.
        listing.sections = sections;
        listing.claims = sections.claimingRecordings();
        const auto earlier = [](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return a.startTime < b.startTime; };
        for (const PassageRow& row : std::as_const(rows)) {
            // The comparison is strict, so a start equal to the last listed one is still accepted.
            // Example: with the last listed start at 95.0, a passage at 96 joins the pending ones
            // and a passage at 90 relists everything.
            if (listing.listed > 0 && earlier(row.passage, std::as_const(listing.passages)[listing.listed - 1])) {
                m_rowsStale = true;
                return;
            }
        }
        for (const PassageRow& row : std::as_const(rows)) {
            // upper_bound searches only the passages not yet listed, and places a new one after
            // any with the same start.
            const auto place = std::upper_bound(listing.passages.cbegin() + listing.listed, listing.passages.cend(), row.passage, earlier);
            listing.passages.insert(place - listing.passages.cbegin(), row.passage);
        }
        return;
    }
    // With no listing in progress, the model inserts the rows itself.
    model.insertInOrder(rows);
}

void MeetingFilesView::syncRows()
{
    // Runs only when something has marked the rows stale. The flag is cleared first, so a later
    // change can set it again.
    if (!m_rowsStale)
        return;
    m_rowsStale = false;
    // The fields are the passages to list, the sections used for their links, the claims (filled
    // in below) and the count listed so far.
    Listing listing{visibleSegments(), MeetingRecordingSections{m_controller.session(), m_offsets}, {}, 0};
    listing.claims = listing.sections.claimingRecordings();
    // The rows listed already that begin the new list are given again at once: they stay as they
    // are, with only their links brought up to date.
    const MeetingPassageModel& model = m_passages->passages();
    // (Read through a constant list: the passages are the session's own, shared, not copied.)
    const QList<MeetingTranscriptSegment>& passages = listing.passages;
    // All of the shown rows must match the start of the new list, or none count. Example: 1500
    // rows shown and a new list of 1600 sharing those 1500 lists 1500 at once and 100 on the next
    // turn. A single difference lists 200 at once.
    qsizetype kept = std::min<qsizetype>(model.rowCount(), passages.size());
    for (qsizetype i = 0; i < kept; ++i) {
        if (model.passageRow(int(i)).passage != passages[i]) {
            kept = 0;
            break;
        }
    }
    m_listing = std::move(listing);
    // Listing starts again from 0, so the first call replaces the model's rows.
    listMorePassages(std::max(kept, filesViewFirstListed));
}

void MeetingFilesView::listMorePassages(qsizetype count)
{
    Listing& listing = *m_listing;
    const QList<MeetingTranscriptSegment>& passages = listing.passages;
    const qsizetype from = listing.listed;
    // Never takes more than remain. Example: 1600 passages with 1500 listed and a count of 2000
    // takes 100.
    const qsizetype taken = std::min(count, passages.size() - from);
    // Links for just this slice, found with the claims computed once for the whole listing.
    const QList<std::optional<PassageAudioLink>> links = listing.sections.audioLinks(passages, from, taken, listing.claims);
    QList<PassageRow> rows;
    rows.reserve(taken);
    for (qsizetype i = 0; i < taken; ++i)
        rows.append({passages[from + i], links[i]});
    MeetingPassageModel& model = m_passages->passages();
    // The first part replaces all rows; later parts append. Capacity is a quarter more than the
    // list plus 64. Example: 1000 passages reserve room for 1314 rows.
    if (from == 0) {
        model.setRows(std::move(rows));
        // Room for the whole list and for passages that arrive later, so that neither moves the
        // rows listed.
        model.reserve(listing.passages.size() + listing.passages.size() / 4 + 64);
    } else {
        model.appendRows(std::move(rows));
    }
    // The count advances only after the rows have reached the model, which insertRows() relies on
    // to tell listed passages from pending ones.
    listing.listed = from + taken;
    if (listing.listed < listing.passages.size()) {
        // The next part on the next turn, after what this one painted and any input waiting:
        // an event posted now is handled on the event loop's next pass.
        if (!std::exchange(m_listingQueued, true)) {
            // m_listingQueued allows at most one queued call. The call clears the flag first and
            // goes on only while a listing exists, since syncRows() may have started a new one in
            // the meantime. Qt drops a queued call whose context object has been destroyed.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_listingQueued = false;
                    if (m_listing)
                        listMorePassages(filesViewListedPerTurn);
                },
                Qt::QueuedConnection);
        }
    } else {
        // The listing is dropped once every passage is listed, so insertRows() then goes straight
        // to the model.
        m_listing.reset();
    }
}

#include "moc_MeetingFilesView.cpp"
