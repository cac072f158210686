#pragma once

#include <cmath>
#include <random>
#include <vector>

// A speech-like test signal: a voiced sound with a gliding pitch, noise bursts and pauses.
inline std::vector<float> testAudio(int seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> samples(static_cast<std::size_t>(seconds) * 16000);
    double phase = 0.0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        phase += 2.0 * M_PI * (130.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / 16000.0;
        const double syllable = std::fmod(t, 0.4);
        double voiced = 0.0;
        for (int h = 1; h <= 20; ++h)
            voiced += std::sin(h * phase) / h;
        const double loudness = syllable < 0.25 ? std::sin(M_PI * syllable / 0.25) : 0.0;
        const float burst = syllable > 0.28 && syllable < 0.34 ? 0.05f * noise(random) : 0.0f;
        samples[n] = static_cast<float>(0.2 * voiced * loudness) + burst + 0.002f * noise(random);
    }
    return samples;
}
