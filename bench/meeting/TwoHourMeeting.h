// The saved two-hour meeting of the meeting benchmarks: twelve points, and 1,500 passages, one
// every 4.8 seconds, alternating between the microphone and system audio, each of 12 to 52 words
// drawn from a vocabulary of 4,000, so that wrapping and hashing meet text they have not seen, as
// a real meeting's would.
#pragma once

#include "meeting/model/MeetingSession.h"

#include <QRandomGenerator>
#include <QStringList>

namespace benchmeeting {

// A new meeting with its AI on and twelve points, the first of them current.
inline MeetingSession twelvePoints()
{
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.cloudGuidanceEnabled = true;
    for (int i = 0; i < 12; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        topic.question = QStringLiteral("What should we decide about item %1?").arg(i + 1);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[0].id;
    return meeting;
}

inline MeetingSession twoHoursOfWords(int passages = 1500)
{
    MeetingSession meeting = twelvePoints();
    QStringList vocabulary;
    QRandomGenerator random(44);
    for (int i = 0; i < 4000; ++i) {
        QString word;
        const int length = 2 + int(random.bounded(9));
        for (int c = 0; c < length; ++c)
            word += QChar(u'a' + random.bounded(26));
        vocabulary << word;
    }
    for (int i = 0; i < passages; ++i) {
        MeetingTranscriptSegment passage;
        passage.startTime = i * 4.8;
        passage.endTime = passage.startTime + 4.5;
        QStringList words;
        const int count = 12 + int(random.bounded(40));
        for (int w = 0; w < count; ++w)
            words << vocabulary[random.bounded(int(vocabulary.size()))];
        passage.text = words.join(QLatin1Char(' ')) + QLatin1Char('.');
        passage.speaker = i % 2 ? QStringLiteral("System audio") : QStringLiteral("Microphone");
        meeting.transcript.append(passage);
    }
    return meeting;
}

} // namespace benchmeeting
