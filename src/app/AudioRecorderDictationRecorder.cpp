/*
 * Adapts the capture's AudioRecorderService to the DictationRecorder interface that the dictation
 * coordinator uses. Each call forwards to the service, and the constructor relays the service's
 * two change signals, so the coordinator follows the service's state through this adapter alone.
 */
#include "app/AudioRecorderDictationRecorder.h"

#include "capture/AudioFileRecorder.h"
#include "capture/AudioRecorderService.h"

DictationRecorder::~DictationRecorder() = default;

AudioRecorderDictationRecorder::AudioRecorderDictationRecorder(AudioRecorderService& recorder, QObject* parent)
    : DictationRecorder(parent)
    , m_recorder(recorder)
{
    // Signal-to-signal connections pass the service's emissions to the adapter's listeners with
    // the same arguments, with no relaying slot.
    connect(&m_recorder, &AudioRecorderService::isRecordingChanged, this, &DictationRecorder::isRecordingChanged);
    connect(&m_recorder, &AudioRecorderService::recordingErrorChanged, this, &DictationRecorder::recordingErrorChanged);
}

QCoro::Task<bool> AudioRecorderDictationRecorder::startRecording()
{
    return m_recorder.startRecording();
}

QCoro::Task<> AudioRecorderDictationRecorder::stopRecording()
{
    return m_recorder.stopRecording();
}

std::optional<QString> AudioRecorderDictationRecorder::validateRecordingFile() const
{
    return m_recorder.validateRecordingFile();
}

void AudioRecorderDictationRecorder::discardRecording()
{
    m_recorder.discardRecordingFile();
}

double AudioRecorderDictationRecorder::elapsedSeconds() const
{
    const AudioFileRecorder* recorder = m_recorder.audioRecorder();
    // Gives 0 both when the service holds no file recorder and when it holds one but is not
    // recording, which matches the interface's promise of 0 when nothing records.
    return m_recorder.isRecording() && recorder != nullptr ? recorder->currentTime() : 0.0;
}

std::optional<AudioRecorderError> AudioRecorderDictationRecorder::recordingError() const
{
    return m_recorder.recordingError();
}

#include "moc_AudioRecorderDictationRecorder.cpp"
