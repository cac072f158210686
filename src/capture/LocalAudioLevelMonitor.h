#pragma once

#include "capture/AudioFileRecorder.h"
#include "capture/RecordingLevelMeter.h"
#include "capture/RecordingLevelSource.h"

#include <QObject>
#include <QPointer>


class QTimer;

// The live level of the dictation recording for the recording indicator: the recorder points it
// at its file recorder, the indicator starts and stops the sampling (thirty times a second), and
// each sample turns the recorder's meters into smoothed levels from 0 to 1.
//
// It only reads the meters; it never starts, stops or configures a recorder. Main thread only.
class LocalAudioLevelMonitor : public RecordingLevelSource {
    Q_OBJECT
    Q_PROPERTY(float peakLevel READ peakLevel NOTIFY peakLevelChanged)

public:
    // The application's instance (defined by the composition root).
    static LocalAudioLevelMonitor& shared();

    static constexpr int samplingIntervalMs = 33; // about 1/30 second

    explicit LocalAudioLevelMonitor(QObject* parent = nullptr);
    ~LocalAudioLevelMonitor() override;

    float currentLevel() const override { return m_currentLevel; }
    float peakLevel() const { return m_peakLevel; }
    bool isMonitoring() const override { return m_isMonitoring; }
    AudioFileRecorder* audioRecorder() const { return m_audioRecorder.data(); }
    const RecordingLevelMeter& meter() const { return m_meter; }
    // The sampling timer while monitoring.
    bool hasTimer() const { return m_timer != nullptr; }

    // Meters `recorder` from now on (held weakly); levels start again from 0, and while
    // monitoring one sample is taken at once.
    void setRecorder(AudioFileRecorder* recorder);
    // Forgets the recorder and sets the levels to 0. Called by the recorder when it stops.
    void releaseRecorder();
    void startMonitoring() override;
    void stopMonitoring() override;
    // One sample.
    void updateLevels();

signals:
    void peakLevelChanged(float level);

private:
    void resetLevels();
    void publish(float level, float peak);

    QPointer<AudioFileRecorder> m_audioRecorder;
    QTimer* m_timer = nullptr;
    float m_currentLevel = 0.0F;
    float m_peakLevel = 0.0F;
    bool m_isMonitoring = false;
    RecordingLevelMeter m_meter;
};
