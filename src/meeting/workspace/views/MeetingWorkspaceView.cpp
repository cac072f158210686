/*
 * The screen of one open meeting: a header with Close, title, tab switcher, presentation button
 * and recording controls; a stack of panes for the Meeting, Transcripts and Setup tabs; an error
 * notice; and a status footer. The controller's changed signal drives refresh, which mirrors
 * title, error, status and recording state into these widgets. The Meeting pane is replaced once
 * its factory is set, the Transcripts pane is rebuilt on each selection, and the Setup tab is
 * built once, lazily. Closing awaits the controller's close before handing back through onClose.
 */
#include "meeting/workspace/views/MeetingWorkspaceView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingSegmentButton.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "meeting/presentation/views/MeetingPresentationCoordinator.h"
#include "meeting/workspace/MeetingLibraryListing.h"
#include "meeting/workspace/views/MeetingDocumentPreviewView.h"
#include "meeting/workspace/views/MeetingSetupTab.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "platform/UserDefaults.h"
#include "settings/views/ProgressSpinner.h"
#include "ui/AppTheme.h"
#include "ui/kit/GlassCircleButton.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/LoftPalette.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"

#include <QAccessible>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The Stop button: the pulsing dot, "Recording", the running time and the stop symbol in the
// inverse colour on a primary capsule.
class StopRecordingButton : public QAbstractButton {
public:
    StopRecordingButton(bool reduceMotion, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("meeting.session.stop"));
        setAccessibleName(QStringLiteral("Stop recording"));
        setToolTip(QStringLiteral("Stop recording and create the transcript"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(13, 11, 13, 11);
        row->setSpacing(7);
        m_dot = new MeetingRecordingIndicator(reduceMotion, this);
        row->addWidget(m_dot);
        row->addWidget(new KitLabel(QStringLiteral("Recording"), AppTheme::font(12, QFont::DemiBold), LoftPalette::inverseText(), this));
        QFont digits = AppTheme::font(12);
        digits.setStyleHint(QFont::Monospace);
        m_time = new KitLabel(QString(), digits, LoftPalette::inverseText(), this);
        m_time->setObjectName(QStringLiteral("meeting.session.elapsed"));
        row->addWidget(m_time);
        row->addWidget(new MeetingSymbolGlyph(QStringLiteral("stop.fill"), 12, LoftPalette::inverseText(), this));
        // Every child is made transparent to the mouse, so a press anywhere on the capsule, dot
        // and labels included, reaches the button and emits clicked; this covers the children that
        // exist at this point.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The time also becomes the accessible description, so assistive tools read the running time
    // along with the button's name.
    void setElapsed(const QString& text)
    {
        m_time->setText(text);
        setAccessibleDescription(text);
    }
    MeetingRecordingIndicator* dot() const { return m_dot; }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // The minimum equals the preferred size, so the capsule is never squeezed narrower than its
    // dot, labels and glyph.
    QSize minimumSizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box = rect();
        // A corner radius of half the height rounds both ends into a capsule; for a button 40
        // pixels high the radius is 20.
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(path, LoftPalette::primaryText().resolve(KitPainter::appearance(this)));
        // While pressed, a translucent grey layer painted over the fill gives the press feedback.
        if (isDown())
            painter.fillPath(path, QColor(128, 128, 128, 60));
    }

private:
    MeetingRecordingIndicator* m_dot;
    KitLabel* m_time;
};

// A centred, wrapped line of secondary text that stands in a tab until a real pane is supplied.
QWidget* placeholderPane(const QString& text, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    auto* label = new KitLabel(text, AppTheme::font(13), LoftPalette::secondaryText(), pane);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return pane;
}

// The default document chooser is a multi-file panel filtered to PDF, text and Markdown files.
// Cancelling yields an empty list, which is reported as nullopt.
std::optional<QStringList> chooseDocumentsWithPanel(QWidget* parent)
{
    const QStringList files = QFileDialog::getOpenFileNames(parent, QStringLiteral("Add background files"), QString(),
                                                            QStringLiteral("Documents (*.pdf *.txt *.text *.md *.markdown)"));
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

} // namespace

// The starting tab comes from WorkspaceTabs::initial, given whether the controller is recording
// and the session.
MeetingWorkspaceView::MeetingWorkspaceView(MeetingSessionController& controller, MeetingPresentationCoordinator& presentation,
                                           UserDefaults& defaults, UrlOpener& opener, std::function<void()> onClose, Options options,
                                           QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_presentation(presentation)
    , m_defaults(defaults)
    , m_opener(opener)
    , m_onClose(std::move(onClose))
    , m_options(std::move(options))
    , m_selectedTab(WorkspaceTabs::initial(controller.isRecording(), controller.session()))
{
    setObjectName(QStringLiteral("meeting.workspace"));
    // Options may supply their own chooser; without one the file panel above is used.
    if (!m_options.chooseDocuments)
        m_options.chooseDocuments = chooseDocumentsWithPanel;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1, this));

