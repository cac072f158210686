#pragma once

#include "meeting/model/MeetingRecords.h"
#include "meeting/model/MeetingSession.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;

// The sheet that shows a cited meeting document page by page: the document's name, a page
// picker starting at the given page, and the page's text, selectable.
class MeetingDocumentPreviewView : public QDialog {
    Q_OBJECT
public:
    MeetingDocumentPreviewView(const MeetingReference& reference, const MeetingSession& session, const QString& directory, int firstPage,
                               QWidget* parent = nullptr);
    QString shownText() const;

private:
    void showPage(int index);

    QList<MeetingDocumentPage> m_pages;
    QComboBox* m_picker;
    QPlainTextEdit* m_text;
};
