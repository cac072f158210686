/*
 * Builds the live meeting's guidance column. It holds a header with a menu for prompt size and
 * automatic following, and a scrolling page with the current point's prompt, a tabbed panel of AI
 * guidance and private notes, reference cards, a collapsible saved transcript and a collapsible
 * final document. A bottom bar steps through the points. Every controller change runs sync, which
 * refreshes each part from the session, and edits to notes go back to the controller as a whole
 * changed session. Prompt size and following are kept in the user defaults. Transcript passages go
 * into one plain-text document through a queue that a zero-interval timer drains in batches.
 */
#include "meeting/files/views/MeetingGuidanceView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingCardPainter.h"
#include "meeting/files/views/MeetingFormattedNotes.h"
#include "meeting/files/views/MeetingSegmentButton.h"
#include "platform/UserDefaults.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/SymbolToolButton.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Passages listed as soon as the transcript shows (more than fill the box), then per turn of the
// event loop until all are listed.
constexpr qsizetype listedAtOnce = 100;
// Each timeout of the zero-interval timer lists at most this many more queued passages.
constexpr qsizetype listedPerTurn = 100;
// How far below its place a new point's prompt starts as it comes in.
constexpr int promptOffset = 8;

// Builds a 13-pixel symbol beside a wrapping semibold title. The title and the trailing stretch
// both have a factor of 1, so they split any spare width and a short title stays at the left.
QWidget* sectionHeading(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new MeetingSymbolGlyph(symbol, 13, heading);
    row->addWidget(icon);
    auto* text = new KitLabel(title, AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), heading);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->addStretch(1);
    return heading;
}

// "h:mm:ss" from an hour up, else "mm:ss"; seconds cut toward zero, below zero as 0.
QString meetingDuration(double seconds)
{
    // NaN, infinity and anything at or below zero become 0 before the cast. For example, 3725.9
    // becomes 3725, which is 1 hour, 2 minutes and 5 seconds, giving "1:02:05". An input of 65
    // gives "01:05".
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 hours = total / 3600, minutes = (total % 3600) / 60, rest = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

// A panel on a rounded rectangle with a hairline edge.
// The AI guidance text: long, wrapped and selectable. A label finds its natural size by laying
// its whole text out at several widths, which for a long guidance is most of the cost of showing
// it; the panel gives the text its width and asks its height for that width, so a few lines'
// worth of the type stands in for the natural size.
class GuidanceTextLabel : public KitLabel {
public:
    using KitLabel::KitLabel;
    // With an average character width of 7 and no margins, the hint is 420 pixels wide and one
    // line tall, and the minimum is 84 wide.
    QSize sizeHint() const override { return hint(60); }
    QSize minimumSizeHint() const override { return hint(12); }

private:
    // Both the contents margins and margin() are added, and margin() is counted once for each
    // side.
    QSize hint(int characters) const
    {
        const QMargins margins = contentsMargins();
        return QSize(fontMetrics().averageCharWidth() * characters + margins.left() + margins.right() + 2 * margin(),
                     fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin());
    }
};

// Resolves the card fill and the hairline against the widget's appearance on every paint, so a
// change between light and dark shows at the next repaint. Child widgets are laid out on top of
// the panel.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = KitPainter::appearance(this);
        QPainter painter(this);
        meetingcard::paint(painter, *this,
                           {m_radius, LoftPalette::cardFill().resolve(appearance), QColor(), LoftPalette::hairline().resolve(appearance), QColor()});
    }

private:
    qreal m_radius;
};

// A document reference: its title and excerpt on an outlined card.
class ReferenceCard : public QAbstractButton {
public:
    // The title row and the excerpt ignore the mouse, so a press anywhere on the card reaches the
    // button itself, and its clicked signal opens the reference.
    ReferenceCard(const MeetingReference& reference, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("meeting.reference"));
        setAccessibleName(MeetingGuidanceView::referenceTitle(reference));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(5);
        auto* titleRow = new QWidget(this);
        titleRow->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* titleLayout = new QHBoxLayout(titleRow);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(6);
        auto* title = new KitLabel(MeetingGuidanceView::referenceTitle(reference), AppTheme::font(13, QFont::DemiBold),
                                   LoftPalette::primaryText(), titleRow);
        title->setWordWrap(true);
        // The symbol stays level with the title's first line when the title wraps.
        auto* glyph = new MeetingSymbolGlyph(QStringLiteral("doc.text.magnifyingglass"), 13, titleRow);
        glyph->setObjectName(QStringLiteral("meeting.reference.symbol"));
        auto* glyphColumn = new QVBoxLayout();
        // The top margin is half the gap between the title's line height and the glyph's height. A
        // 17-pixel line and a 13-pixel glyph give 2 pixels; a glyph taller than the line gives 0.
        glyphColumn->setContentsMargins(0, std::max(0, (QFontMetrics(title->font()).height() - glyph->height()) / 2), 0, 0);
        glyphColumn->addWidget(glyph);
        glyphColumn->addStretch(1);
        titleLayout->addLayout(glyphColumn);
        titleLayout->addWidget(title, 1);
        layout->addWidget(titleRow);
        if (!reference.excerpt.isEmpty()) {
            // At most four lines of the excerpt.
            auto* excerpt = new KitLabel(reference.excerpt, AppTheme::font(13), LoftPalette::secondaryText(), this);
            excerpt->setWordWrap(true);
            excerpt->setAttribute(Qt::WA_TransparentForMouseEvents);
            excerpt->setMaximumHeight(QFontMetrics(excerpt->font()).lineSpacing() * 4);
            excerpt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            layout->addWidget(excerpt);
        }
    }