    m_panes = new QStackedWidget(this);
    m_setupPane = new QScrollArea(m_panes);
    m_setupPane->setObjectName(QStringLiteral("meeting.setup"));
    m_setupPane->setWidgetResizable(true);
    m_setupPane->setFrameShape(QFrame::NoFrame);
    m_setupPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_setupPane->viewport()->setAutoFillBackground(false);
    m_setupPane->setAccessibleName(QStringLiteral("Setup"));
    // The Setup tab's content is built a moment after the workspace first shows, or when the tab
    // is chosen before that: a recorded meeting opens on its Meeting tab, whose first frame the
    // Setup tab would slow.

    m_conversationPane = placeholderPane(QStringLiteral("The discussion flow, guidance and private chat of this meeting."), m_panes);
    m_conversationPane->setObjectName(QStringLiteral("meeting.conversation"));
    m_filesPane = placeholderPane(QStringLiteral("The transcript, recordings and downloads of this meeting."), m_panes);
    m_filesPane->setObjectName(QStringLiteral("meeting.files"));
    m_panes->addWidget(m_conversationPane);
    m_panes->addWidget(m_filesPane);
    // The stack order is Meeting, Transcripts, Setup; later swaps insert each replacement at its
    // predecessor's index, so this order holds.
    m_panes->addWidget(m_setupPane);
    column->addWidget(m_panes, 1);

    m_noticeRow = new QWidget(this);
    auto* noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(10, 10, 10, 10);
    m_notice = new MeetingInlineNotice(QString(), true, m_noticeRow);
    m_notice->setObjectName(QStringLiteral("meeting.error"));
    // Dismissing clears the controller's error with an empty string; refresh treats an empty
    // message like none and hides the row.
    m_notice->addDismissButton([this] { m_controller.reportError(QString()); });
    noticeLayout->addWidget(m_notice);
    column->addWidget(m_noticeRow);
    column->addWidget(buildFooter());

    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingWorkspaceView::refresh);
    // Seeding the previous states keeps the first refresh from seeing an already running or
    // starting recording as new. Otherwise it would force the Meeting tab over the chosen starting
    // tab.
    m_wasRecording = m_controller.isRecording();
    m_wasStarting = m_controller.isStarting();
    // Tab factories are installed before the first selection, so the starting tab shows its real
    // pane where one is supplied.
    if (m_options.installTabs)
        m_options.installTabs(*this);
    // Selecting the starting tab builds the Setup tab at once, or a fresh Transcripts pane, when
    // that is the tab chosen.
    selectTab(m_selectedTab);
    refresh();

}

void MeetingWorkspaceView::paintEvent(QPaintEvent* event)
{
    // std::exchange sets the flag and returns its old value, so only the first paint schedules
    // afterFirstPaint; every later paint finds it already true.
    QWidget::paintEvent(event);
    // A zero timer started here runs on the event loop's next pass, after this paint.
    if (!std::exchange(m_painted, true))
        QTimer::singleShot(0, this, &MeetingWorkspaceView::afterFirstPaint);
}

