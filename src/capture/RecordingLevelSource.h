#pragma once

#include <QObject>

// The live level of the dictation recorder as the recording indicator shows it: a value from 0 to
// 1, refreshed while monitoring. The recorder's level monitor provides it.
class RecordingLevelSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual float currentLevel() const = 0;
    virtual bool isMonitoring() const = 0;
    virtual void startMonitoring() = 0;
    virtual void stopMonitoring() = 0;

signals:
    void currentLevelChanged(float level);
    void isMonitoringChanged(bool monitoring);
};
