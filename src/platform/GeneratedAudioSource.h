#pragma once

#include "platform/AudioSampleSource.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class Scheduler;

// Test double of a capture stream: samples come from a function of the frame index and arrive in
// chunks on the scheduler's clock, so a test decides when audio arrives by moving the clock.
class GeneratedAudioSource final : public AudioSampleSource {
    Q_OBJECT

public:
    // Frame index (0 = first captured frame) to sample value, the same on every channel.
    using Generator = std::function<qint16(qint64 frame)>;

    struct Plan {
        bool prepares = true;
        bool starts = true;
        // The stream fails by itself this long after its start.
        std::optional<qint64> failAfterMs;
        Generator generator;
        qint64 chunkMs = 20;
        // Runs as the stream is destroyed: a sound server's stream may run the event loop while
        // it closes, and this stands for what the loop delivers then.
        std::function<void()> whileClosing;
    };

    GeneratedAudioSource(Scheduler& scheduler, int sampleRate, int channelCount, Plan plan);
    ~GeneratedAudioSource() override;

    bool prepare() override;
    bool start() override;
    void stop() override;
    bool isActive() const override { return m_active; }

    int sampleRate() const { return m_sampleRate; }
    qint64 framesDelivered() const { return m_framesDelivered; }

    // A sine of `frequency` Hz at `amplitude` (0 to 1 of full scale).
    static Generator sine(double frequency, double amplitude, int sampleRate);
    static Generator silence();

private:
    void deliver();

    Scheduler& m_scheduler;
    int m_sampleRate;
    int m_channelCount;
    Plan m_plan;
    bool m_prepared = false;
    bool m_active = false;
    quint64 m_run = 0;
    qint64 m_startMs = 0;
    qint64 m_framesDelivered = 0;
};

// Hands out generated streams following a list of plans, one per created stream; when the list
// is used up every further stream follows the default plan. `creatable = false` in a plan makes
// that creation fail (no input device).
class GeneratedAudioSourceFactory final : public AudioSampleSourceFactory {
public:
    struct Step {
        bool creatable = true;
        GeneratedAudioSource::Plan plan;
    };

    explicit GeneratedAudioSourceFactory(Scheduler& scheduler);

    std::unique_ptr<AudioSampleSource> create(int sampleRate, int channelCount) override;

    void queue(Step step) { m_steps.push_back(std::move(step)); }
    void setDefaultPlan(GeneratedAudioSource::Plan plan) { m_default = std::move(plan); }

    int createCount() const { return m_createCount; }
    // The streams created so far that still exist, oldest first.
    std::vector<GeneratedAudioSource*> liveSources() const;
    GeneratedAudioSource* lastSource() const;

private:
    Scheduler& m_scheduler;
    std::deque<Step> m_steps;
    GeneratedAudioSource::Plan m_default;
    int m_createCount = 0;
    std::vector<QPointer<GeneratedAudioSource>> m_created;
};
