// Conversion to 16 kHz mono float samples, from buffers and from files.
#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

using Kind = SpeechRecognizerError::Kind;

// Builds `count` frames of a sine of amplitude 0.5 at `rate`, interleaved: each frame's value is
// repeated once per channel, so two channels give 2 × count floats.
std::vector<float> sine(double frequency, int rate, int count, int channels = 1)
{
    std::vector<float> samples;
    for (int n = 0; n < count; ++n) {
        const auto value = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * n / rate));
        for (int c = 0; c < channels; ++c)
            samples.push_back(value);
    }
    return samples;
}

TEST(AudioConverterTest, AveragesChannelsAtSixteenKilohertz)
{
    const std::vector<float> stereo = {0.5f, -0.5f, 1.0f, 0.0f, -0.25f, -0.75f};
    // Each stereo pair is averaged: (0.5 − 0.5)/2 = 0, (1 + 0)/2 = 0.5, (−0.25 − 0.75)/2 = −0.5.
    // At 16 kHz nothing is resampled, so exact equality is expected.
    EXPECT_EQ(AudioConverter::convert(stereo, 2, 16000), (std::vector<float>{0.0f, 0.5f, -0.5f}));
}

TEST(AudioConverterTest, ResamplesOtherRatesWithoutChangingTheSignal)
{
    for (const int rate : {8000, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        // One second of stereo at each rate must come out as exactly one second at 16 kHz, 16000
        // samples, before the shape is compared with a sine made directly at 16 kHz.
        const std::vector<float> converted = AudioConverter::convert(sine(440.0, rate, rate, 2), 2, rate);
        ASSERT_EQ(converted.size(), 16000u);
        const std::vector<float> direct = sine(440.0, 16000, 16000);
        float largest = 0.0f;
        // 400 samples (25 ms) are skipped at each end because the resampled signal differs from
        // the direct sine near its edges.
        for (std::size_t n = 400; n + 400 < converted.size(); ++n) // away from the edges
            largest = std::max(largest, std::fabs(converted[n] - direct[n]));
        EXPECT_LT(largest, 5e-3f);
    }
}

TEST(AudioConverterTest, KeepsTheDurationToTheSample)
{
    // The resampler alone ends some inputs a sample short or long.
    for (const int rate : {11025, 22050, 44100, 48000}) {
        for (const int tenths : {10, 16, 36}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << tenths << " tenths of a second");
            // For example 44100 × 16 / 10 = 70560 frames is 1.6 s, which must become 1600 × 16 =
            // 25600 samples, not one more or one less.
            const int frames = rate * tenths / 10;
            EXPECT_EQ(AudioConverter::convert(sine(440.0, rate, frames, 2), 2, rate).size(),
                static_cast<std::size_t>(1600 * tenths));
        }
    }
}

TEST(AudioConverterTest, RefusesWhatItCannotConvert)
{
    testsupport::TempFolder folder;
    const QString text = folder.filePath(QStringLiteral("notes.wav"));
    speechtest::writeFile(text, "these are not samples");
    EXPECT_EQ(speechtest::errorKind([&] { AudioConverter::readFile(text); }), Kind::audioFileUnreadable);
    EXPECT_EQ(speechtest::errorKind([&] { AudioConverter::readFile(folder.filePath(QStringLiteral("none.wav"))); }),
        Kind::audioFileUnreadable);
    // Three floats cannot be split into whole two-channel frames, so the input is refused. The
    // next two cases refuse zero channels and a zero rate.
    EXPECT_EQ(speechtest::errorKind([] { AudioConverter::convert(std::vector<float>(3), 2, 16000); }), Kind::invalidAudio);
    EXPECT_EQ(speechtest::errorKind([] { AudioConverter::convert(std::vector<float>(4), 0, 16000); }), Kind::invalidAudio);
    EXPECT_EQ(speechtest::errorKind([] { AudioConverter::convert(std::vector<float>(4), 1, 0); }), Kind::invalidAudio);
}

TEST(AudioConverterTest, AHeadersClaimedLengthIsNotTakenOnTrust)
{
    // An Ogg stream whose header promises more samples than memory could hold: it is read for what
    // the file really holds, or refused, never allocated up front.
    std::vector<float> samples;
    // Either outcome passes: a refusal must be audioFileUnreadable, and a read must stay under a
    // minute at 16 kHz (960000 samples), so the header's claim is not followed.
    try {
        samples = AudioConverter::readFile(speechtest::fixturePath(QStringLiteral("hostile/ogg-claiming-endless-length.ogg")));
    } catch (const SpeechRecognizerError& error) {
        EXPECT_EQ(error.kind(), Kind::audioFileUnreadable);
    }
    EXPECT_LT(samples.size(), 16000u * 60u);
}