protected:
    // The focus ring is inset by one pixel and rounded at 14 to sit just inside the outlined card.
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = KitPainter::appearance(this);
        QPainter painter(this);
        meetingcard::paintOutlined(painter, *this, LoftPalette::windowBase().resolve(appearance), LoftPalette::hairline().resolve(appearance));
        // Reached with Tab and opened with Space: the ring shows where the keyboard is.
        if (hasFocus())
            KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 14), appearance);
    }
};

// A disclosure section's control: the expansion chevron, the section's symbol and its label (13
// semibold, secondary ink), all one button.
class DisclosureButton : public QToolButton {
public:
    // Checked means expanded. Toggling repaints because paintEvent picks the chevron's direction
    // from isChecked.
    DisclosureButton(const QString& text, const QString& symbol, QWidget* parent)
        : QToolButton(parent)
        , m_symbol(symbol)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setAutoRaise(true);
        setFont(AppTheme::font(13, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::toggled, this, [this] { update(); });
    }

    // The width is the 12-pixel chevron, 6, the 13-pixel symbol, 6, the text's advance and 4
    // spare. For text 150 wide in a 16-pixel-high font, that is 191 × 24. The minimum equals the
    // hint, so a layout never squeezes the label.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(chevron + spacing + symbolSize + spacing + metrics.horizontalAdvance(text()) + 4, std::max(metrics.height(), symbolSize) + 8);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Appearance appearance = KitPainter::appearance(this);
        const QColor ink = LoftPalette::secondaryText().resolve(appearance);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = QRect(0, (height() - chevron) / 2, chevron, chevron);
        // Both text roles of the palette take the secondary ink, so the style's arrow matches the
        // symbol and the label in either appearance.
        arrow.palette.setColor(QPalette::ButtonText, ink);
        arrow.palette.setColor(QPalette::WindowText, ink);
        style()->drawPrimitive(isChecked() ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow, &painter, this);
        int x = chevron + spacing;
        // The symbol is tinted at the device pixel ratio, so it stays sharp on high-density
        // screens.
        painter.drawPixmap(x, (height() - symbolSize) / 2, Icons::tinted(m_symbol, symbolSize, ink, devicePixelRatioF()));
        x += symbolSize + spacing;
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
            KitPainter::focusRing(painter, ring, appearance);
        }
    }

private:
    static constexpr int chevron = 12;
    static constexpr int spacing = 6;
    static constexpr int symbolSize = 13;
    QString m_symbol;
};

} // namespace

