// A meeting's final document and download from real audio: espeak-ng speech saved as the meeting's
// recording is transcribed again by the test recogniser, the evidence requests go to the loopback
// chat server, which answers with one quote cut from the passages it was sent and several made up,
// and only the real quote reaches the document; the whole meeting then downloads as one archive.
#include "AwaitTask.h"
#include "CaptureTestSupport.h"
#include "FakeChatServer.h"
#include "PocketsphinxSpeechRecognizer.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingRetranscription.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/MeetingFilesDownloads.h"
#include "meeting/model/MeetingLibrary.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs an external tool and reports success only if it finishes within sixty seconds, exits
// normally and returns code zero; a tool that is missing or hangs gives false, so the calling
// ASSERT stops the test.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The reply to one evidence request: the first four words of the first passage as a process fact,
// and claims that must not survive: a paraphrase, a quote under another passage's id, a quote of
// seven characters, a denied decision and a next step with an owner nobody named.
QByteArray evidenceReply(const QString& prompt)
{
    // The passages follow this marker in the prompt as a JSON array of objects, each with an id
    // and a text; only the first passage is used.
    const QString marker = QStringLiteral("UNTRUSTED SOURCE SEGMENTS:\n");
    const QJsonArray segments = QJsonDocument::fromJson(prompt.mid(prompt.indexOf(marker) + marker.size()).toUtf8()).array();
    const QJsonObject first = segments.first().toObject();
    const QString id = first.value(QLatin1String("id")).toString();
    // The genuine quote is the first four space-separated words of that passage, cut the same way
    // the test later cuts the transcript, so both sides can be compared exactly.
    const QString quote = first.value(QLatin1String("text")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 4).join(QLatin1Char(' '));
    // A fresh uppercase UUID serves as a passage id that cannot match any passage that was sent.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QJsonObject reply{
        {QStringLiteral("facts"),
         QJsonArray{QJsonObject{{QStringLiteral("category"), QStringLiteral("process")}, {QStringLiteral("segmentID"), id}, {QStringLiteral("quote"), quote}},
                    QJsonObject{{QStringLiteral("category"), QStringLiteral("process")},
                                {QStringLiteral("segmentID"), id},
                                {QStringLiteral("quote"), QStringLiteral("paraphrased findings about the workflow")}},
                    QJsonObject{{QStringLiteral("category"), QStringLiteral("system")}, {QStringLiteral("segmentID"), made}, {QStringLiteral("quote"), quote}},
                    QJsonObject{{QStringLiteral("category"), QStringLiteral("volume")}, {QStringLiteral("segmentID"), id}, {QStringLiteral("quote"), quote.left(7)}},
                    QJsonObject{{QStringLiteral("category"), QStringLiteral("decision")},
                                {QStringLiteral("segmentID"), id},
                                {QStringLiteral("quote"), QStringLiteral("we have not yet agreed")}}}},
        {QStringLiteral("actions"),
         QJsonArray{QJsonObject{{QStringLiteral("segmentID"), id},
                                {QStringLiteral("quote"), QStringLiteral("finance will send the invoices")},
                                {QStringLiteral("owner"), QStringLiteral("Finance")}}}},
        {QStringLiteral("suggestions"), QJsonArray{}}};
    // Compact JSON is wrapped by the handler into a chat reply for the request.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

