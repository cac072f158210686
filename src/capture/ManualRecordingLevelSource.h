#pragma once

#include "capture/RecordingLevelSource.h"

// A level set by hand: a stand-in until the recorder's monitor is attached, and a test double.
class ManualRecordingLevelSource : public RecordingLevelSource {
    Q_OBJECT
public:
    using RecordingLevelSource::RecordingLevelSource;

    float currentLevel() const override { return m_level; }
    bool isMonitoring() const override { return m_monitoring; }
    void startMonitoring() override;
    void stopMonitoring() override;

    void setLevel(float level);
    int starts = 0;
    int stops = 0;

private:
    float m_level = 0;
    bool m_monitoring = false;
};
