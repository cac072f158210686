#pragma once

#include <QObject>

// Whether a dictation records or is processed, and in which mode; the dictation coordinator writes
// it through setters that apply later on the main thread, whatever thread calls them.
class UnifiedRecordingCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(TranscriptionMode transcriptionMode READ transcriptionMode NOTIFY transcriptionModeChanged)
public:
    enum class TranscriptionMode { cloud, local };
    Q_ENUM(TranscriptionMode)

    using QObject::QObject;

    bool isRecording() const { return m_isRecording; }
    bool isProcessing() const { return m_isProcessing; }
    TranscriptionMode transcriptionMode() const { return m_transcriptionMode; }

    void setRecording(bool recording, TranscriptionMode mode);
    void setProcessing(bool processing, TranscriptionMode mode);

signals:
    void isRecordingChanged(bool value);
    void isProcessingChanged(bool value);
    void transcriptionModeChanged(TranscriptionMode value);

private:
    void applyMode(TranscriptionMode mode);

    bool m_isRecording = false;
    bool m_isProcessing = false;
    TranscriptionMode m_transcriptionMode = TranscriptionMode::cloud;
};
