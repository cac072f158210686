/*
 * Builds the meeting setup tab: details and plan cards in one column, files and recording settings
 * in another, and a slot below for the design editor. Every user edit goes through editSession,
 * which copies the controller's session, changes the copy and hands it back; the controller's
 * changed signal runs refresh, which writes the session into the widgets only where they differ,
 * so edits do not bounce back. Document rows are rebuilt only when the list of document ids
 * changes, and file drops pass through dropFiles, which refuses them while the controller is busy.
 */
#include "meeting/workspace/views/MeetingSetupTab.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/LoftPalette.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/OutlinedCard.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A wrapped label in the secondary text colour at the given point size.
KitLabel* caption(const QString& text, int size, QWidget* parent)
{
    auto* label = new KitLabel(text, AppTheme::font(size), LoftPalette::secondaryText(), parent);
    label->setWordWrap(true);
    return label;
}

// The dashed drop zone of the background files: a button that opens the panel on click and takes
// file drops, also while it is disabled.
class MeetingDropZone : public QAbstractButton {
public:
    using DropHandler = std::function<bool(const QList<QUrl>&)>;

    MeetingDropZone(DropHandler onDrop, QWidget* parent)
        : QAbstractButton(parent)
        , m_onDrop(std::move(onDrop))
    {
        setObjectName(QStringLiteral("meeting.documents.import"));
        setAccessibleName(QStringLiteral("Drop files or click to browse"));
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
        column->addWidget(new MeetingSymbolGlyph(QStringLiteral("doc.badge.plus"), 23, this), 0, Qt::AlignHCenter);
        column->addWidget(new KitLabel(QStringLiteral("Drop files or click to browse"), AppTheme::font(14, QFont::DemiBold),
                                       LoftPalette::primaryText(), this),
                          0, Qt::AlignHCenter);
        column->addWidget(new KitLabel(QStringLiteral("PDF, text and Markdown"), AppTheme::font(13), LoftPalette::secondaryText(), this), 0,
                          Qt::AlignHCenter);
        // Clicks on the glyph and labels pass through to the button, so the whole zone clicks.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(80);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

    bool isDropTarget() const { return m_dropTarget; }
    // Never shorter than the 80-pixel minimum.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 80)); }

protected:
    // Qt does not deliver drops to disabled widgets; the zone takes them through the event
    // itself so that a drop while busy is refused with its message.
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // Only drags carrying URLs are accepted; others are refused but still not passed to
            // the base class.
            if (drag->mimeData()->hasUrls()) {
                m_dropTarget = true;
                update();
                drag->acceptProposedAction();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_dropTarget = false;
            update();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            m_dropTarget = false;
            update();
            // The handler decides; a refused drop is ignored, so the drag source sees no copy.
            if (m_onDrop(drop->mimeData()->urls()))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return QAbstractButton::event(event);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The drop target shows a hairline fill; at rest the window colour is used at 55 % of its
        // alpha.
        QColor fill = m_dropTarget ? LoftPalette::hairline().resolve(appearance) : LoftPalette::windowBase().resolve(appearance);
        if (!m_dropTarget)
            fill.setAlphaF(fill.alphaF() * 0.55);
        QPainterPath path;
        path.addRoundedRect(box, 11, 11);
        painter.fillPath(path, fill);
        QPen pen(m_dropTarget ? LoftPalette::primaryText().resolve(appearance) : LoftPalette::hairline().resolve(appearance), 1);
        pen.setDashPattern({5, 4});
        painter.setPen(pen);
        painter.drawPath(path);
        // A faint grey veil over the whole zone marks it as disabled.
        if (!isEnabled())
            painter.fillPath(path, QColor(128, 128, 128, 30));
    }

private:
    DropHandler m_onDrop;
    bool m_dropTarget = false;
};

} // namespace