void MeetingWorkspaceView::afterFirstPaint()
{
    // The guidance of the current point, then the automatic first plan: weighing the guidance
    // reads the whole meeting, so it waits until the workspace has shown.
    m_controller.refreshFacilitatorGuidance(false);
    m_controller.scheduleAutomaticDiscussionPlan();
    // The Setup tab is built a moment later, once the tab shown has finished opening, so that
    // choosing it only shows it. On the turn after, what the Transcripts tab (built afresh
    // whenever it is chosen) would be the first in the process to load is loaded.
    QTimer::singleShot(250, this, [this] {
        // setupTab builds the tab only if an earlier selection of Setup has not already done so,
        // so this call changes nothing when the user got there first.
        setupTab();
        // The Transcripts warm-up runs only when a Transcripts factory is installed; the
        // placeholder has nothing to prepare.
        if (m_factories.contains(WorkspaceTab::files))
            QTimer::singleShot(0, this, [this] { MeetingFilesView::prepareFirstUse(*this); });
    });
}

QWidget* MeetingWorkspaceView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("meeting.header"));
    // The header keeps a fixed 60-pixel height whatever the controls in it.
    header->setFixedHeight(60);
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(12, 10, 12, 10);
    m_headerRow->setSpacing(10);

    m_close = new LoftPillButton(QStringLiteral("Close"), QStringLiteral("chevron.left"), false, false, header);
    m_close->setObjectName(QStringLiteral("meeting.session.close"));
    m_close->setAccessibleName(QStringLiteral("Close meeting"));
    m_close->setToolTip(QStringLiteral("Save this meeting and return to the meeting list"));
    // The task closeMeeting returns is not awaited here; the click only starts the close.
    connect(m_close, &QAbstractButton::clicked, this, [this] { closeMeeting(); });
    m_headerRow->addWidget(m_close);

    m_title = new KitLabel(QString(), AppTheme::font(15, QFont::DemiBold), LoftPalette::primaryText(), header);
    m_title->setObjectName(QStringLiteral("meeting.session.heading"));
    m_title->setElideMode(Qt::ElideRight);
    m_headerRow->addWidget(m_title);

    auto* switcher = new OutlinedCard(14, 3, header);
    switcher->setObjectName(QStringLiteral("meeting.tabs"));
    switcher->contentLayout()->setSpacing(4);
    // One segment button per tab, all in the switcher: auto-exclusive buttons that share a parent
    // uncheck each other when one is checked.
    for (const WorkspaceTab tab : WorkspaceTabs::all()) {
        auto* button = new MeetingSegmentButton(WorkspaceTabs::label(tab), switcher);
        button->setAutoExclusive(true);
        button->setObjectName(WorkspaceTabs::identifier(tab));
        button->setAccessibleName(WorkspaceTabs::label(tab));
        // A screen reader toggles the tab rather than clicking it: either way it becomes checked.
        connect(button, &QAbstractButton::toggled, this, [this, tab](bool checked) {
            if (checked)
                selectTab(tab);
        });
        switcher->contentLayout()->addWidget(button);
        // This map lets selectTab check the matching button when a tab is chosen from code.
        m_tabButtons.insert(tab, button);
    }
    switcher->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_headerRow->addWidget(switcher);
    m_headerRow->addStretch(1);
    m_headerRow->addSpacing(4);

    auto* present = new GlassCircleButton(QStringLiteral("arrow.up.right.square"), 32, QStringLiteral("Open presentation"), header);
    present->setObjectName(QStringLiteral("meeting.presentation.open"));
    present->setToolTip(QStringLiteral("Open the public discussion window to share"));
    // The presentation coordinator opens its window for this meeting's controller.
    connect(present, &QAbstractButton::clicked, this, [this] { m_presentation.open(m_controller); });
    m_headerRow->addWidget(present);

    // An empty holder for the Start, Stop or processing control, which refreshRecordingControls
    // fills and refills.
    m_recording = new QWidget(header);
    m_recording->setObjectName(QStringLiteral("meeting.session.recordingControls"));
    auto* recordingLayout = new QHBoxLayout(m_recording);
    recordingLayout->setContentsMargins(0, 0, 0, 0);
    m_headerRow->addWidget(m_recording);
    return header;
}

QWidget* MeetingWorkspaceView::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("meeting.footer"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1, footer));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(8);
    // The spinner is shown only while the controller is busy, as set in refresh.
    m_spinner = new ProgressSpinner(12, footer);
    row->addWidget(m_spinner);
    m_status = new KitLabel(QString(), AppTheme::font(10), LoftPalette::secondaryText(), footer);
    m_status->setObjectName(QStringLiteral("meeting.footer.status"));
    m_status->setElideMode(Qt::ElideRight);
    // The status text takes the spare width and is cut off with an ellipsis when it is too long.
    row->addWidget(m_status, 1);
    row->addWidget(new MeetingSymbolGlyph(QStringLiteral("externaldrive"), 9, LoftPalette::secondaryText(), footer));
    row->addWidget(new KitLabel(QStringLiteral("Local meeting files"), AppTheme::font(10), LoftPalette::secondaryText(), footer));
    column->addLayout(row);
    return footer;
}

