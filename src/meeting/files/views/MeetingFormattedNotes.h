#pragma once

#include <QTextBrowser>

// The final meeting notes as their Markdown reads: headings, bold labels, lists and the table of
// next steps, selectable, and as tall as the text so the page scrolls rather than the notes.
// Shown in the system font at 13 and read by screen readers as "Meeting notes".
class MeetingFormattedNotes : public QTextBrowser {
    Q_OBJECT
public:
    explicit MeetingFormattedNotes(QWidget* parent = nullptr);

    // Shows `markdown` rendered; the same text again changes nothing.
    void setNotes(const QString& markdown);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    QString m_markdown;
};
