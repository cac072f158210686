/*
 * Makes a repeatable speech-like float signal at 16 kHz. The generator keeps its phase, sample
 * position and seeded noise between calls, so writing it in blocks gives the same samples as one
 * long call; testAudio is one call for a whole length.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// A speech-like test signal: a voiced sound with a gliding pitch, noise bursts and pauses, made
// a stretch at a time.
class TestAudioGenerator {
public:
    void generate(float* samples, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i, ++m_position) {
            const double t = static_cast<double>(m_position) / 16000.0;
            // Pitch glides between 100 and 160 Hz, 0.7 times a second; adding to the phase rather
            // than recomputing it keeps the wave continuous as the pitch moves.
            m_phase += 2.0 * M_PI * (130.0 + 30.0 * std::sin(2.0 * M_PI * 0.7 * t)) / 16000.0;
            const double syllable = std::fmod(t, 0.4);
            double voiced = 0.0;
            for (int h = 1; h <= 20; ++h)
                voiced += std::sin(h * m_phase) / h;
            // Each 0.4 s cycle is 0.25 s of voice under a half-sine swell, a noise burst from 0.28
            // to 0.34 s, then quiet.
            const double loudness = syllable < 0.25 ? std::sin(M_PI * syllable / 0.25) : 0.0;
            const float burst = syllable > 0.28 && syllable < 0.34 ? 0.05f * m_noise(m_random) : 0.0f;
            samples[i] = static_cast<float>(0.2 * voiced * loudness) + burst + 0.002f * m_noise(m_random);
        }
    }

private:
    std::mt19937 m_random{7};
    std::normal_distribution<float> m_noise{0.0f, 1.0f};
    double m_phase = 0.0;
    std::size_t m_position = 0;
};

inline std::vector<float> testAudio(int seconds)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds) * 16000);
    TestAudioGenerator().generate(samples.data(), samples.size());
    return samples;
}
