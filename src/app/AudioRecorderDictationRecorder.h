/*
 * Declares the adapter through which the dictation coordinator drives the capture's microphone
 * recorder as a DictationRecorder.
 */
#pragma once

#include "app/DictationRecorder.h"

class AudioRecorderService;

// The capture's microphone recorder behind the coordinator's recorder interface.
class AudioRecorderDictationRecorder final : public DictationRecorder {
    Q_OBJECT
public:
    explicit AudioRecorderDictationRecorder(AudioRecorderService& recorder, QObject* parent = nullptr);

    QCoro::Task<bool> startRecording() override;
    QCoro::Task<> stopRecording() override;
    std::optional<QString> validateRecordingFile() const override;
    void discardRecording() override;
    double elapsedSeconds() const override;
    std::optional<AudioRecorderError> recordingError() const override;

private:
    // Not owned: the AudioRecorderService must outlive this adapter, which keeps only a reference
    // to it.
    AudioRecorderService& m_recorder;
};