MeetingSetupTab::MeetingSetupTab(MeetingSessionController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("meeting.setup.content"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(20);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new KitLabel(QStringLiteral("Meeting setup"), AppTheme::font(23, QFont::DemiBold), LoftPalette::primaryText(), this));
    heading->addWidget(caption(QStringLiteral("Prepare the discussion, manage files and style your presentation."), 13, this));
    outer->addLayout(heading);

    // Kept so resizeEvent can stack the columns; both columns stretch equally.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    m_columns->addLayout(left, 1);
    m_columns->addLayout(right, 1);
    outer->addLayout(m_columns);

    // Meeting details.
    auto* details = new LoftSectionCard(QStringLiteral("Meeting details"), std::nullopt, 22, 16, this);
    details->bodyLayout()->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    // Adds a labelled field to row 0 of the grid at the given column and returns the editor for
    // its member.
    auto addField = [&](int column, const QString& label, const QString& name) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(7);
        cell->addWidget(new KitLabel(label, AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), details));
        auto* field = new QLineEdit(details);
        field->setObjectName(name);
        field->setPlaceholderText(label);
        field->setAccessibleName(label);
        cell->addWidget(OutlinedCard::formTextField(field, details));
        grid->addLayout(cell, 0, column);
        return field;
    };
    m_title = addField(0, QStringLiteral("Meeting title"), QStringLiteral("meeting.session.title"));
    m_company = addField(1, QStringLiteral("Company / client"), QStringLiteral("meeting.session.company"));
    details->bodyLayout()->addLayout(grid);
    details->bodyLayout()->addWidget(
        new KitLabel(QStringLiteral("What would you like to explore?"), AppTheme::font(12, QFont::Medium), LoftPalette::secondaryText(), details));
    auto* objectiveCard = new OutlinedCard(10, 10, details);
    m_objective = new QPlainTextEdit(objectiveCard);
    m_objective->setObjectName(QStringLiteral("meeting.session.objective"));
    m_objective->setAccessibleName(QStringLiteral("What would you like to explore?"));
    m_objective->setFont(AppTheme::font(13));
    m_objective->setFrameShape(QFrame::NoFrame);
    m_objective->viewport()->setAutoFillBackground(false);
    m_objective->setMinimumHeight(64);
    m_objective->setMaximumHeight(80);
    objectiveCard->contentLayout()->addWidget(m_objective);
    details->bodyLayout()->addWidget(objectiveCard);
    left->addWidget(details);

    // textEdited fires only for user edits, not for setText in refresh, so refresh never writes a
    // value back.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { editSession([&](MeetingSession& s) { s.title = text; }); });
    connect(m_company, &QLineEdit::textEdited, this, [this](const QString& text) { editSession([&](MeetingSession& s) { s.company = text; }); });
    // textChanged also fires for setPlainText in refresh; comparing with the session stops that
    // from making a second edit.
    connect(m_objective, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_objective->toPlainText();
        if (text != m_controller.session().objective)
            editSession([&](MeetingSession& s) { s.objective = text; });
    });

    // Discussion plan.
    auto* plan = new LoftSectionCard(QStringLiteral("Discussion plan"), std::nullopt, 22, 16, this);
    // Its status, prepare control and reset button stand apart as the other cards' items do.
    plan->bodyLayout()->setSpacing(10);
    m_planStatus = caption(QString(), 13, plan);
    m_planStatus->setObjectName(QStringLiteral("meeting.runsheet.status"));
    plan->bodyLayout()->addWidget(m_planStatus);
    plan->bodyLayout()->addWidget(new MeetingPrepareButton(m_controller, plan));
    m_reset = new QPushButton(QStringLiteral("Reset discussion points"), plan);
    MeetingSymbolTint::follow(m_reset, QStringLiteral("trash"), 16, LoftPalette::primaryText());
    m_reset->setObjectName(QStringLiteral("meeting.runsheet.reset"));
    m_reset->setAccessibleName(QStringLiteral("Reset discussion points"));
    connect(m_reset, &QPushButton::clicked, this, &MeetingSetupTab::askToReset);
    plan->bodyLayout()->addWidget(m_reset, 0, Qt::AlignLeft);
    left->addWidget(plan);
    left->addStretch();

    // Background files.
    auto* files = new LoftSectionCard(std::nullopt, std::nullopt, 22, 16, this);
    files->bodyLayout()->setSpacing(10);
    files->bodyLayout()->addWidget(new MeetingSectionHeading(QStringLiteral("Background files"), QStringLiteral("doc.on.doc"), files));
    // A drop goes to dropFiles; a click only emits importRequested.
    auto* zone = new MeetingDropZone([this](const QList<QUrl>& urls) { return dropFiles(urls); }, files);
    connect(zone, &QAbstractButton::clicked, this, &MeetingSetupTab::importRequested);
    m_dropZone = zone;
    files->bodyLayout()->addWidget(zone);
    m_documentRows = new QVBoxLayout;
    m_documentRows->setSpacing(0);
    files->bodyLayout()->addLayout(m_documentRows);
    right->addWidget(files);

    // Recording and chat.
    auto* settings = new LoftSectionCard(std::nullopt, std::nullopt, 22, 16, this);
    settings->bodyLayout()->setSpacing(10);
    settings->bodyLayout()->addWidget(new MeetingSectionHeading(QStringLiteral("Recording & chat"), QStringLiteral("slider.horizontal.3"), settings));
    settings->bodyLayout()->addWidget(caption(QStringLiteral("Audio and transcript are saved to Transcripts and History after you stop."), 13, settings));
    m_cloud = new QCheckBox(QStringLiteral("AI meeting assistance"), settings);
    m_cloud->setObjectName(QStringLiteral("meeting.cloud.enabled"));
    m_cloud->setAccessibleName(m_cloud->text());
    m_cloud->setFont(AppTheme::font(13));
    settings->bodyLayout()->addWidget(m_cloud);
    settings->bodyLayout()->addWidget(caption(QStringLiteral("AI refreshes private guidance as your topics, files and completed transcripts change, "
                                                             "using relevant text with OpenAI; each point's private notes are sent "
                                                             "with these requests. Audio stays on this computer."),
                                              12, settings));
    m_consent = new QCheckBox(QStringLiteral("I have informed participants and have permission to record"), settings);
    m_consent->setObjectName(QStringLiteral("meeting.consent"));
    m_consent->setAccessibleName(m_consent->text());
    m_consent->setFont(AppTheme::font(12));
    settings->bodyLayout()->addWidget(m_consent);
    // clicked fires only for the user, not for setChecked in refresh.
    connect(m_cloud, &QCheckBox::clicked, this, [this](bool on) { editSession([&](MeetingSession& s) { s.cloudGuidanceEnabled = on; }); });
    connect(m_consent, &QCheckBox::clicked, this, [this](bool on) { editSession([&](MeetingSession& s) { s.consentAcknowledged = on; }); });
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(12);
    auto* logo = new LoftPillButton(QStringLiteral("Presentation logo…"), QStringLiteral("photo"), false, false, settings);
    logo->setObjectName(QStringLiteral("meeting.logo.choose"));
    connect(logo, &QAbstractButton::clicked, this, [this] { m_controller.choosePresentationLogo(); });
    logoRow->addWidget(logo);
    auto* removeLogo = new QToolButton(settings);
    removeLogo->setObjectName(QStringLiteral("meeting.logo.remove"));
    removeLogo->setText(QStringLiteral("Remove"));
    removeLogo->setAutoRaise(true);
    removeLogo->setFont(AppTheme::font(12));
    // Clears the logo from the session, then asks the controller to save.
    connect(removeLogo, &QToolButton::clicked, this, [this] {
        editSession([](MeetingSession& s) { s.logoFileName.reset(); });
        m_controller.save();
    });
    m_removeLogo = removeLogo;
    logoRow->addWidget(removeLogo);
    logoRow->addStretch();
    settings->bodyLayout()->addLayout(logoRow);
    settings->bodyLayout()->addWidget(
        caption(QStringLiteral("Share the separate presentation window to keep your notes and chat private."), 12, settings));
    right->addWidget(settings);
    right->addStretch();

    // Stays empty until setDesignEditor adds the editor.
    m_designSlot = new QVBoxLayout;
    m_designSlot->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_designSlot);
    outer->addStretch();
    m_outer = outer;

    // Every controller change refreshes the widgets; the first call fills them now.
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingSetupTab::refresh);
    refresh();
}