// Passing GuidanceText::later holds the guidance text back: sync leaves the label untouched until
// showGuidanceText is called.
MeetingGuidanceView::MeetingGuidanceView(MeetingSessionController& controller, UserDefaults& defaults,
                                         std::function<void(const MeetingReference&)> openReference, QWidget* parent,
                                         GuidanceText guidanceText)
    : QWidget(parent)
    , m_controller(controller)
    , m_defaults(defaults)
    , m_openReference(std::move(openReference))
    , m_holdGuidanceText(guidanceText == GuidanceText::later)
{
    setObjectName(QStringLiteral("meeting.guidance"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header with the appearance menu.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 22, 24, 14);
    header->addWidget(sectionHeading(QStringLiteral("Current discussion"), QStringLiteral("text.bubble"), this), 1);
    m_appearance = new SymbolToolButton(QStringLiteral("textformat.size"), QStringLiteral("Prompt text size and automatic scrolling"), this);
    m_appearance->setObjectName(QStringLiteral("meeting.prompt.appearance"));
    m_appearance->setPopupMode(QToolButton::InstantPopup);
    m_appearance->setAutoRaise(true);
    auto* menu = new QMenu(m_appearance);
    QAction* follow = menu->addAction(QStringLiteral("Follow the current topic"));
    follow->setCheckable(true);
    follow->setChecked(autoScroll());
    connect(follow, &QAction::toggled, this, &MeetingGuidanceView::setAutoScroll);
    // The check mark is re-read from the defaults each time the menu opens, so it matches a value
    // changed by another view. Toggling writes straight to the defaults.
    connect(menu, &QMenu::aboutToShow, this, [this, follow] { follow->setChecked(autoScroll()); });
    connect(menu->addAction(QStringLiteral("Larger text")), &QAction::triggered, this, &MeetingGuidanceView::largerText);
    connect(menu->addAction(QStringLiteral("Smaller text")), &QAction::triggered, this, &MeetingGuidanceView::smallerText);
    connect(menu->addAction(QStringLiteral("Reset text size")), &QAction::triggered, this, &MeetingGuidanceView::resetTextSize);
    m_appearance->setMenu(menu);
    header->addWidget(m_appearance);
    layout->addLayout(header);

    // The scrolling page.
    m_page = new QScrollArea(this);
    m_page->setObjectName(QStringLiteral("meeting.guidance.page"));
    m_page->setAccessibleName(QStringLiteral("Current discussion"));
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_page);
    // Given to the page while it is empty: the page measures what it is given, and the column is
    // measured where it is shown.
    m_page->setWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 0, 24, 28);
    stack->setSpacing(24);

    // The prompt panel: an empty state, or the current point.
    m_prompt = new QWidget(content);
    m_prompt->setObjectName(QStringLiteral("current-prompt"));
    auto* promptLayout = new QVBoxLayout(m_prompt);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    // syncPrompt keeps exactly one of this empty state and the point prompt visible.
    m_emptyPrompt = new QWidget(m_prompt);
    auto* emptyLayout = new QVBoxLayout(m_emptyPrompt);
    emptyLayout->setContentsMargins(0, 20, 0, 20);
    emptyLayout->setSpacing(18);
    auto* quote = new MeetingSymbolGlyph(QStringLiteral("quote.bubble"), 34, m_emptyPrompt);
    emptyLayout->addWidget(quote, 0, Qt::AlignLeft);
    auto* headline = new KitLabel(QStringLiteral("Make room for a better conversation."), AppTheme::font(28, QFont::Medium),
                                  LoftPalette::primaryText(), m_emptyPrompt);
    headline->setWordWrap(true);
    emptyLayout->addWidget(headline);
    auto* hint = new KitLabel(QStringLiteral("Set the objective, add your documents and prepare the run sheet. You can also add discussion "
                                             "points by hand."),
                              AppTheme::font(13), LoftPalette::secondaryText(), m_emptyPrompt);
    hint->setWordWrap(true);
    emptyLayout->addWidget(hint);
    promptLayout->addWidget(m_emptyPrompt);

    m_pointPrompt = new QWidget(m_prompt);
    auto* pointLayout = new QVBoxLayout(m_pointPrompt);
    pointLayout->setContentsMargins(0, 0, 0, 0);
    pointLayout->setSpacing(17);
    auto* sectionRow = new QHBoxLayout;
    m_section = new KitLabel(QString(), AppTheme::font(13, QFont::DemiBold), LoftPalette::secondaryText(), m_pointPrompt);
    m_section->setObjectName(QStringLiteral("meeting.prompt.section"));
    sectionRow->addWidget(m_section);
    sectionRow->addStretch(1);
    m_coveredGlyph = new MeetingSymbolGlyph(QStringLiteral("checkmark.circle.fill"), 13, m_pointPrompt);
    sectionRow->addWidget(m_coveredGlyph);
    m_coveredLabel = new KitLabel(QString(), AppTheme::font(13, QFont::DemiBold), LoftPalette::secondaryText(), m_pointPrompt);
    m_coveredLabel->setObjectName(QStringLiteral("meeting.prompt.state"));
    sectionRow->addWidget(m_coveredLabel);
    pointLayout->addLayout(sectionRow);
    m_title = new KitLabel(QString(), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), m_pointPrompt);
    m_title->setWordWrap(true);
    pointLayout->addWidget(m_title);
    m_question = new KitLabel(QString(), AppTheme::font(28, QFont::Medium), LoftPalette::primaryText(), m_pointPrompt);
    m_question->setObjectName(QStringLiteral("meeting.prompt.question"));
    m_question->setWordWrap(true);
    // Only the question and the detail can be selected with the mouse; the title and the section
    // line cannot.
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pointLayout->addWidget(m_question);
    m_detail = new KitLabel(QString(), AppTheme::font(13), LoftPalette::secondaryText(), m_pointPrompt);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pointLayout->addWidget(m_detail);
    promptLayout->addWidget(m_pointPrompt);
    stack->addWidget(m_prompt);

    // The notes and guidance panel.
    auto* panel = new RoundedPanel(22, content);
    panel->setObjectName(QStringLiteral("meeting.guidance.panel"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    panelLayout->setSpacing(12);
    auto* tabRow = new QHBoxLayout;
    // The two segment buttons act as tabs. selectNotesTab sets both checked states, one on and one
    // off, each time.
    auto* strip = new OutlinedCard(14, 3, panel);
    strip->contentLayout()->setSpacing(4);
    auto* guidanceTab = new MeetingSegmentButton(QStringLiteral("AI Guidance"), strip);
    guidanceTab->setObjectName(QStringLiteral("meeting.guidance.tab"));
    auto* notesTab = new MeetingSegmentButton(QStringLiteral("Your notes"), strip);
    notesTab->setObjectName(QStringLiteral("meeting.notes.tab"));
    m_guidanceTab = guidanceTab;
    m_notesTab = notesTab;
    strip->contentLayout()->addWidget(guidanceTab);
    strip->contentLayout()->addWidget(notesTab);
    connect(guidanceTab, &QAbstractButton::clicked, this, [this] { selectNotesTab(NotesTab::guidance); });
    connect(notesTab, &QAbstractButton::clicked, this, [this] { selectNotesTab(NotesTab::notes); });
    tabRow->addWidget(strip);
    tabRow->addStretch(1);
    m_refresh = new SymbolToolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh AI Guidance"), panel);
    m_refresh->setObjectName(QStringLiteral("meeting.guidance.refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh AI guidance using the current point, documents, notes and completed transcripts"));
    m_refresh->setFixedSize(24, 24);
    m_refresh->setAutoRaise(true);
    // The button is enabled only while isRefreshEnabled holds, and sync rechecks that on every
    // controller change.
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_controller.refreshFacilitatorGuidance(true); });
    tabRow->addWidget(m_refresh);
    panelLayout->addLayout(tabRow);

    m_guidancePane = new QWidget(panel);
    auto* guidanceLayout = new QVBoxLayout(m_guidancePane);
    guidanceLayout->setContentsMargins(0, 0, 0, 0);
    guidanceLayout->setSpacing(12);
    m_guidance = new GuidanceTextLabel(QString(), AppTheme::font(14), LoftPalette::primaryText(), m_guidancePane);
    m_guidance->setObjectName(QStringLiteral("meeting.guidance.text"));
    m_guidance->setWordWrap(true);
    m_guidance->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    guidanceLayout->addWidget(m_guidance);
    auto* statusRow = new QWidget(m_guidancePane);
    statusRow->setObjectName(QStringLiteral("meeting.guidance.status"));
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(7);
    // A range of 0 to 0 turns the progress bar into an indeterminate busy indicator. sync shows it
    // only while guidance is being prepared.
    auto* spinner = new QProgressBar(statusRow);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    spinner->setAccessibleName(QStringLiteral("Preparing guidance"));
    m_spinner = spinner;
    statusLayout->addWidget(spinner);
    m_status = new KitLabel(QString(), AppTheme::font(12), LoftPalette::secondaryText(), statusRow);
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status, 1);
    guidanceLayout->addWidget(statusRow);
    panelLayout->addWidget(m_guidancePane);

    m_notesPane = new QWidget(panel);
    auto* notesLayout = new QVBoxLayout(m_notesPane);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(10);
    m_notesHint = new KitLabel(QStringLiteral("Select a discussion point to add your private notes."), AppTheme::font(13),
                               LoftPalette::secondaryText(), m_notesPane);
    m_notesHint->setWordWrap(true);
    notesLayout->addWidget(m_notesHint);
    m_notesEditorBox = new QWidget(m_notesPane);
    auto* editorLayout = new QVBoxLayout(m_notesEditorBox);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(10);
    auto* notesCard = new OutlinedCard(14, 12, m_notesEditorBox);
    // Each edit emits textChanged and so calls writeNotes. Text that syncNotes sets is kept out by
    // the m_updatingNotes flag.
    m_notes = new QPlainTextEdit(notesCard);
    m_notes->setObjectName(QStringLiteral("meeting.prompt.notes"));
    m_notes->setAccessibleName(QStringLiteral("Private notes"));
    m_notes->setFont(AppTheme::font(13));
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->viewport()->setAutoFillBackground(false);
    m_notes->setMinimumHeight(85);
    m_notes->setMaximumHeight(150);
    m_notes->setTabChangesFocus(true);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &MeetingGuidanceView::writeNotes);
    notesCard->contentLayout()->addWidget(m_notes);
    editorLayout->addWidget(notesCard);
    auto* notesFoot = new KitLabel(QStringLiteral("Private to this workspace. Add your own notes at any time."), AppTheme::font(13),
                                   LoftPalette::secondaryText(), m_notesEditorBox);
    notesFoot->setWordWrap(true);
    editorLayout->addWidget(notesFoot);
    notesLayout->addWidget(m_notesEditorBox);
    panelLayout->addWidget(m_notesPane);
    stack->addWidget(panel);

    // The point's references.
    m_references = new QWidget(content);
    m_referenceLayout = new QVBoxLayout(m_references);
    m_referenceLayout->setContentsMargins(0, 0, 0, 0);
    m_referenceLayout->setSpacing(10);
    m_referenceLayout->addWidget(sectionHeading(QStringLiteral("Document references"), QStringLiteral("link"), m_references));
    stack->addWidget(m_references);

    // The saved transcript.
    auto* transcriptSection = new QWidget(content);
    auto* transcriptLayout = new QVBoxLayout(transcriptSection);
    transcriptLayout->setContentsMargins(0, 0, 0, 0);
    transcriptLayout->setSpacing(0);
    m_transcriptToggle = new DisclosureButton(QString(), QStringLiteral("text.alignleft"), transcriptSection);
    m_transcriptToggle->setObjectName(QStringLiteral("meeting.transcript.disclosure"));
    connect(m_transcriptToggle, &QToolButton::toggled, this, &MeetingGuidanceView::setShowTranscript);
    transcriptLayout->addWidget(m_transcriptToggle, 0, Qt::AlignLeft);
    m_transcriptContent = new QWidget(transcriptSection);
    auto* transcriptContentLayout = new QVBoxLayout(m_transcriptContent);
    transcriptContentLayout->setContentsMargins(0, 12, 0, 0);
    transcriptContentLayout->setSpacing(14);
    m_transcriptEmpty = new KitLabel(QStringLiteral("The transcript is created after you stop recording. You can download it from Files and "
                                                    "find the recording in History."),
                                     AppTheme::font(13), LoftPalette::secondaryText(), m_transcriptContent);
    m_transcriptEmpty->setWordWrap(true);
    transcriptContentLayout->addWidget(m_transcriptEmpty);
    // One read-only plain-text document for every passage: its layout measures only the passages
    // in view, so a two-hour meeting costs what fits in the box.
    m_transcriptList = new QPlainTextEdit(m_transcriptContent);
    m_transcriptList->setObjectName(QStringLiteral("meeting.transcript.list"));
    m_transcriptList->setAccessibleName(QStringLiteral("Saved transcript"));
    m_transcriptList->setReadOnly(true);
    m_transcriptList->setUndoRedoEnabled(false);
    m_transcriptList->setFrameShape(QFrame::NoFrame);
    m_transcriptList->viewport()->setAutoFillBackground(false);
    m_transcriptList->setMaximumHeight(240);
    m_transcriptList->setFont(AppTheme::font(13));
    m_transcriptList->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    transcriptContentLayout->addWidget(m_transcriptList);
    // A zero interval fires on the next turn of the event loop once pending events are handled. A
    // long transcript is therefore listed in batches between other work, never in one long block.
    m_listTimer = new QTimer(this);
    m_listTimer->setInterval(0);
    connect(m_listTimer, &QTimer::timeout, this, [this] { listQueuedPassages(listedPerTurn); });
    m_transcriptDownload = new LoftPillButton(QStringLiteral("Download transcript…"), QStringLiteral("arrow.down.doc"), false, false,
                                              m_transcriptContent);
    m_transcriptDownload->setObjectName(QStringLiteral("meeting.transcript.download"));
    connect(m_transcriptDownload, &QAbstractButton::clicked, this, [this] { m_controller.exportTranscript(); });
    transcriptContentLayout->addWidget(m_transcriptDownload, 0, Qt::AlignLeft);
    transcriptLayout->addWidget(m_transcriptContent);
    stack->addWidget(transcriptSection);

    // The final document.
    m_documentSection = new QWidget(content);
    auto* documentLayout = new QVBoxLayout(m_documentSection);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_documentToggle = new DisclosureButton(QStringLiteral("Formatted meeting document"), QStringLiteral("doc.richtext"), m_documentSection);
    m_documentToggle->setObjectName(QStringLiteral("meeting.document.disclosure"));
    connect(m_documentToggle, &QToolButton::toggled, this, &MeetingGuidanceView::setShowDocument);
    documentLayout->addWidget(m_documentToggle, 0, Qt::AlignLeft);
    m_documentContent = new QWidget(m_documentSection);
    auto* documentContentLayout = new QVBoxLayout(m_documentContent);
    documentContentLayout->setContentsMargins(0, 12, 0, 0);
    documentContentLayout->setSpacing(12);
    m_documentText = new MeetingFormattedNotes(m_documentContent);
    m_documentText->setObjectName(QStringLiteral("meeting.document.text"));
    documentContentLayout->addWidget(m_documentText);
    auto* documentDownload = new LoftPillButton(QStringLiteral("Download meeting document…"), QStringLiteral("arrow.down.doc"), false, false,
                                                m_documentContent);
    documentDownload->setObjectName(QStringLiteral("meeting.document.download"));
    connect(documentDownload, &QAbstractButton::clicked, this, [this] { m_controller.exportMeetingNotes(); });
    documentContentLayout->addWidget(documentDownload, 0, Qt::AlignLeft);
    documentLayout->addWidget(m_documentContent);
    stack->addWidget(m_documentSection);
    stack->addStretch(1);
    layout->addWidget(m_page, 1);

    // The bottom bar.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("meeting.guidance.bar"));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(10);
    m_previous = new LoftPillButton(QStringLiteral("Previous"), QStringLiteral("arrow.left"), false, false, m_bar);
    m_previous->setObjectName(QStringLiteral("meeting.topic.previous"));
    m_previous->setToolTip(QStringLiteral("Previous discussion point"));
    m_previous->setAccessibleName(QStringLiteral("Previous discussion point"));
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_controller.showPreviousTopic(); });
    bar->addWidget(m_previous);
    m_covered = new LoftPillButton(QStringLiteral("Mark covered"), QStringLiteral("checkmark"), false, false, m_bar);
    m_covered->setObjectName(QStringLiteral("meeting.topic.covered"));
    // Toggles the current point: a covered point is reopened with false, and any other status is
    // marked covered with true. If no point is current, nothing happens.
    connect(m_covered, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<MeetingTopic> topic = currentTopic())
            m_controller.setTopic(topic->id, topic->status != MeetingTopicStatus::covered);
    });
    bar->addWidget(m_covered);
    bar->addStretch(1);
    m_next = new LoftPillButton(QStringLiteral("Next"), QStringLiteral("arrow.right"), true, false, m_bar);
    m_next->setObjectName(QStringLiteral("meeting.topic.next"));
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_controller.showNextTopic(); });
    bar->addWidget(m_next);
    layout->addWidget(m_bar);

    // The column's motions, each easing in and out.
    m_promptMotion = new QVariantAnimation(this);
    m_promptMotion->setDuration(350);
    m_promptMotion->setEasingCurve(QEasingCurve::InOutQuad);
    m_promptMotion->setStartValue(0.0);
    m_promptMotion->setEndValue(1.0);
    connect(m_promptMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { showPromptPart(value.toDouble()); });
    // Removing the effect at the end stops the fully shown prompt from going on being drawn
    // through an opacity effect.
    connect(m_promptMotion, &QVariantAnimation::finished, this, [this] { m_pointPrompt->setGraphicsEffect(nullptr); });
    m_guidanceTextMotion = new QVariantAnimation(this);
    m_guidanceTextMotion->setDuration(300);
    m_guidanceTextMotion->setEasingCurve(QEasingCurve::InOutQuad);
    m_guidanceTextMotion->setStartValue(0.0);
    m_guidanceTextMotion->setEndValue(1.0);
    connect(m_guidanceTextMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The effect is looked up on every step because setGuidanceText may already have removed
        // it or replaced it.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_guidance->graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    connect(m_guidanceTextMotion, &QVariantAnimation::finished, this, [this] { m_guidance->setGraphicsEffect(nullptr); });
    // The motion drives the page's vertical scroll bar value, and follow sets its start and end
    // for each run.
    m_followMotion = new QPropertyAnimation(m_page->verticalScrollBar(), "value", this);
    m_followMotion->setDuration(450);
    m_followMotion->setEasingCurve(QEasingCurve::InOutQuad);

    // The calls below run after every widget exists, because each one touches the widgets built
    // above. The first sync also sets m_firstSync false, which keeps later syncs from treating the
    // opening state as a change.
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingGuidanceView::sync);
    applyTextSize();
    selectNotesTab(NotesTab::guidance);
    setShowTranscript(false);
    setShowDocument(false);
    sync();
}

