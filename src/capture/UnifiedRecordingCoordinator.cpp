/*
 * Each setter queues its change on this object's thread with Qt::QueuedConnection, so the flag and
 * the mode change only when the event loop runs it, even when called from that thread. The flag is
 * set first, then the mode. Both signals are emitted even when a value is unchanged.
 */
#include "capture/UnifiedRecordingCoordinator.h"


void UnifiedRecordingCoordinator::setRecording(bool recording, TranscriptionMode mode)
{
    QMetaObject::invokeMethod(this, [this, recording, mode] {
        m_isRecording = recording;
        emit isRecordingChanged(recording);
        applyMode(mode);
    }, Qt::QueuedConnection);
}

void UnifiedRecordingCoordinator::setProcessing(bool processing, TranscriptionMode mode)
{
    QMetaObject::invokeMethod(this, [this, processing, mode] {
        m_isProcessing = processing;
        emit isProcessingChanged(processing);
        applyMode(mode);
    }, Qt::QueuedConnection);
}

void UnifiedRecordingCoordinator::applyMode(TranscriptionMode mode)
{
    m_transcriptionMode = mode;
    emit transcriptionModeChanged(mode);
}

#include "moc_UnifiedRecordingCoordinator.cpp"