void MeetingSetupTab::editSession(const std::function<void(MeetingSession&)>& change)
{
    // The whole session is copied, changed and replaced on each edit.
    MeetingSession session = m_controller.session();
    change(session);
    m_controller.setSession(std::move(session));
}

void MeetingSetupTab::refresh()
{
    const MeetingSession& session = m_controller.session();
    // A text put in from the meeting shows from its first letter: setText leaves the cursor at
    // the end, which scrolls a long title out of the field on the left.
    for (const auto& [field, text] : {std::pair{m_title, session.title}, std::pair{m_company, session.company}}) {
        // Equal fields are skipped so typing is not disturbed; a focused field keeps its cursor.
        if (field->text() == text)
            continue;
        field->setText(text);
        if (!field->hasFocus())
            field->setCursorPosition(0);
    }
    if (m_objective->toPlainText() != session.objective)
        m_objective->setPlainText(session.objective);
    // setChecked does not emit clicked, so no edit follows.
    m_cloud->setChecked(session.cloudGuidanceEnabled);
    m_consent->setChecked(session.consentAcknowledged);
    // Three topics read "3 discussion points ready in Meeting."
    m_planStatus->setText(session.topics.isEmpty()
                              ? QStringLiteral("Prepare questions from your objective and files, or add them in Meeting.")
                              : QString::number(session.topics.size()) + QStringLiteral(" discussion points ready in Meeting."));
    m_reset->setEnabled(!session.topics.isEmpty());
    // Disabled while busy; drops still arrive through event() and are refused by dropFiles with a
    // message.
    m_dropZone->setEnabled(!m_controller.isBusy());
    m_removeLogo->setVisible(session.logoFileName.has_value());
    rebuildDocuments();
}