// Both numbers are zero-padded to two digits: 3 of 12 gives "Section 03 / 12", while 100 stays
// "100".
QString MeetingGuidanceView::positionText(int position, int count)
{
    return QStringLiteral("Section %1 / %2").arg(position, 2, 10, QLatin1Char('0')).arg(count, 2, 10, QLatin1Char('0'));
}

QString MeetingGuidanceView::referenceTitle(const MeetingReference& reference)
{
    // A page number adds " · p. N", so page 4 of a document named Plan gives "Plan · p. 4".
    // Without a page number, the name is used alone.
    if (reference.page)
        return reference.documentName + QStringLiteral(" · p. ") + QString::number(*reference.page);
    return reference.documentName;
}

double MeetingGuidanceView::textSize() const
{
    // A stored NaN or infinity falls back to the default. Any finite value is returned as stored,
    // even outside the minimum and maximum, and applyTextSize clamps it.
    const std::optional<double> stored = m_defaults.optionalDouble(QString::fromLatin1(promptSizeKey));
    return stored && std::isfinite(*stored) ? *stored : defaultTextSize;
}

bool MeetingGuidanceView::autoScroll() const
{
    // When nothing is stored yet, following is on.
    return m_defaults.optionalBool(QString::fromLatin1(autoScrollKey)).value_or(true);
}

