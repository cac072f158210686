// The whole meeting as one archive, for a two-hour meeting: two one-hour recordings made with sox
// (16 kHz mono, as the recorder writes them) and a transcript of 1,440 passages. Prints the time
// the archive takes and the process's peak resident memory while it is built, which stays near
// the size of the program: the recordings are streamed into the archive, never held or copied.
//
//   build/release/bench/meeting/qv_meeting_archive_benchmark [--minutes=120]
#include "../ProcessMemory.h"

#include "meeting/files/MeetingFileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int minutes = 120;
    for (const QString& argument : QCoreApplication::arguments())
        if (argument.startsWith(QLatin1String("--minutes=")))
            minutes = argument.mid(10).toInt();

    QTemporaryDir folder;
    const QString meetingFolder = folder.filePath(QStringLiteral("meeting"));
    QDir().mkpath(meetingFolder);
    MeetingSession session;
    session.title = QStringLiteral("Two-hour review");
    const int recordings = 2;
    for (int n = 0; n < recordings; ++n) {
        const QString name = QStringLiteral("microphone-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        const QString path = QDir(meetingFolder).filePath(name);
        // Pink noise at a low level: sound that, like speech, hardly compresses.
        const int exitCode = QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                                      QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path,
                                                                      QStringLiteral("synth"), QString::number(minutes * 60 / recordings),
                                                                      QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.2")});
        if (exitCode != 0) {
            std::fprintf(stderr, "sox could not make the recording\n");
            return 1;
        }
        session.recordingFiles.append(name);
        QList<QUuid> ids;
        for (int passage = 0; passage < minutes * 6 / recordings; ++passage) {
            MeetingTranscriptSegment segment;
            segment.speaker = QStringLiteral("Me");
            segment.text = QStringLiteral("A passage of about ten seconds of what was said in the meeting, number %1.").arg(passage);
            segment.startTime = n * minutes * 30.0 + passage * 10.0;
            segment.endTime = segment.startTime + 9.5;
            session.transcript.append(segment);
            ids.append(segment.id);
        }
        if (!session.recordingTranscriptIDs)
            session.recordingTranscriptIDs.emplace();
        session.recordingTranscriptIDs->insert(name, ids);
    }
    session.finalDocument = QStringLiteral("# Two-hour review\n");

    const QString destination = folder.filePath(QStringLiteral("Meeting-files.zip"));
    const double before = benchmemory::statusMegabytes("VmRSS:");
    benchmemory::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    meetingdownloads::buildMeetingArchive(session, meetingFolder, destination);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double peak = benchmemory::statusMegabytes("VmHWM:");
    std::printf("archive of %d minutes (%d recordings, %lld MiB of audio): %.2f s, archive %lld MiB, resident %.1f MiB before, peak %.1f MiB\n",
                minutes, recordings, (qint64(minutes) * 60 * 16000 * 2) >> 20, seconds, QFileInfo(destination).size() >> 20, before, peak);
    return 0;
}