void MeetingSetupTab::rebuildDocuments()
{
    QList<QUuid> ids;
    for (const MeetingDocument& document : m_controller.session().documents)
        ids.append(document.id);
    // Rows are rebuilt only when the ids or their order change.
    if (ids == m_shownDocuments)
        return;
    m_shownDocuments = ids;
    // Deletes each row widget with its children, then the layout item.
    while (QLayoutItem* item = m_documentRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MeetingDocument& document : m_controller.session().documents) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("meeting.documents.row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(8);
        auto* open = new QToolButton(row);
        open->setObjectName(QStringLiteral("meeting.documents.preview"));
        open->setAutoRaise(true);
        open->setAccessibleName(document.name);
        open->setCursor(Qt::PointingHandCursor);
        auto* openLayout = new QHBoxLayout(open);
        openLayout->setContentsMargins(0, 0, 0, 0);
        openLayout->setSpacing(7);
        openLayout->addWidget(new MeetingSymbolGlyph(QStringLiteral("doc.text"), 14, open), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* name = new KitLabel(document.name, AppTheme::font(13, QFont::Medium), LoftPalette::primaryText(), open);
        name->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(new KitLabel(QString::number(document.pages.size()) + QStringLiteral(" searchable pages / sections"), AppTheme::font(11),
                                      LoftPalette::secondaryText(), open));
        openLayout->addLayout(texts, 1);
        // Lets clicks on the glyph and labels reach the button.
        for (QWidget* child : open->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The tool button's own size hint ignores its layout; this keeps wrapped names from being
        // cut off.
        open->setMinimumHeight(openLayout->sizeHint().height());
        const QUuid id = document.id;
        const QString documentName = document.name;
        // The first page's number, or none for a document without pages.
        const std::optional<int> firstPage = document.pages.isEmpty() ? std::nullopt : std::optional<int>(document.pages.first().number);
        // The lambda captures copies of the values because the session's document list may be
        // replaced.
        connect(open, &QToolButton::clicked, this, [this, id, documentName, firstPage] {
            MeetingReference reference;
            reference.documentID = id;
            reference.documentName = documentName;
            reference.page = firstPage;
            emit previewRequested(reference);
        });
        layout->addWidget(open, 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("meeting.documents.remove"));
        remove->setAutoRaise(true);
        MeetingSymbolTint::follow(remove, QStringLiteral("xmark"), 9, LoftPalette::secondaryText());
        remove->setAccessibleName(QStringLiteral("Remove ") + document.name);
        remove->setToolTip(QStringLiteral("Remove ") + document.name);
        // Removal is by id, so the row needs no index.
        connect(remove, &QToolButton::clicked, this, [this, id] { m_controller.removeDocument(id); });
        layout->addWidget(remove, 0, Qt::AlignTop);
        m_documentRows->addWidget(row);
    }
}

bool MeetingSetupTab::dropFiles(const QList<QUrl>& urls)
{
    // Checked first: the drop is refused with a message, and event() then ignores it.
    if (m_controller.isBusy()) {
        m_controller.reportError(QStringLiteral("Wait for the current meeting action to finish before adding files."));
        return false;
    }
    QStringList paths;
    // Only local files with a non-empty path are imported; other URLs are skipped.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    if (paths.isEmpty())
        m_controller.reportError(QStringLiteral("The dropped files could not be read. Use Browse to choose PDF or text files."));
    else
        m_controller.importDocuments(paths);
    // A drop with any URL counts as taken, also when none were local and the error was shown.
    return !urls.isEmpty();
}

void MeetingSetupTab::setDesignEditor(MeetingDesignView* editor)
{
    m_designEditor = editor;
    m_designSlot->addWidget(editor);
    // The width less the 20-pixel padding on each side.
    editor->setAvailableWidth(width() - 40);
}

void MeetingSetupTab::askToReset()
{
    // Built once and reused; the erase button is captured to tell it from Cancel.
    if (!m_resetDialog) {
        m_resetDialog = new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset all discussion points?"),
                                        QStringLiteral("This removes all discussion points, their AI guidance, private notes and covered states. "
                                                       "Your documents, recordings, transcripts and chat are kept. You can then prepare a new plan."),
                                        QMessageBox::NoButton, this);
        m_resetDialog->setObjectName(QStringLiteral("meeting.runsheet.resetDialog"));
        auto* erase = m_resetDialog->addButton(QStringLiteral("Delete all discussion points"), QMessageBox::DestructiveRole);
        erase->setObjectName(QStringLiteral("meeting.runsheet.resetConfirm"));
        m_resetDialog->addButton(QMessageBox::Cancel);
        // Window-modal and opened with open(), so this returns at once and the answer comes
        // through buttonClicked.
        m_resetDialog->setWindowModality(Qt::WindowModal);
        connect(m_resetDialog, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* button) {
            if (button == erase)
                m_controller.resetDiscussionPoints();
        });
    }
    m_resetDialog->open();
}

void MeetingSetupTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At most 1320 wide, centred in the area.
    const int side = std::max(20, (width() - 1320) / 2 + 20);
    m_outer->setContentsMargins(side, 20, side, 20);
    const bool sideBySide = width() >= sideBySideWidth;
    // The direction changes only when the width crosses sideBySideWidth.
    if (sideBySide != m_sideBySide) {
        m_sideBySide = sideBySide;
        m_columns->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The design editor is offered the whole tab area less its padding.
    if (m_designEditor)
        m_designEditor->setAvailableWidth(width() - 40);
    // The scroll area sizes its content by the minimum; wrapped texts need their height for
    // this width.
    const int needed = heightForWidth(width());
    // heightForWidth returns a negative value when the layout has no height for width, which is
    // skipped.
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

#include "moc_MeetingSetupTab.cpp"