void MeetingWorkspaceView::setTabFactory(WorkspaceTab tab, TabFactory factory)
{
    // A Transcripts factory is only stored, to be used at the next rebuild; a Meeting factory runs
    // at once and its pane takes the placeholder's place.
    m_factories.insert(tab, std::move(factory));
    if (tab == WorkspaceTab::conversation) {
        QWidget* pane = m_factories.value(tab)(m_controller, *this);
        pane->setObjectName(QStringLiteral("meeting.conversation"));
        // Inserting before removing keeps the pane at the same index in the stack; the old pane is
        // deleted later from the event loop rather than now.
        m_panes->insertWidget(m_panes->indexOf(m_conversationPane), pane);
        m_panes->removeWidget(m_conversationPane);
        m_conversationPane->deleteLater();
        m_conversationPane = pane;
    }
    // Selecting again makes the stack show the new pane when the Meeting tab is current, since the
    // pane it showed was removed.
    selectTab(m_selectedTab);
}

MeetingSetupTab* MeetingWorkspaceView::setupTab()
{
    // Built once: later calls return the same tab. The design editor's width is the tab's width at
    // this moment less 40.
    if (!m_setup) {
        m_setup = new MeetingSetupTab(m_controller, m_setupPane);
        m_setupPane->setWidget(m_setup);
        m_setup->setAutoFillBackground(false);
        connect(m_setup, &MeetingSetupTab::importRequested, this, &MeetingWorkspaceView::showImportPanel);
        connect(m_setup, &MeetingSetupTab::previewRequested, this, &MeetingWorkspaceView::showDocumentPreview);
        // The design editor edits the application's designs and opens this meeting's presentation.
        m_setup->setDesignEditor(new MeetingDesignView(m_setup->width() - 40, m_presentation.themes(), [this] { m_presentation.open(m_controller); },
                                                       m_options.designOptions, m_setup));
    }
    return m_setup;
}

QWidget* MeetingWorkspaceView::tabPane(WorkspaceTab tab) const
{
    switch (tab) {
    case WorkspaceTab::conversation:
        return m_conversationPane;
    case WorkspaceTab::files:
        return m_filesPane;
    case WorkspaceTab::setup:
        return m_setupPane;
    }
    // Reached only for a value outside the three tabs.
    return nullptr;
}

// The new pane comes from the Transcripts factory when one is installed, or a placeholder
// otherwise; it replaces the old pane at its index, and the old one is deleted later.
void MeetingWorkspaceView::rebuildFilesPane()
{
    // The Transcripts tab starts afresh each time it is selected.
    QWidget* fresh = m_factories.contains(WorkspaceTab::files)
        ? m_factories.value(WorkspaceTab::files)(m_controller, *this)
        : placeholderPane(QStringLiteral("The transcript, recordings and downloads of this meeting."), m_panes);
    fresh->setObjectName(QStringLiteral("meeting.files"));
    m_panes->insertWidget(m_panes->indexOf(m_filesPane), fresh);
    m_panes->removeWidget(m_filesPane);
    m_filesPane->deleteLater();
    m_filesPane = fresh;
}

void MeetingWorkspaceView::selectTab(WorkspaceTab tab)
{
    // The Transcripts pane is rebuilt when coming from another tab, or when the stack shows
    // something else; choosing it again while it is shown keeps the pane as it is.
    if (tab == WorkspaceTab::files && (m_selectedTab != WorkspaceTab::files || m_panes->currentWidget() != m_filesPane))
        rebuildFilesPane();
    // Choosing Setup before the delayed build builds it now.
    if (tab == WorkspaceTab::setup)
        setupTab();
    m_selectedTab = tab;
    m_panes->setCurrentWidget(tabPane(tab));
    for (auto it = m_tabButtons.begin(); it != m_tabButtons.end(); ++it) {
        // Signals are blocked because setChecked(true) would emit toggled and call selectTab
        // again.
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(it.key() == tab);
    }
}

