#pragma once

#include "capture/UnifiedRecordingCoordinator.h"

#include <QObject>
#include <QString>

// What one recording indicator shows: recording, processing, the dictation's mode, whether the
// pointer is over it, and a short notice after a dictation ("No speech recognised"). The indicator window writes it; its view follows the change signals. Each
// signal is emitted only when its value changes. Main thread only.
class UnifiedRecordingIndicatorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
public:
    using TranscriptionMode = UnifiedRecordingCoordinator::TranscriptionMode;

    using QObject::QObject;

    bool isRecording() const { return m_isRecording; }
    bool isProcessing() const { return m_isProcessing; }
    TranscriptionMode transcriptionMode() const { return m_transcriptionMode; }
    bool isHovering() const { return m_isHovering; }
    // Empty unless a notice is shown.
    QString notice() const { return m_notice; }

    // Sets recording, then processing, then the mode; leaves hovering alone.
    void update(bool isRecording, bool isProcessing, TranscriptionMode mode);
    void setHovering(bool hovering);
    void setNotice(const QString& notice);

signals:
    void isRecordingChanged(bool value);
    void isProcessingChanged(bool value);
    void transcriptionModeChanged(UnifiedRecordingCoordinator::TranscriptionMode value);
    void isHoveringChanged(bool value);
    void noticeChanged(const QString& value);

private:
    bool m_isRecording = false;
    bool m_isProcessing = false;
    TranscriptionMode m_transcriptionMode = TranscriptionMode::cloud;
    bool m_isHovering = false;
    QString m_notice;
};
