/*
 * Holds the indicator's values. Each setter compares before it writes, so a repeated value emits
 * nothing. update() checks its three values one by one and emits only the changed ones, in the
 * order recording, processing, mode.
 */
#include "capture/UnifiedRecordingIndicatorState.h"

void UnifiedRecordingIndicatorState::update(bool isRecording, bool isProcessing, TranscriptionMode mode)
{
    if (m_isRecording != isRecording) {
        m_isRecording = isRecording;
        emit isRecordingChanged(isRecording);
    }
    if (m_isProcessing != isProcessing) {
        m_isProcessing = isProcessing;
        emit isProcessingChanged(isProcessing);
    }
    if (m_transcriptionMode != mode) {
        m_transcriptionMode = mode;
        emit transcriptionModeChanged(mode);
    }
}

void UnifiedRecordingIndicatorState::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    emit isHoveringChanged(hovering);
}

void UnifiedRecordingIndicatorState::setNotice(const QString& notice)
{
    // An empty string clears the notice; setting the same text twice emits once.
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged(notice);
}

#include "moc_UnifiedRecordingIndicatorState.cpp"