MeetingColumnWidths MeetingWorkspaceView::columnWidths(double paneWidth) const
{
    // Stored widths override the defaults of 280 for the flow column and 320 for the chat column;
    // resolve fits them to the pane width.
    const double flow = m_defaults.optionalDouble(QStringLiteral("quillVoiceMeetingFlowWidth")).value_or(280);
    const double chat = m_defaults.optionalDouble(QStringLiteral("quillVoiceMeetingChatWidth")).value_or(320);
    return MeetingColumnWidths::resolve(paneWidth, flow, chat);
}

void MeetingWorkspaceView::refresh()
{
    const MeetingSession& session = m_controller.session();
    m_title->setText(session.title);
    m_title->setToolTip(session.title);

    // A recording that starts (or is being started) brings the Meeting tab forward.
    const bool recording = m_controller.isRecording();
    const bool starting = m_controller.isStarting();
    // Only a change from off to on moves to the Meeting tab. Example: recording goes from false to
    // true and the Meeting tab is selected; later refreshes while recording leave the user's tab
    // alone.
    if ((recording && !m_wasRecording) || (starting && !m_wasStarting))
        selectTab(WorkspaceTab::conversation);
    m_wasRecording = recording;
    m_wasStarting = starting;

    const std::optional<QString>& error = m_controller.errorMessage();
    // An empty message counts as no error, which is how the notice's dismiss button hides it.
    const bool showError = error.has_value() && !error->isEmpty();
    m_noticeRow->setVisible(showError);
    if (showError)
        m_notice->setText(*error);
    m_spinner->setVisible(m_controller.isBusy());
    m_status->setText(m_controller.statusMessage());
    // Close stays disabled while a close is in progress; applyCompact then labels it Saving… in
    // the wide layout.
    m_close->setEnabled(!m_isClosing);
    applyCompact();
    refreshRecordingControls();
}

void MeetingWorkspaceView::refreshRecordingControls()
{
    RecordingControls wanted = RecordingControls::start;
    // Busy states take precedence over recording: starting, stopping or transcribing show the
    // processing capsule even while the controller reports recording.
    if (m_controller.isTranscribing() || m_controller.isStopping() || m_controller.isStarting())
        wanted = RecordingControls::processing;
    else if (m_controller.isRecording())
        wanted = RecordingControls::stop;

    QLayout* layout = m_recording->layout();
    // The controls are recreated only when their kind changes; otherwise the existing widgets are
    // updated below, so the Stop button is not rebuilt on every change.
    if (wanted != m_shownControls) {
        // Each item's widget is deleted with the item, which empties the holder before the new
        // control is added.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_shownControls = wanted;
        if (wanted == RecordingControls::processing) {
            auto* capsule = new OutlinedCard(20, 0, m_recording);
            capsule->setObjectName(QStringLiteral("meeting.session.processing"));
            capsule->contentLayout()->setContentsMargins(12, 10, 12, 10);
            capsule->contentLayout()->setSpacing(7);
            capsule->contentLayout()->addWidget(new ProgressSpinner(12, capsule));
            auto* text = new KitLabel(QString(), AppTheme::font(12, QFont::DemiBold), LoftPalette::primaryText(), capsule);
            text->setObjectName(QStringLiteral("meeting.session.processingText"));
            capsule->contentLayout()->addWidget(text);
            layout->addWidget(capsule);
        } else if (wanted == RecordingControls::stop) {
            auto* stop = new StopRecordingButton(m_options.reduceMotion, m_recording);
            connect(stop, &QAbstractButton::clicked, this, [this] { m_controller.stopRecording(false); });
            layout->addWidget(stop);
        } else {
            auto* start = new LoftPillButton(QStringLiteral("Start recording"), QStringLiteral("record.circle"), true, false, m_recording);
            start->setObjectName(QStringLiteral("meeting.session.start"));
            start->setToolTip(QStringLiteral("Record audio now; create the transcript when you stop"));
            connect(start, &QAbstractButton::clicked, this, &MeetingWorkspaceView::startRecording);
            layout->addWidget(start);
        }
    }
    if (wanted == RecordingControls::processing) {
        // The text follows the same precedence: transcribing, then stopping, then starting.
        auto* text = m_recording->findChild<KitLabel*>(QStringLiteral("meeting.session.processingText"));
        text->setText(m_controller.isTranscribing() ? QStringLiteral("Transcribing…")
                                                    : (m_controller.isStopping() ? QStringLiteral("Saving…") : QStringLiteral("Starting…")));
        m_recording->findChild<QWidget*>(QStringLiteral("meeting.session.processing"))->setToolTip(m_controller.recordingStatusText());
    } else if (wanted == RecordingControls::stop) {
        // The cast holds because the stop kind only ever adds a StopRecordingButton under this
        // name.
        auto* stop = static_cast<StopRecordingButton*>(m_recording->findChild<QAbstractButton*>(QStringLiteral("meeting.session.stop")));
        stop->setElapsed(formatMeetingDuration(m_controller.elapsedSeconds()));
    } else {
        // Start is disabled while the controller is busy.
        m_recording->findChild<QAbstractButton*>(QStringLiteral("meeting.session.start"))->setEnabled(!m_controller.isBusy());
    }
}

