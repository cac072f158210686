#pragma once

#include "capture/AudioRecorderError.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The microphone recorder as the dictation coordinator uses it: start, stop, the recorded file,
// how long the current recording runs, and the two published values it follows. The application
// hands over the capture's recorder (AudioRecorderDictationRecorder); tests their own.
class DictationRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DictationRecorder() override;

    // True when a recording runs on return.
    virtual QCoro::Task<bool> startRecording() = 0;
    // Ends the recording; returns once the file is complete.
    virtual QCoro::Task<> stopRecording() = 0;
    // The recorded file, or nothing when none was recorded or it is too small to hold audio.
    virtual std::optional<QString> validateRecordingFile() const = 0;
    // The dictation is done with the recorded file (transcribed and saved, cancelled or failed):
    // it goes, so that one found at the next start belongs to an interrupted dictation.
    virtual void discardRecording() {}
    // Seconds recorded so far by the running recording; 0 when nothing records.
    virtual double elapsedSeconds() const = 0;
    virtual std::optional<AudioRecorderError> recordingError() const = 0;

signals:
    // Sent at every assignment of the recorder's recording flag.
    void isRecordingChanged(bool isRecording);
    // Sent when the recorder publishes a new error value (also none).
    void recordingErrorChanged();
};