void MeetingGuidanceView::setAutoScroll(bool on)
{
    m_defaults.setBool(QString::fromLatin1(autoScrollKey), on);
}

void MeetingGuidanceView::setTextSize(double size)
{
    m_defaults.setDouble(QString::fromLatin1(promptSizeKey), size);
    applyTextSize();
}

void MeetingGuidanceView::largerText()
{
    // Grows in steps of 2 and stops at the maximum, so a size one below the maximum goes to the
    // maximum. The result is stored before it is applied.
    setTextSize(std::min(textSize() + 2, maximumTextSize));
}

void MeetingGuidanceView::smallerText()
{
    // Shrinks in steps of 2 and stops at the minimum.
    setTextSize(std::max(textSize() - 2, minimumTextSize));
}

void MeetingGuidanceView::resetTextSize()
{
    setTextSize(defaultTextSize);
}

void MeetingGuidanceView::applyTextSize()
{
    // Whatever is stored is drawn, within what a font can be.
    const int pixels = int(std::lround(std::clamp(textSize(), 1.0, 400.0)));
    // A stored 27.6 rounds to 28 pixels, and 0.2 clamps to 1. Only the question follows this size;
    // the title and the detail keep their fixed fonts.
    m_question->setFont(AppTheme::font(pixels, QFont::Medium));
}

