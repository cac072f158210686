/*
 * A level source set by hand through setLevel, counting each start and stop call, including
 * repeats that change nothing.
 */
#include "capture/ManualRecordingLevelSource.h"

void ManualRecordingLevelSource::startMonitoring()
{
    ++starts;
    if (m_monitoring)
        return;
    m_monitoring = true;
    emit isMonitoringChanged(true);
}

void ManualRecordingLevelSource::stopMonitoring()
{
    // Stop always zeroes and emits the level; isMonitoringChanged is emitted only on a real
    // change.
    ++stops;
    m_level = 0;
    emit currentLevelChanged(0);
    if (!m_monitoring)
        return;
    m_monitoring = false;
    emit isMonitoringChanged(false);
}

void ManualRecordingLevelSource::setLevel(float level)
{
    m_level = level;
    emit currentLevelChanged(level);
}

#include "moc_ManualRecordingLevelSource.cpp"
