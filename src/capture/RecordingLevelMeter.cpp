/*
 * Maps decibel readings to display levels on a smooth-step curve and eases the shown level and
 * peak towards them, faster up than down.
 */
#include "capture/RecordingLevelMeter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float decibelOffset = 50.0F;
constexpr float decibelScale = 0.03125F;
constexpr float riseFactor = 0.28F;
constexpr float fallFactor = 0.17F;
constexpr float floorLevel = 0.002F;

} // namespace

float RecordingLevelMeter::target(float power)
{
    if (!std::isfinite(power))
        return 0.0F;
    const float x = std::clamp((power + decibelOffset) * decibelScale, 0.0F, 1.0F);
    // For example, -34 dB gives 16 × 0.03125 = 0.5, and 0.5 × 0.5 × (3 − 1) = 0.5.
    return x * x * (3.0F - 2.0F * x);
}

float RecordingLevelMeter::smoothed(float current, float power)
{
    const float aim = target(power);
    const float factor = aim > current ? riseFactor : fallFactor;
    const float next = current + factor * (aim - current);
    // From 0 towards 0.5 one step is 0.28 × 0.5 = 0.14; results under 0.002 snap to 0 so the meter
    // comes to rest.
    return next < floorLevel ? 0.0F : next;
}

void RecordingLevelMeter::update(bool isActive, float averagePower, float peakPower)
{
    if (!isActive) {
        reset();
        return;
    }
    level = smoothed(level, averagePower);
    peak = smoothed(peak, peakPower);
}
