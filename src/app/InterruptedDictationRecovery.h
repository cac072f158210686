#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class LocalTranscriptionCoordinator;
class RecordingTranscriber;
class WhisperService;

// Brings back the dictations whose process ended while they recorded or were transcribed: the
// recordings the dictation recorder took over at start (AudioRecorderService::
// interruptedRecordings) are transcribed once a speech model is selected and loaded, and each is
// saved to the history with its audio, as any dictation's raw text, and marked in the log. None
// is pasted or post-processed. A recording leaves its place once saved; one that cannot be
// transcribed for want of a model stays for a later start, and one whose transcription fails
// otherwise is saved with an empty text, so its audio is kept. Main thread only.
class InterruptedDictationRecovery : public QObject {
    Q_OBJECT
public:
    // `transcriber` recognises and saves each recording, as any dictation's; `history` keeps the
    // audio of one that could not be transcribed.
    InterruptedDictationRecovery(WhisperService& recogniser, RecordingTranscriber& transcriber, LocalTranscriptionCoordinator& history,
                                 QStringList recordings, QObject* parent = nullptr);

    // Starts when a model is (or becomes) selected; runs once. Nothing to do without recordings.
    void start();

    // The recordings not yet saved.
    const QStringList& pending() const { return m_pending; }

signals:
    // Each recording, once saved to the history (its file is gone by then).
    void recovered(const QString& recording);
    // The run is over (some may be left for a later start).
    void finished();

private:
    QCoro::Task<> run();

    WhisperService& m_recogniser;
    RecordingTranscriber& m_transcriber;
    LocalTranscriptionCoordinator& m_history;
    QStringList m_pending;
    bool m_started = false;
};
