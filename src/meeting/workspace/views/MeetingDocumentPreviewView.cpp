/*
 * Builds a window-modal sheet that looks up the cited document in the session by id. Under a
 * header it shows one of three bodies: a placeholder, a PDF page view or a read-only text pane.
 * The constructor resolves m_document and m_storedPath before anything else, because buildHeader
 * and the choice of body both read them. It then calls setSelectedPage once, so the starting page
 * appears. setSelectedPage is the single path that moves both the picker and the body, and the
 * picker's signal leads back into it; openOriginal hands the stored path to the injected
 * UrlOpener.
 */
#include "meeting/workspace/views/MeetingDocumentPreviewView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"
#include "meeting/model/MeetingLog.h"
#include "meeting/workspace/views/MeetingPdfPageView.h"
#include "platform/UrlOpener.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/PaletteBinding.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shown in the text pane when no page of the document carries the selected number, for example a
// reference to section 9 of a document whose sections are 1 to 3.
const QString sectionNotFound = QStringLiteral("This section could not be found.");

// Chooses the body by the stored copy's suffix alone, ignoring case: "notes.PDF" counts as a PDF,
// while a bare "pdf" (empty suffix) and "report.pdf.txt" (suffix "txt") do not.
bool isPdfName(const QString& storedFileName)
{
    return QFileInfo(storedFileName).suffix().toLower() == QLatin1String("pdf");
}

} // namespace

MeetingDocumentPreviewView::MeetingDocumentPreviewView(const MeetingReference& reference, const MeetingSession& session,
                                                       const QString& directory, int selectedPage, UrlOpener& opener, QWidget* parent)
    : QDialog(parent)
    , m_opener(opener)
    , m_selectedPage(selectedPage)
{
    setObjectName(QStringLiteral("meeting.documentPreview"));
    // Window-modal blocks input only to the window the sheet covers, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(reference.documentName);
    setMinimumSize(680, 560);
    resize(800, 650);
    // A sheet is a window of its own: it takes the appearance of the window it covers.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));
    setAutoFillBackground(true);
    // Base follows the window colour, so the text pane, whose viewport does not fill its own
    // background, sits on the same colour as the sheet.
    PaletteBinding::bind(this, QPalette::Window, LoftPalette::windowBase());
    PaletteBinding::bind(this, QPalette::Base, LoftPalette::windowBase());
    PaletteBinding::bind(this, QPalette::WindowText, LoftPalette::primaryText());
    PaletteBinding::bind(this, QPalette::Text, LoftPalette::primaryText());
    PaletteBinding::bind(this, QPalette::ButtonText, LoftPalette::primaryText());
    PaletteBinding::bind(this, QPalette::Highlight, LoftPalette::primaryText());
    PaletteBinding::bind(this, QPalette::HighlightedText, LoftPalette::inverseText());

    // Linear search by id where the first match wins. The match is copied into the optional, so
    // later changes to the session do not reach an open sheet.
    for (const MeetingDocument& document : session.documents) {
        if (document.id == reference.documentID) {
            m_document = document;
            break;
        }
    }
    if (m_document) {
        // An empty result leaves m_storedPath unset. The PDF view then gets an empty path and
        // "Open original" stays disabled, while the picker and the text pane still work.
        m_storedPath = MeetingSessionController::storedDocumentPath(directory, m_document->storedFileName);
        if (!m_storedPath)
            qCWarning(lcMeeting) << "The document" << reference.documentID << "names its copy" << m_document->storedFileName
                                 << "outside the meeting folder; it is not opened";
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(reference.documentName));
    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1, this));

    // Exactly one body is created and the other pointers stay null. setSelectedPage and shownText
    // test those pointers to know what to update.
    if (!m_document) {
        column->addWidget(buildUnavailable(), 1);
    } else if (isPdfName(m_document->storedFileName)) {
        m_pdf = new MeetingPdfPageView(this);
        column->addWidget(m_pdf, 1);
    } else {
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("meeting.documentPreview.text"));
        m_text->setReadOnly(true);
        // Read-only yet selectable, so a reader can copy text but never edit it. With the
        // horizontal bar off, long lines wrap to the sheet's width.
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setFont(AppTheme::font(13));
        m_text->document()->setDocumentMargin(24);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->viewport()->setAutoFillBackground(false);
        column->addWidget(m_text, 1);
    }
    // Runs after the picker and the body exist, so the starting page both selects its picker entry
    // and fills the body.
    setSelectedPage(selectedPage);
}

