#pragma once

#include "meeting/model/MeetingSession.h"
#include "meeting/presentation/MeetingPresentationTheme.h"

#include <QString>

#include <functional>
#include <optional>

// What the presentation canvas draws for one meeting in one design: public texts only (no notes,
// guidance, chat, transcript or point status), the position in the plan and the image files.
struct MeetingPresentationSlide {
    QString company;
    QString title;
    QString topicTitle;
    QString question;
    QString detail;
    int currentIndex = 0;
    int totalTopics = 0;
    std::optional<QString> logoPath;
    std::optional<QString> backgroundImagePath;

    bool operator==(const MeetingPresentationSlide&) const = default;

    // `designImage` looks up a stored design image by its asset name; `meetingFolder` holds the
    // meeting's own logo, used when the design has none.
    static MeetingPresentationSlide make(const MeetingSession& session, const MeetingPresentationTheme& theme,
                                         const std::function<std::optional<QString>(const std::optional<QString>&)>& designImage,
                                         const QString& meetingFolder);

    // "3 / 8": the shown position is 0 without points, else currentIndex + 1 at most the total.
    QString counterText() const;

    // The window of at most 24 progress dots around the current point: [start, end).
    struct DotRange {
        int start = 0;
        int end = 0;
        bool operator==(const DotRange&) const = default;
    };
    static constexpr int maxDots = 24;
    static DotRange dotRange(int totalTopics, int currentIndex);
};