void MeetingGuidanceView::selectNotesTab(NotesTab tab)
{
    m_tab = tab;
    m_guidanceTab->setChecked(tab == NotesTab::guidance);
    m_notesTab->setChecked(tab == NotesTab::notes);
    m_guidancePane->setVisible(tab == NotesTab::guidance);
    m_notesPane->setVisible(tab == NotesTab::notes);
    // Refresh applies only to guidance, so it hides with the notes tab.
    m_refresh->setVisible(tab == NotesTab::guidance);
}

void MeetingGuidanceView::setShowTranscript(bool shown)
{
    m_showTranscript = shown;
    // When the call comes from the toggle's own toggled signal, the states already match.
    // Otherwise setChecked emits toggled, which re-enters once and then finds them equal.
    if (m_transcriptToggle->isChecked() != shown)
        m_transcriptToggle->setChecked(shown);
    m_transcriptContent->setVisible(shown);
    // The transcript is built only while the section is open, and sync skips it otherwise. A
    // collapsed transcript therefore costs nothing until it is first opened.
    if (shown)
        syncTranscript();
}

void MeetingGuidanceView::setShowDocument(bool shown)
{
    m_showDocument = shown;
    if (m_documentToggle->isChecked() != shown)
        m_documentToggle->setChecked(shown);
    m_documentContent->setVisible(shown);
}

bool MeetingGuidanceView::isRefreshEnabled() const
{
    // Refresh needs cloud guidance on for the session and no guidance preparation, start, stop or
    // transcription under way.
    return m_controller.session().cloudGuidanceEnabled && !m_controller.isPreparingFacilitatorGuidance() && !m_controller.isStarting()
           && !m_controller.isStopping() && !m_controller.isTranscribing();
}

std::optional<MeetingTopic> MeetingGuidanceView::currentTopic() const
{
    const MeetingSession& session = m_controller.session();
    // Returns no topic when no point is current or when the current ID matches none of the
    // session's topics. A match is returned by value.
    if (!session.currentTopicID)
        return std::nullopt;
    for (const MeetingTopic& topic : session.topics)
        if (topic.id == *session.currentTopicID)
            return topic;
    return std::nullopt;
}

void MeetingGuidanceView::sync()
{
    const MeetingSession& session = m_controller.session();
    const std::optional<MeetingTopic> topic = currentTopic();
    syncPrompt(topic);

    if (!m_holdGuidanceText)
        setGuidanceText(m_controller.facilitatorGuidanceText());
    m_status->setText(m_controller.facilitatorGuidanceStatus());
    m_spinner->setVisible(m_controller.isPreparingFacilitatorGuidance());
    m_refresh->setEnabled(isRefreshEnabled());
    syncNotes(topic);
    syncReferences(topic);
    // The passage count updates even while the section is collapsed, and the accessible name
    // follows the visible label.
    m_transcriptToggle->setText(QStringLiteral("Saved transcript · %1 passages").arg(session.transcript.size()));
    m_transcriptToggle->setAccessibleName(m_transcriptToggle->text());
    if (m_showTranscript)
        syncTranscript();
    syncDocument();

    // With no points at all, the whole bar is disabled. Mark covered hides whenever no point is
    // current.
    m_bar->setEnabled(!session.topics.isEmpty());
    m_covered->setVisible(topic.has_value());
    if (topic) {
        const bool covered = topic->status == MeetingTopicStatus::covered;
        m_covered->setLabel(covered ? QStringLiteral("Reopen") : QStringLiteral("Mark covered"),
                            covered ? QStringLiteral("arrow.uturn.backward") : QStringLiteral("checkmark"));
    }

    // A new current point (not on first display) brings its prompt in, and the page follows it
    // back to the prompt.
    const std::optional<QUuid> currentID = session.currentTopicID;
    // m_firstSync keeps the first sync from animating or scrolling. A change to no current point
    // brings nothing in, but it still scrolls to the prompt area if following is on.
    const bool pointChanged = !m_firstSync && currentID != m_shownTopicID;
    if (pointChanged && topic)
        bringInPrompt();
    if (pointChanged && autoScroll())
        follow(m_prompt->y());
    m_shownTopicID = currentID;
    m_firstSync = false;
}

void MeetingGuidanceView::setGuidanceText(const QString& text)
{
    // The same text returns here, so a repeated sync does not restart the fade.
    if (text == m_guidance->text())
        return;
    m_guidance->setText(text);
    m_guidanceTextMotion->stop();
    // Reduced motion, a hidden view or empty text set the text without a fade and drop any effect
    // left over from an interrupted fade.
    if (m_reduceMotion || !isVisible() || text.isEmpty()) {
        m_guidance->setGraphicsEffect(nullptr);
        return;
    }
    // The new effect starts at zero opacity, and the motion raises it to 1 over 300 milliseconds.
    // Installing it deletes any earlier effect on the label, and the finished handler removes this
    // one.
    auto* effect = new QGraphicsOpacityEffect(m_guidance);
    effect->setOpacity(0);
    m_guidance->setGraphicsEffect(effect);
    m_guidanceTextMotion->start();
}

