#pragma once

// A recorded meeting for the Transcripts tab's tests: one 2-second recording that starts 100 s
// into the meeting, a passage linked to it (100.5 s to 101 s, so 0.5 s to 1 s in the file) and an
// older passage without a link.

#include "MeetingViewFixture.h"
#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QtMath>

struct MeetingFilesFixture : MeetingViewFixture {
    MeetingTranscriptSegment linked{QUuid::createUuid(), QStringLiteral("Microphone"), QStringLiteral("The linked passage."), 100.5, 101.0};
    MeetingTranscriptSegment older{QUuid::createUuid(), QStringLiteral("Microphone"), QStringLiteral("An older passage."), 95, 99};

    static void writeTone(const QString& path, double seconds)
    {
        const quint32 samples = quint32(seconds * 16000);
        QByteArray data;
        data.reserve(int(samples * 2));
        for (quint32 i = 0; i < samples; ++i)
            data += wavbytes::le16(quint16(qint16(3000 * std::sin(2 * M_PI * 440 * i / 16000.0))));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(wavbytes::header16kMono(36 + data.size(), quint32(data.size())) + data);
    }

    void openRecordedMeeting()
    {
        MeetingSession meeting = plannedMeeting();
        meeting.recordingFiles = {QStringLiteral("rec-1.wav")};
        meeting.transcript = {linked, older};
        meeting.recordingTranscriptIDs = QMap<QString, QList<QUuid>>{{QStringLiteral("rec-1.wav"), {linked.id}}};
        open(meeting);
        const QDir folder(controller->meetingFolder());
        QDir().mkpath(folder.path());
        writeTone(folder.filePath(QStringLiteral("rec-1.wav")), 2.0);
        QFile timeline(folder.filePath(QStringLiteral("recording-timeline.json")));
        timeline.open(QIODevice::WriteOnly);
        timeline.write("{\"rec-1.wav\": 100}");
    }

    QString recordingPath() const { return QDir(controller->meetingFolder()).filePath(QStringLiteral("rec-1.wav")); }
};