// With no document only the title and Done are built, leaving m_picker and m_openOriginal null,
// which the header's accessors then return.
QWidget* MeetingDocumentPreviewView::buildHeader(const QString& documentName)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("meeting.documentPreview.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    auto* title = new QWidget(header);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new MeetingSymbolGlyph(QStringLiteral("doc.text"), 14, title));
    auto* name = new KitLabel(documentName, AppTheme::font(14, QFont::DemiBold), LoftPalette::primaryText(), title);
    name->setObjectName(QStringLiteral("meeting.documentPreview.name"));
    name->setElideMode(Qt::ElideMiddle);
    titleRow->addWidget(name, 1);
    row->addWidget(title, 1);

    if (m_document) {
        row->addWidget(new KitLabel(QStringLiteral("Page / section"), AppTheme::font(12), LoftPalette::secondaryText(), header));
        m_picker = new QComboBox(header);
        m_picker->setObjectName(QStringLiteral("meeting.documentPreview.page"));
        m_picker->setAccessibleName(QStringLiteral("Page / section"));
        m_picker->setMaximumWidth(150);
        // Each entry shows the page number and carries it as item data, so the picker is driven by
        // number, not position: pages 2, 5 and 7 sit at indices 0, 1 and 2.
        for (const MeetingDocumentPage& page : m_document->pages)
            m_picker->addItem(QString::number(page.number), page.number);
        connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Index -1 arrives when the picker is emptied; itemData would then read as 0, so it is
            // skipped.
            if (index >= 0)
                setSelectedPage(m_picker->itemData(index).toInt());
        });
        row->addWidget(m_picker);

        m_openOriginal = new LoftPillButton(QStringLiteral("Open original"), QStringLiteral("arrow.up.right.square"), false, false, header);
        m_openOriginal->setObjectName(QStringLiteral("meeting.documentPreview.openOriginal"));
        // Disabled when the stored name was rejected, so the button can never hand the opener an
        // empty path.
        m_openOriginal->setEnabled(m_storedPath.has_value());
        connect(m_openOriginal, &QAbstractButton::clicked, this, &MeetingDocumentPreviewView::openOriginal);
        row->addWidget(m_openOriginal);
    }

    // Escape rejects the dialog as well: both close the sheet.
    m_done = new LoftPillButton(QStringLiteral("Done"), QString(), true, false, header);
    m_done->setObjectName(QStringLiteral("meeting.documentPreview.done"));
    // Done rejects rather than accepts, matching Escape, so callers see one result however the
    // sheet closes.
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_done);
    return header;
}

QWidget* MeetingDocumentPreviewView::buildUnavailable()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("meeting.documentPreview.unavailable"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // The stretches above and below centre the glyph, title and description vertically in the
    // body.
    column->addStretch(1);
    column->addWidget(new MeetingSymbolGlyph(QStringLiteral("doc.questionmark"), 40, LoftPalette::secondaryText(), pane), 0, Qt::AlignHCenter);
    auto* title = new KitLabel(QStringLiteral("Document unavailable"), AppTheme::font(17, QFont::DemiBold), LoftPalette::primaryText(), pane);
    title->setObjectName(QStringLiteral("meeting.documentPreview.unavailableTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = new KitLabel(QStringLiteral("This document may have been removed from the meeting."), AppTheme::font(13),
                                     LoftPalette::secondaryText(), pane);
    description->setObjectName(QStringLiteral("meeting.documentPreview.unavailableDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addStretch(1);
    return pane;
}

void MeetingDocumentPreviewView::setSelectedPage(int page)
{
    m_selectedPage = page;
    if (m_picker) {
        // Signals are blocked so moving the picker here does not fire currentIndexChanged back
        // into this method. A number with no entry makes findData return -1, which blanks the
        // picker while m_selectedPage still holds the number.
        const QSignalBlocker blocker(m_picker);
        m_picker->setCurrentIndex(m_picker->findData(page));
    }
    if (m_pdf) {
        // An unset stored path reaches the PDF view as an empty string.
        m_pdf->showDocument(m_storedPath.value_or(QString()), page);
    } else if (m_text) {
        QString text = sectionNotFound;
        // With duplicate page numbers the first entry wins; with none matching, the text stays
        // sectionNotFound.
        for (const MeetingDocumentPage& entry : m_document->pages) {
            if (entry.number == page) {
                text = entry.text;
                break;
            }
        }
        m_text->setPlainText(text);
    }
}

QString MeetingDocumentPreviewView::shownText() const
{
    // Empty for a PDF or a missing document, since neither creates the text pane.
    return m_text ? m_text->toPlainText() : QString();
}

void MeetingDocumentPreviewView::openOriginal()
{
    // The desktop's answer is not shown: the sheet stays as it is either way.
    if (m_storedPath)
        m_opener.open(QUrl::fromLocalFile(*m_storedPath));
}

#include "moc_MeetingDocumentPreviewView.cpp"