void MeetingGuidanceView::bringInPrompt()
{
    // Stopping any running motion first lets a quick run of point changes restart the prompt's
    // entrance from the beginning.
    m_promptMotion->stop();
    if (m_reduceMotion || !isVisible()) {
        m_pointPrompt->setGraphicsEffect(nullptr);
        return;
    }
    m_pointPrompt->setGraphicsEffect(new QGraphicsOpacityEffect(m_pointPrompt));
    // The prompt is set to its starting state before the motion starts, so the first frame already
    // shows it transparent and 8 pixels low, with no flash at full opacity.
    showPromptPart(0);
    m_promptMotion->start();
}

void MeetingGuidanceView::showPromptPart(double shown)
{
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_pointPrompt->graphicsEffect()))
        effect->setOpacity(shown);
    // Moved from its place by hand: a layout pass in between puts it back, the next step moves it
    // again.
    const int place = m_prompt->layout()->contentsRect().top();
    // Halfway through, at 0.5, the prompt sits 4 pixels below its place at half opacity; at 1 it
    // is back at its place.
    m_pointPrompt->move(m_pointPrompt->x(), place + qRound(promptOffset * (1 - shown)));
}

void MeetingGuidanceView::follow(int value)
{
    m_followMotion->stop();
    QScrollBar* bar = m_page->verticalScrollBar();
    // With reduced motion, or while hidden, the page jumps straight to the value. Otherwise it
    // glides from the current position over 450 milliseconds.
    if (m_reduceMotion || !isVisible()) {
        bar->setValue(value);
        return;
    }
    m_followMotion->setStartValue(bar->value());
    m_followMotion->setEndValue(value);
    m_followMotion->start();
}

void MeetingGuidanceView::showGuidanceText()
{
    // Does nothing unless the text was held, and afterwards sync sets the text as usual. It sets
    // the label directly, so the first text appears without a fade.
    if (!m_holdGuidanceText)
        return;
    m_holdGuidanceText = false;
    m_guidance->setText(m_controller.facilitatorGuidanceText());
}

void MeetingGuidanceView::syncPrompt(const std::optional<MeetingTopic>& topic)
{
    m_emptyPrompt->setVisible(!topic);
    m_pointPrompt->setVisible(topic.has_value());
    if (!topic)
        return;
    const QList<MeetingTopic>& topics = m_controller.session().topics;
    int position = 0;
    // The position is one-based, so the first point reads "Section 01 / N". It stays 0 if the ID
    // is not found.
    for (qsizetype i = 0; i < topics.size(); ++i)
        if (topics[i].id == topic->id) {
            position = int(i) + 1;
            break;
        }
    m_section->setText(positionText(position, int(topics.size())));
    const bool covered = topic->status == MeetingTopicStatus::covered;
    m_coveredGlyph->setVisible(covered);
    m_coveredLabel->setText(covered ? QStringLiteral("Covered") : QStringLiteral("Discussion point"));
    m_coveredLabel->setColor(covered ? LoftPalette::primaryText() : LoftPalette::secondaryText());
    m_title->setText(topic->title);
    // A point with no question shows its title in the large question line.
    m_question->setText(topic->question.isEmpty() ? topic->title : topic->question);
    m_detail->setText(topic->detail);
    m_detail->setVisible(!topic->detail.isEmpty());
}

void MeetingGuidanceView::syncNotes(const std::optional<MeetingTopic>& topic)
{
    m_notesHint->setVisible(!topic);
    m_notesEditorBox->setVisible(topic.has_value());
    const std::optional<QUuid> id = topic ? std::optional<QUuid>(topic->id) : std::nullopt;
    const QString notes = topic ? topic->notes : QString();
    // The editor is rewritten only when the stored notes differ from what it holds. A sync caused
    // by the user's own typing, through writeNotes, setSession and changed, therefore leaves the
    // cursor and the undo history alone.
    if (id != m_notesTopicID || m_notes->toPlainText() != notes) {
        m_notesTopicID = id;
        if (m_notes->toPlainText() != notes) {
            // The flag stops the textChanged emitted by setPlainText from writing the same notes
            // back through writeNotes.
            m_updatingNotes = true;
            m_notes->setPlainText(notes);
            m_updatingNotes = false;
        }
    }
}

void MeetingGuidanceView::writeNotes()
{
    if (m_updatingNotes || !m_notesTopicID)
        return;
    // Copies the whole session, changes only the matching point's notes and hands the session
    // back. Every edit therefore sets a full session on the controller.
    MeetingSession session = m_controller.session();
    for (MeetingTopic& topic : session.topics) {
        if (topic.id != *m_notesTopicID)
            continue;
        topic.notes = m_notes->toPlainText();
        m_controller.setSession(std::move(session));
        return;
    }
    // The point is gone: the edit is dropped.
}

void MeetingGuidanceView::syncReferences(const std::optional<MeetingTopic>& topic)
{
    const QList<MeetingReference> references = topic ? topic->references : QList<MeetingReference>();
    m_references->setVisible(!references.isEmpty());
    // Cards are rebuilt only when the reference list differs, so focus and hover on a card survive
    // syncs that leave the list the same.
    if (references == m_shownReferences)
        return;
    for (QAbstractButton* card : std::as_const(m_referenceCards)) {
        // Hidden at once so the card leaves the layout now. deleteLater defers destruction to the
        // event loop, so a card is not destroyed while one of its own signals is still being
        // handled.
        card->hide();
        card->deleteLater();
    }
    m_referenceCards.clear();
    for (const MeetingReference& reference : references) {
        auto* card = new ReferenceCard(reference, m_references);
        // The lambda captures the reference by value, so each card opens its own reference even
        // after m_shownReferences is replaced.
        connect(card, &QAbstractButton::clicked, this, [this, reference] {
            if (m_openReference)
                m_openReference(reference);
        });
        m_referenceLayout->addWidget(card);
        m_referenceCards.append(card);
    }
    m_shownReferences = references;
}

