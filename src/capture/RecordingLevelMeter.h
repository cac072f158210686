#pragma once

// The smoothing behind the recording level display: decibel powers become levels from 0 to 1 that
// rise quickly and fall more slowly.
struct RecordingLevelMeter {
    float level = 0.0F;
    float peak = 0.0F;

    // One reading. Inactive readings set both values to 0.
    void update(bool isActive, float averagePower, float peakPower);
    void reset() { level = peak = 0.0F; }

    // The level a power aims at: a smooth step from -50 dB (0) to -18 dB (1); 0 when not finite.
    static float target(float power);
    // One smoothing step of `current` towards the target of `power`.
    static float smoothed(float current, float power);
};