void MeetingWorkspaceView::startRecording()
{
    // Recording needs the consent switch. Without it, the Setup tab where that switch lives is
    // shown, the error explains what to do, and nothing is started.
    if (!m_controller.session().consentAcknowledged) {
        selectTab(WorkspaceTab::setup);
        m_controller.reportError(QString::fromUtf8("Before recording, confirm \u201cI have informed participants and have permission to record\u201d "
                                                   "in Setup, then press Start recording again."));
        return;
    }
    // The Meeting tab is chosen before the controller starts, so it is in front when recording
    // begins.
    selectTab(WorkspaceTab::conversation);
    m_controller.startRecording();
}

QCoro::Task<> MeetingWorkspaceView::closeMeeting()
{
    // The view may be destroyed while the close is awaited, so the guarded pointer is checked
    // before any member is touched.
    QPointer<MeetingWorkspaceView> self(this);
    m_isClosing = true;
    // Refreshing disables Close and labels it Saving… for the duration of the close.
    refresh();
    const bool saved = co_await m_controller.close();
    if (!self)
        co_return;
    // After a successful save, the presentation window is closed and onClose hands control back. A
    // failed close leaves the meeting open and enables Close again.
    if (saved) {
        m_presentation.close();
        m_onClose();
        co_return;
    }
    m_isClosing = false;
    refresh();
}

void MeetingWorkspaceView::showImportPanel()
{
    const std::optional<QStringList> files = m_options.chooseDocuments(this);
    // A cancelled or empty choice imports nothing.
    if (files && !files->isEmpty())
        m_controller.importDocuments(*files);
}

void MeetingWorkspaceView::showDocumentPreview(const MeetingReference& reference)
{
    // One sheet at a time: a new reference replaces the one shown.
    if (m_preview)
        m_preview->close();
    // The preview opens at the reference's page, or at page 1 when it names none.
    m_preview = new MeetingDocumentPreviewView(reference, m_controller.session(), m_controller.meetingFolder(), reference.page.value_or(1),
                                               m_opener, this);
    // Closing the sheet deletes it.
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->open();
}

void MeetingWorkspaceView::applyCompact()
{
    // Below compactHeaderWidth, the Close button loses its text and keeps only the chevron, and
    // the title drops to 14 points and at most 180 pixels wide; otherwise it is 15 points and at
    // most 260.
    const bool compact = width() < compactHeaderWidth;
    m_compact = compact;
    m_headerRow->setSpacing(compact ? 8 : 10);
    m_close->setLabel(compact ? QString() : (m_isClosing ? QStringLiteral("Saving…") : QStringLiteral("Close")), QStringLiteral("chevron.left"));
    // The accessible name is set again so the icon-only button still reads as Close meeting.
    m_close->setAccessibleName(QStringLiteral("Close meeting"));
    m_title->setFont(AppTheme::font(compact ? 14 : 15, QFont::DemiBold));
    m_title->setMinimumWidth(80);
    m_title->setMaximumWidth(compact ? 180 : 260);
}

void MeetingWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize re-evaluates the compact layout against the new width.
    applyCompact();
}

#include "moc_MeetingWorkspaceView.cpp"
