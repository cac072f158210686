#pragma once

#include "meeting/model/MeetingRecords.h"
#include "meeting/model/MeetingSession.h"

#include <QDialog>

#include <optional>

class LoftPillButton;
class MeetingPdfPageView;
class QComboBox;
class QPlainTextEdit;
class UrlOpener;

// The sheet that shows a cited meeting document at the cited page or section: a PDF as its pages,
// any other document as the stored text of one section. The header holds the document's name, the
// page or section picker, "Open original" and "Done" (Escape closes the sheet as well). A document
// that is no longer in the meeting shows a placeholder instead. The sheet never changes the
// meeting or its files, and it opens a stored copy only when its name lies directly inside the
// meeting folder.
class MeetingDocumentPreviewView : public QDialog {
    Q_OBJECT
public:
    // `selectedPage` is where the sheet starts: the reference's page, or 1 when it has none.
    MeetingDocumentPreviewView(const MeetingReference& reference, const MeetingSession& session, const QString& directory, int selectedPage,
                               UrlOpener& opener, QWidget* parent = nullptr);

    int selectedPage() const { return m_selectedPage; }
    // What the picker does: shows that page or section at once.
    void setSelectedPage(int page);

    bool documentFound() const { return m_document.has_value(); }
    // Null while the document is missing.
    QComboBox* picker() const { return m_picker; }
    LoftPillButton* openOriginalButton() const { return m_openOriginal; }
    LoftPillButton* doneButton() const { return m_done; }
    // Null unless the document is a PDF.
    MeetingPdfPageView* pdfView() const { return m_pdf; }
    // The section's text a text document shows (or that it could not be found); empty otherwise.
    QString shownText() const;

private:
    QWidget* buildHeader(const QString& documentName);
    QWidget* buildUnavailable();
    void openOriginal();

    std::optional<MeetingDocument> m_document;
    std::optional<QString> m_storedPath;
    UrlOpener& m_opener;
    int m_selectedPage;
    QComboBox* m_picker = nullptr;
    LoftPillButton* m_openOriginal = nullptr;
    LoftPillButton* m_done = nullptr;
    MeetingPdfPageView* m_pdf = nullptr;
    QPlainTextEdit* m_text = nullptr;
};