QByteArray littleEndian32(quint32 value)
{
    // Writing into a zeroed buffer with qToLittleEndian gives the same bytes whatever the host's
    // byte order.
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A chunk of a RIFF file: its size is the body's unless `claimed`; an odd body is padded.
QByteArray chunk(const char* id, const QByteArray& body, std::optional<quint32> claimed = {})
{
    // The id is always taken as four bytes. `claimed` replaces only the size field, so a case can
    // make a chunk lie about its length while its body stays as it is.
    QByteArray bytes = QByteArray(id, 4) + littleEndian32(claimed.value_or(static_cast<quint32>(body.size()))) + body;
    if (body.size() % 2 != 0)
        bytes += '\0';
    return bytes;
}

// A 16 kHz mono 16-bit WAVE file holding `chunks` after its format chunk.
QByteArray wave(const QByteArray& chunks)
{
    const QByteArray format = QByteArray::fromHex("01000100803e0000007d00000200" "1000");
    const QByteArray body = "WAVE" + chunk("fmt ", format) + chunks;
    // RIFF's size counts everything after the size field, that is "WAVE", the format chunk and
    // `chunks`.
    return "RIFF" + littleEndian32(static_cast<quint32>(body.size())) + body;
}

QByteArray silence(int samples)
{
    // Two zero bytes per 16-bit sample.
    return QByteArray(samples * 2, '\0');
}

TEST(AudioConverterTest, DamagedWaveHeadersAreRefusedAndCutRecordingsRead)
{
    // The three-byte "odd" body makes the ISFT entry odd-sized, so chunk() pads it and the reader
    // must step over the pad byte.
    const QByteArray info = chunk("LIST", "INFO" + chunk("ISFT", "odd"));
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<std::size_t> samples; // none: refused as unreadable
    };
    // In "data cut short", 1600 samples are 3200 bytes. Chopping 1600 bytes off the end leaves 800
    // whole samples, which are read rather than refused.
    const std::vector<Case> cases = {
        {"a LIST claiming more than the file holds (libsndfile never returns from it)",
            speechtest::readFile(speechtest::fixturePath(QStringLiteral("hostile/wav-list-overrunning-the-file.wav"))), {}},
        {"a list of an unknown type whose entry runs past it (libsndfile never returns from it)",
            speechtest::readFile(speechtest::fixturePath(QStringLiteral("hostile/wav-list-of-unknown-type-overrunning.wav"))), {}},
        {"sound, with an odd-sized list entry", wave(info + chunk("data", silence(1600)) + info), 1600},
        {"sound, with a whole list of another type", wave(chunk("LIST", "wavl" + chunk("slnt", "abcd")) + chunk("data", silence(1600))), 1600},
        {"data cut short", wave(info + chunk("data", silence(1600))).chopped(1600), 800},
        {"a list entry running past the end of the list",
            wave(chunk("LIST", "INFO" + chunk("ISFT", "abcd", 40)) + chunk("data", silence(1600))), {}},
        {"a chunk claiming 0xffffffff bytes", wave(chunk("junk", "abcd", 0xffffffffu) + chunk("data", silence(1600))), {}},
    };
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("case.wav"));
    // Every case rewrites the same path, so each read sees only that case's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speechtest::writeFile(path, c.bytes);
        if (c.samples)
            EXPECT_EQ(AudioConverter::readFile(path).size(), *c.samples);
        else
            EXPECT_EQ(speechtest::errorKind([&] { AudioConverter::readFile(path); }), Kind::audioFileUnreadable);
    }
}

TEST(AudioConverterTest, ReadsWavFilesOfAnyRateAndChannels)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("stereo.wav"));
    // Two seconds of stereo at 22050 Hz must become two seconds of mono at 16 kHz, 32000 samples.
    speechtest::writeWav16(path, sine(300.0, 22050, 22050 * 2, 2), 2, 22050);
    const std::vector<float> samples = AudioConverter::readFile(path);
    ASSERT_EQ(samples.size(), 32000u);
    const std::vector<float> direct = sine(300.0, 16000, 32000);
    float largest = 0.0f;
    // The same 400-sample margin as above keeps the resampler's edges out of the comparison.
    for (std::size_t n = 400; n + 400 < samples.size(); ++n)
        largest = std::max(largest, std::fabs(samples[n] - direct[n]));
    EXPECT_LT(largest, 5e-3f);
}

} // namespace
