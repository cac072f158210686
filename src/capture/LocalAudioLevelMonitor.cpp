/*
 * Turns a file recorder's meters into level and peak values for the recording indicator.
 * setRecorder and releaseRecorder change which recorder is read, startMonitoring and
 * stopMonitoring create and remove the sampling timer, and every reading or reset goes out through
 * publish, which emits both values each time.
 */
#include "capture/LocalAudioLevelMonitor.h"

#include "capture/AudioFileRecorder.h"

#include <QTimer>

LocalAudioLevelMonitor::LocalAudioLevelMonitor(QObject* parent)
    : RecordingLevelSource(parent)
{
}

LocalAudioLevelMonitor::~LocalAudioLevelMonitor() = default;

void LocalAudioLevelMonitor::setRecorder(AudioFileRecorder* recorder)
{
    // Held through a QPointer, so a recorder destroyed meanwhile reads as null in updateLevels and
    // the levels fall to 0.
    m_audioRecorder = recorder;
    resetLevels();
    if (m_isMonitoring)
        updateLevels();
}

void LocalAudioLevelMonitor::releaseRecorder()
{
    m_audioRecorder = nullptr;
    resetLevels();
}

void LocalAudioLevelMonitor::startMonitoring()
{
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    emit isMonitoringChanged(true);
    resetLevels();
    updateLevels();
    // Each start builds a new timer; stopMonitoring deletes it later and clears the pointer, so a
    // start after a stop gets a fresh one.
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(samplingIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &LocalAudioLevelMonitor::updateLevels);
    m_timer->start();
}

void LocalAudioLevelMonitor::stopMonitoring()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_isMonitoring) {
        m_isMonitoring = false;
        emit isMonitoringChanged(false);
    }
    resetLevels();
}

void LocalAudioLevelMonitor::updateLevels()
{
    AudioFileRecorder* recorder = m_audioRecorder.data();
    if (recorder && recorder->isRecording()) {
        recorder->updateMeters();
        // Only channel 0's average and peak power feed the meter.
        m_meter.update(true, recorder->averagePower(0), recorder->peakPower(0));
        publish(m_meter.level, m_meter.peak);
        return;
    }
    // Without a recording recorder, every tick resets the levels to 0 again.
    resetLevels();
}

void LocalAudioLevelMonitor::resetLevels()
{
    m_meter.reset();
    publish(0.0F, 0.0F);
}

void LocalAudioLevelMonitor::publish(float level, float peak)
{
    // Both signals are emitted on every call, even when a value did not change.
    m_currentLevel = level;
    emit currentLevelChanged(level);
    m_peakLevel = peak;
    emit peakLevelChanged(peak);
}

#include "moc_LocalAudioLevelMonitor.cpp"
