#include "meeting/workspace/views/MeetingDocumentPreviewView.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitLabel.h"
#include "ui/LoftPalette.h"
#include "ui/kit/LoftPillButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

MeetingDocumentPreviewView::MeetingDocumentPreviewView(const MeetingReference& reference, const MeetingSession& session, const QString&,
                                                       int firstPage, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("meeting.documentPreview"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(reference.documentName);
    resize(620, 520);
    for (const MeetingDocument& document : session.documents)
        if (document.id == reference.documentID)
            m_pages = document.pages;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* name = new KitLabel(reference.documentName, AppTheme::font(15, QFont::DemiBold), LoftPalette::primaryText(), this);
    name->setElideMode(Qt::ElideMiddle);
    header->addWidget(name, 1);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("meeting.documentPreview.page"));
    m_picker->setAccessibleName(QStringLiteral("Page"));
    int selected = 0;
    for (int i = 0; i < m_pages.size(); ++i) {
        m_picker->addItem(QStringLiteral("Page %1").arg(m_pages[i].number));
        if (m_pages[i].number == firstPage)
            selected = i;
    }
    m_picker->setVisible(m_pages.size() > 1);
    header->addWidget(m_picker);
    column->addLayout(header);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("meeting.documentPreview.text"));
    m_text->setReadOnly(true);
    m_text->setFont(AppTheme::font(13));
    column->addWidget(m_text, 1);

    auto* done = new LoftPillButton(QStringLiteral("Done"), QString(), true, false, this);
    done->setObjectName(QStringLiteral("meeting.documentPreview.done"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignRight);

    connect(m_picker, &QComboBox::currentIndexChanged, this, &MeetingDocumentPreviewView::showPage);
    m_picker->setCurrentIndex(selected);
    showPage(selected);
}

void MeetingDocumentPreviewView::showPage(int index)
{
    if (index < 0 || index >= m_pages.size()) {
        m_text->setPlainText(QStringLiteral("This document has no readable text. Re-import it to search its pages."));
        return;
    }
    m_text->setPlainText(m_pages[index].text);
}

QString MeetingDocumentPreviewView::shownText() const
{
    return m_text->toPlainText();
}
