/*
 * Builds what one slide shows from a meeting and a design, and from the slide's position derives
 * the counter text and which progress dots to draw. make copies company and title, finds the
 * current point by id, takes the three texts from it or from fixed placeholder text, and resolves
 * the logo and background names to file paths.
 */
#include "meeting/presentation/MeetingPresentationSlide.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

MeetingPresentationSlide MeetingPresentationSlide::make(const MeetingSession& session, const MeetingPresentationTheme& theme,
                                                        const std::function<std::optional<QString>(const std::optional<QString>&)>& designImage,
                                                        const QString& meetingFolder)
{
    MeetingPresentationSlide slide;
    slide.company = session.company;
    slide.title = session.title;
    slide.totalTopics = int(session.topics.size());

    // Only the point the meeting names is current here; none when the id matches no point.
    const MeetingTopic* current = nullptr;
    // currentIndex stays 0 when no point matches, so the counter reads "1 / N" for a meeting that
    // has points but no current one.
    if (session.currentTopicID) {
        for (int i = 0; i < session.topics.size(); ++i) {
            if (session.topics[i].id == *session.currentTopicID) {
                current = &session.topics[i];
                slide.currentIndex = i;
                break;
            }
        }
    }
    if (current) {
        slide.topicTitle = current->title;
        slide.question = current->question.isEmpty() ? current->title : current->question;
        slide.detail = current->detail;
    } else {
        slide.topicTitle = QString::fromUtf8("LET\u2019S START A CONVERSATION");
        slide.question = QString::fromUtf8("Discover what\u2019s possible.");
        slide.detail = QStringLiteral("Discussion points will appear here when the meeting is ready.");
    }

    if (theme.showLogo) {
        slide.logoPath = designImage(theme.logoFileName);
        const QString own = session.logoFileName.value_or(QString());
        // The meeting's own logo is tried only when the design gave no logo path, and only as a
        // bare file name: "logo.png" is joined to meetingFolder, while "../x.png" or "a/b.png" is
        // ignored.
        if (!slide.logoPath && !own.isEmpty() && own != QLatin1String(".") && own != QLatin1String("..") && QFileInfo(own).fileName() == own
            && !own.contains(QLatin1Char('/'))) {
            const QString path = QDir(meetingFolder).filePath(own);
            if (QFileInfo(path).isFile())
                slide.logoPath = path;
        }
    }
    slide.backgroundImagePath = designImage(theme.backgroundImageFileName);
    return slide;
}

QString MeetingPresentationSlide::counterText() const
{
    const int shown = totalTopics == 0 ? 0 : std::min(currentIndex + 1, totalTopics);
    return QStringLiteral("%1 / %2").arg(shown).arg(totalTopics);
}

MeetingPresentationSlide::DotRange MeetingPresentationSlide::dotRange(int totalTopics, int currentIndex)
{
    DotRange range;
    // start puts the current point at index − 11 but never lets the window run past the end: with
    // 30 points and index 20, start is min(6, 9) = 6 and end 30; with index 5, start 0 and end 24;
    // with 10 points, 0 to 10.
    range.start = std::min(std::max(0, totalTopics - maxDots), std::max(0, currentIndex - 11));
    range.end = std::min(range.start + maxDots, totalTopics);
    return range;
}
