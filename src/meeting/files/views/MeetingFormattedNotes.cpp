/*
 * Renders Markdown meeting notes in a frameless text browser with no scroll bars, whose fixed
 * height is recomputed from the laid-out document whenever the text or the width changes, so the
 * enclosing page does the scrolling.
 */
#include "meeting/files/views/MeetingFormattedNotes.h"

#include "ui/AppTheme.h"


#include <cmath>

MeetingFormattedNotes::MeetingFormattedNotes(QWidget* parent)
    : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setOpenLinks(false);
    setTabChangesFocus(true);
    setFont(AppTheme::font(13));
    setAccessibleName(QStringLiteral("Meeting notes"));
}

void MeetingFormattedNotes::setNotes(const QString& markdown)
{
    // Identical text returns here, so a sync that passes the same notes neither parses the
    // Markdown again nor measures the height again.
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    setMarkdown(markdown);
    fitHeight();
}

void MeetingFormattedNotes::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void MeetingFormattedNotes::fitHeight()
{
    // The document is first wrapped at the viewport's current width. The height is then the
    // wrapped height rounded up, plus the margins and both frame edges. For example, 120.3 with no
    // margins and no frame gives 121.
    document()->setTextWidth(viewport()->width());
    const QMargins margins = contentsMargins() + viewportMargins();
    setFixedHeight(int(std::ceil(document()->size().height())) + margins.top() + margins.bottom() + 2 * frameWidth());
}

#include "moc_MeetingFormattedNotes.cpp"
