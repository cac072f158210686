/*
 * Feeds tests synthetic capture audio on the scheduler's clock. start() records the start time and
 * schedules deliver() every chunkMs. Each deliver() works out how many frames the elapsed time
 * covers, renders the missing ones through the plan's generator as 16-bit little-endian samples
 * repeated on every channel, and emits them. A run counter, raised on every stop or failure, makes
 * callbacks left from an earlier run do nothing. The factory builds one stream per call from its
 * queued steps or its default plan, and tracks the streams through QPointer.
 */
#include "platform/GeneratedAudioSource.h"

#include "platform/Scheduler.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

GeneratedAudioSource::GeneratedAudioSource(Scheduler& scheduler, int sampleRate, int channelCount, Plan plan)
    : m_scheduler(scheduler)
    , m_sampleRate(sampleRate)
    , m_channelCount(channelCount)
    , m_plan(std::move(plan))
{
    // Fills in a plan left without a generator or with a non-positive chunk, so deliver() never
    // calls an empty function or reschedules with no delay.
    if (!m_plan.generator)
        m_plan.generator = sine(440.0, 0.1, sampleRate);
    if (m_plan.chunkMs <= 0)
        m_plan.chunkMs = 20;
}

GeneratedAudioSource::~GeneratedAudioSource()
{
    if (m_plan.whileClosing)
        m_plan.whileClosing();
}

bool GeneratedAudioSource::prepare()
{
    m_prepared = m_plan.prepares;
    return m_prepared;
}

bool GeneratedAudioSource::start()
{
    if (m_active)
        return true;
    // prepare() runs on every start, so a plan with prepares false leaves the stream inactive and
    // start() returns false.
    if (!prepare() || !m_plan.starts)
        return false;
    m_active = true;
    m_startMs = m_scheduler.nowMs();
    // The run number the callbacks capture; a later stop() or failure changes m_run and so disarms
    // them.
    const quint64 run = ++m_run;
    m_scheduler.callAfter(m_plan.chunkMs, this, [this, run] {
        if (run == m_run)
            deliver();
    });
    if (m_plan.failAfterMs) {
        m_scheduler.callAfter(*m_plan.failAfterMs, this, [this, run] {
            // Ignored if the stream was stopped or restarted meanwhile, so a failure planned for
            // one run never hits the next.
            if (run != m_run || !m_active)
                return;
            m_active = false;
            ++m_run;
            emit failed(QStringLiteral("the generated stream was told to fail"));
        });
    }
    return true;
}

void GeneratedAudioSource::stop()
{
    if (!m_active)
        return;
    // What was captured up to now still arrives, as from a real stream.
    deliver();
    // Cleared only after the final deliver(), which returns at once on an inactive stream.
    m_active = false;
    ++m_run;
}

void GeneratedAudioSource::deliver()
{
    if (!m_active)
        return;
    // Frames due for the elapsed time, rounded down. At 48000 Hz, 25 ms after start gives 25 *
    // 48000 / 1000 = 1200 frames; a second call while still at 25 ms emits nothing.
    const qint64 due = (m_scheduler.nowMs() - m_startMs) * m_sampleRate / 1000;
    if (due > m_framesDelivered) {
        QByteArray pcm;
        // Two bytes per sample on each channel: 1200 new frames in stereo make 1200 * 2 * 2 = 4800
        // bytes.
        pcm.resize((due - m_framesDelivered) * m_channelCount * 2);
        char* out = pcm.data();
        for (qint64 frame = m_framesDelivered; frame < due; ++frame) {
            const qint16 value = m_plan.generator(frame);
            for (int channel = 0; channel < m_channelCount; ++channel) {
                qToLittleEndian<qint16>(value, out);
                out += 2;
            }
        }
        m_framesDelivered = due;
        emit samplesCaptured(pcm);
    }
    // The delivery from stop() still sees m_active true and reschedules here, but stop() then
    // raises m_run, so that callback does nothing.
    const quint64 run = m_run;
    if (m_active) {
        m_scheduler.callAfter(m_plan.chunkMs, this, [this, run] {
            if (run == m_run)
                deliver();
        });
    }
}

GeneratedAudioSource::Generator GeneratedAudioSource::sine(double frequency, double amplitude, int sampleRate)
{
    return [frequency, amplitude, sampleRate](qint64 frame) {
        const double value = amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * double(frame) / sampleRate);
        return static_cast<qint16>(std::lround(value));
    };
}

GeneratedAudioSource::Generator GeneratedAudioSource::silence()
{
    return [](qint64) { return qint16(0); };
}

GeneratedAudioSourceFactory::GeneratedAudioSourceFactory(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

std::unique_ptr<AudioSampleSource> GeneratedAudioSourceFactory::create(int sampleRate, int channelCount)
{
    ++m_createCount;
    // Without queued steps the default plan is copied in, so it serves every later call unchanged.
    Step step{true, m_default};
    if (!m_steps.empty()) {
        step = std::move(m_steps.front());
        m_steps.pop_front();
    }
    if (!step.creatable)
        return nullptr;
    auto source = std::make_unique<GeneratedAudioSource>(m_scheduler, sampleRate, channelCount, std::move(step.plan));
    m_created.emplace_back(source.get());
    return source;
}

std::vector<GeneratedAudioSource*> GeneratedAudioSourceFactory::liveSources() const
{
    std::vector<GeneratedAudioSource*> sources;
    for (const auto& source : m_created) {
        // QPointer turns null once a stream is destroyed, so destroyed streams are skipped.
        if (source)
            sources.push_back(source.data());
    }
    return sources;
}

GeneratedAudioSource* GeneratedAudioSourceFactory::lastSource() const
{
    // Null before any stream was created, or when the last one created is gone; a refused creation
    // adds no entry.
    return m_created.empty() ? nullptr : m_created.back().data();
}

#include "moc_GeneratedAudioSource.cpp"