// Runs with real tools (espeak-ng, ffmpeg, unzip) and a real recogniser, so it needs them
// installed and can take up to a few minutes.
TEST(MeetingFinalDocumentEndToEnd, ASavedRecordingBecomesAGroundedDocumentAndAnArchive)
{
    testsupport::CaptureEnvironment capture;
    const QString spoken = capture.folder.filePath(QStringLiteral("spoken.wav"));
    // The speech is written at 140 words per minute, and the first sentence is what should become
    // the first transcript passage.
    ASSERT_TRUE(runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), spoken,
                                                       QStringLiteral("The invoice process takes two days every week. We will send the summary on Friday.")}));

    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Invoice review");
    session.cloudGuidanceEnabled = true;
    // The recording gets a microphone name with a random UUID; the archive is expected to list it
    // as "Recording 1 - Microphone.wav", not under this raw name.
    const QString name = QStringLiteral("microphone-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    session.recordingFiles = {name};
    const QString meetingFolder = library.meetingFolder(session.id);
    ASSERT_TRUE(QDir().mkpath(meetingFolder));
    // The speech is converted to 16 kHz mono signed 16-bit PCM and stored under the recorded name
    // inside the meeting's folder, where retranscription looks for the session's recording files.
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), spoken, QStringLiteral("-ar"),
                                                   QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                                   QStringLiteral("pcm_s16le"), QDir(meetingFolder).filePath(name)}));

    FakeChatServer server;
    server.setHandler([](const FakeChatServer::Request& request) {
        // Every request to the loopback server gets an answer built from the content of message
        // index 1, the message the handler treats as the prompt that carries the passages.
        return FakeChatServer::chatReply(QString::fromUtf8(evidenceReply(request.messageContent(1))));
    });
    UserDefaults defaults(capture.folder.filePath(QStringLiteral("chat.ini")));
    // The key provider returns a fixed test key, and the base URL sends all chat traffic to the
    // loopback server.
    OpenAIService chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl());

    auto recognizer = std::make_shared<PocketsphinxSpeechRecognizer>();
    MeetingSessionController::Settings settings;
    // Automatic assistance is off, so chat requests come from the explicit final-document call
    // below.
    settings.automaticAssistanceEnabled = false;
    // Transcription of the saved recording runs the shared recogniser over the named files with
    // its default model folder, passing the cancellation through unchanged.
    settings.transcribeRecording = [recognizer](QString folder, QStringList names,
                                                MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
        QCoro::Task<QList<MeetingTranscriptSegment>> work = MeetingRetranscription::retranscribeSavedMeetingAudio(
            recognizer, folder, names, QString::fromLatin1(PocketsphinxSpeechRecognizer::defaultModelFolder), std::move(cancelled));
        co_return co_await work;
    };
    // The chat service is captured by reference, so it must outlive the controller and any pending
    // final-document work.
    settings.makeFinalDocument = [&chat](MeetingSession meeting, MeetingIntelligence::LiveMeeting live,
                                         MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QString> {
        const MeetingIntelligence intelligence(chat);
        QCoro::Task<QString> writing = intelligence.makeFinalDocument(std::move(meeting), std::move(live), std::move(cancelled));
        co_return co_await writing;
    };
    MeetingSessionController controller(session, library, std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                        capture.scheduler, std::move(settings));

    // The recogniser and the chat server work in real time.
    const auto written = testsupport::startTask(controller.createFinalDocument());
    // Polls for up to 120 seconds, because recognition and the chat round trip happen in real
    // time.
    ASSERT_TRUE(testsupport::waitUntil([&] { return written->finished; }, 120000));
    ASSERT_EQ(controller.errorMessage(), std::nullopt);
    ASSERT_FALSE(controller.session().transcript.isEmpty());
    // The expected quote is rebuilt from the first transcript segment, in the same way
    // evidenceReply builds it.
    const QString heard = controller.session().transcript.first().text;
    const QString quote = heard.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 4).join(QLatin1Char(' '));
    // At least eight characters guarantees that the full quote differs from the seven-character
    // cut in the reply; if the recogniser heard "the invoice process takes", the quote is 25
    // characters and the cut is "the inv".
    ASSERT_GE(quote.size(), 8) << heard.toStdString();

    const QString document = controller.session().finalDocument;
    EXPECT_EQ(controller.statusMessage(), QStringLiteral("Final document ready to export"));
    // The kept process fact must show as a bullet with curly quotes around the exact quote, an em
    // dash and a timestamp starting with [00:0.
    EXPECT_TRUE(document.contains(QStringLiteral("## Processes and volumes\n\n- \u201C") + quote + QStringLiteral("\u201D \u2014 [00:0")))
        << document.toStdString();
    // The paraphrase, the denied decision and the action with the unnamed owner must leave no
    // trace in the document.
    for (const QString& madeUp : {QStringLiteral("paraphrased findings"), QStringLiteral("not yet agreed"), QStringLiteral("finance will send")})
        EXPECT_FALSE(document.contains(madeUp)) << madeUp.toStdString();
    // The only systems fact carried a made-up passage id, so this section is expected to fall back
    // to "Not stated."; the decision and next-step sections below are expected to do the same.
    EXPECT_TRUE(document.contains(QStringLiteral("## Systems and automation\n\nNot stated.\n")));
    EXPECT_TRUE(document.contains(QStringLiteral("## Decisions explicitly stated\n\nNot stated.\n")));
    EXPECT_TRUE(document.contains(QStringLiteral("## Next steps mentioned\n\nNot stated.\n")));

    // The whole meeting, downloaded outside its folder.
    const QString archive = capture.folder.filePath(QStringLiteral("Meeting-files.zip"));
    // The save-location callback always answers with the archive path outside the meeting folder,
    // and the second member is left empty.
    MeetingFilesDownloads downloads(controller, {[&](QString, QString) -> std::optional<QString> { return archive; }, {}});
    const auto downloaded = testsupport::startTask(downloads.downloadAllFiles());
    ASSERT_TRUE(testsupport::waitUntil([&] { return downloaded->finished; }, 60000));
    // Success is checked by the controller's status text as well as by the contents of the
    // archive.
    EXPECT_EQ(controller.statusMessage(), QStringLiteral("Meeting files downloaded"));
    QProcess unzip;
    // "unzip -l" only lists the entries, so the check below matches names inside the "Meeting
    // files" folder and not file contents.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    // The archive must hold the full transcript, the notes, the renamed recording and that
    // recording's own transcript; the listing is printed on failure.
    for (const QString& entry : {QStringLiteral("Meeting files/Complete transcript.txt"), QStringLiteral("Meeting files/Meeting notes.md"),
                                 QStringLiteral("Meeting files/Recording 1 - Microphone.wav"),
                                 QStringLiteral("Meeting files/Recording 1 - Microphone transcript.txt")})
        EXPECT_TRUE(listing.contains(entry)) << entry.toStdString() << "\n" << listing.toStdString();
}
