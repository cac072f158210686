#pragma once

#include "meeting/files/MeetingRecordingSections.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MeetingSessionController;

// The downloads of an open meeting's Transcripts tab: a recording's or a passage's transcript, a
// passage's audio and the whole meeting as an archive, each where the user chooses, never inside
// the meeting folder. Failures go to the controller's warning line, successes of the archive to
// its status line. Main thread; the archive is built on a worker thread.
class MeetingFilesDownloads : public QObject {
    Q_OBJECT
public:
    struct Panels {
        // (default file name, name filter) → where to save, or nothing when cancelled. Modal.
        std::function<std::optional<QString>(QString, QString)> chooseSaveLocation;
        // (message, informative text), modal.
        std::function<void(QString, QString)> showAlert;
    };

    MeetingFilesDownloads(MeetingSessionController& controller, Panels panels, QObject* parent = nullptr);

    // While the archive is prepared ("Download all" reads "Preparing…").
    bool isExporting() const { return m_isExporting; }

    // The destination the user chose outside the meeting folder; inside it they are told why
    // nothing happens.
    std::optional<QString> chooseDownloadLocation(const QString& defaultName, const QString& nameFilter) const;
    void saveTextDownload(const QString& text, const QString& defaultName);
    void downloadRecordingTranscript(const QList<MeetingTranscriptSegment>& visiblePassages);
    void downloadPassageText(const MeetingTranscriptSegment& passage);
    void downloadPassageAudio(const MeetingTranscriptSegment& passage, const std::optional<PassageAudioLink>& link);
    QCoro::Task<> downloadAllFiles();

signals:
    void exportingChanged();

private:
    QString meetingFolder() const;

    MeetingSessionController& m_controller;
    Panels m_panels;
    bool m_isExporting = false;
};