void MeetingGuidanceView::syncTranscript()
{
    const QList<MeetingTranscriptSegment>& transcript = m_controller.session().transcript;
    m_transcriptEmpty->setVisible(transcript.isEmpty());
    m_transcriptList->setVisible(!transcript.isEmpty());
    m_transcriptDownload->setVisible(!transcript.isEmpty());
    // Visibility is refreshed above even when the list is unchanged. This return skips only the
    // listing.
    if (m_transcriptBuilt && transcript == m_shownTranscript)
        return;
    // Passages that arrive after those listed, none starting earlier, are appended; any other
    // change lists the transcript anew.
    const qsizetype shown = m_shownTranscript.size();
    // For example, with 10 passages listed and 12 arriving, the first 10 must be equal and
    // passages 11 and 12 must start at or after the last queued start; then only those two are
    // queued. An edited passage, a removal or an earlier start clears the list and queues the
    // whole transcript again.
    bool appends = m_transcriptBuilt && shown > 0 && transcript.size() > shown;
    for (qsizetype i = 0; appends && i < transcript.size(); ++i)
        appends = i < shown ? transcript.at(i) == m_shownTranscript.at(i) : transcript.at(i).startTime >= m_lastQueuedStart;
    if (!appends) {
        m_listQueue.clear();
        m_listQueueNext = 0;
        m_transcriptList->clear();
        // Resetting to 0 lets the first queued batch start at any non-negative time.
        m_lastQueuedStart = 0;
    }
    queuePassages(transcript.mid(appends ? shown : 0));
    m_shownTranscript = transcript;
    m_transcriptBuilt = true;
}

void MeetingGuidanceView::queuePassages(QList<MeetingTranscriptSegment> passages)
{
    // stable_sort keeps passages with equal start times in the order they arrived.
    const auto earlier = [](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return a.startTime < b.startTime; };
    // A transcript is kept in time order: it is queued as the session shares it, not copied to be
    // sorted.
    if (!std::is_sorted(std::as_const(passages).begin(), std::as_const(passages).end(), earlier))
        std::stable_sort(passages.begin(), passages.end(), earlier);
    if (!passages.isEmpty())
        m_lastQueuedStart = passages.last().startTime;
    // When every queued passage is already listed, the new passages replace the queue. Otherwise
    // they join its end, behind the passages still waiting.
    if (m_listQueueNext >= m_listQueue.size()) {
        m_listQueue = std::move(passages);
        m_listQueueNext = 0;
    } else {
        m_listQueue.append(std::move(passages));
    }
    // What fills the box shows at once; a long transcript follows a few hundred passages a turn.
    listQueuedPassages(listedAtOnce);
}

void MeetingGuidanceView::listQueuedPassages(qsizetype count)
{
    // Read through a constant list, from the first passage not listed yet: the queue is often
    // the session's own transcript, shared rather than copied.
    const QList<MeetingTranscriptSegment>& queue = m_listQueue;
    // taken is at most count and at most what remains. When the queue is fully listed it is 0 and
    // nothing is written.
    const qsizetype taken = std::min(count, queue.size() - m_listQueueNext);
    if (taken > 0) {
        QTextDocument* document = m_transcriptList->document();
        const bool wasEmpty = document->isEmpty();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        QTextCharFormat heading;
        heading.setFont(AppTheme::font(13, QFont::DemiBold));
        QTextCharFormat body;
        body.setFont(AppTheme::font(13));
        // An empty line in a small font keeps the passages apart.
        QTextCharFormat gap;
        gap.setFont(AppTheme::font(9));
        // In an empty document, the first passage uses the document's existing first block. Every
        // later passage first adds a gap block and then a heading block.
        bool first = wasEmpty;
        for (qsizetype i = 0; i < taken; ++i) {
            const MeetingTranscriptSegment& segment = queue[m_listQueueNext + i];
            if (!first) {
                cursor.insertBlock(QTextBlockFormat(), gap);
                cursor.insertBlock(QTextBlockFormat(), heading);
            }
            first = false;
            // Each passage becomes a heading block followed by a body block. A start of 75.4
            // seconds for Speaker 1 gives "01:15 · Speaker 1".
            cursor.insertText(meetingDuration(segment.startTime) + QStringLiteral(" · ") + segment.speaker, heading);
            cursor.insertBlock(QTextBlockFormat(), body);
            cursor.insertText(segment.text, body);
        }
        // One edit block groups the whole batch into a single document change.
        cursor.endEditBlock();
        // An emptied queue lets its room go: the next passage queued then needs room for itself,
        // not for the whole transcript the queue once held.
        m_listQueueNext += taken;
        if (m_listQueueNext >= queue.size()) {
            m_listQueue = {};
            m_listQueueNext = 0;
        }
        // After the first batch, the cursor goes back to the start, so the box opens at the first
        // passage and not at the end of what was inserted.
        if (wasEmpty)
            m_transcriptList->moveCursor(QTextCursor::Start);
    }
    // The timer runs only while passages remain queued, and it stops once the queue is listed.
    if (m_listQueueNext >= m_listQueue.size())
        m_listTimer->stop();
    else if (!m_listTimer->isActive())
        m_listTimer->start();
}

void MeetingGuidanceView::syncDocument()
{
    const QString& document = m_controller.session().finalDocument;
    // The section, including its toggle, hides while there is no final document. setNotes ignores
    // repeats of the same text.
    m_documentSection->setVisible(!document.isEmpty());
    m_documentText->setNotes(document);
}

#include "moc_MeetingGuidanceView.cpp"
