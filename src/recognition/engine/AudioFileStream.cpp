/*
 * Decodes a file with libsndfile 8192 frames at a time, mixes each block to mono and resamples it
 * into a pending buffer that read drains. read decodes another block only when the pending samples
 * run out. The last block, shorter than 8192 frames, flushes the resampler, then trims or pads the
 * pending samples so the total output equals outputLength of the frames read. rewind resets every
 * counter and opens the file again.
 */
#include "recognition/engine/AudioFileStream.h"

#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/MonoResampler.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/engine/WavChunkCheck.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>

namespace parakeet {

namespace {

using Kind = SpeechRecognizerError::Kind;

constexpr sf_count_t blockFrames = 8192;

} // namespace

AudioFileStream::AudioFileStream(const QString& path)
    : m_path(path)
{
    open();
}

AudioFileStream::~AudioFileStream()
{
    // m_file is null after a rewind whose reopen threw.
    if (m_file)
        sf_close(m_file);
}

void AudioFileStream::open()
{
    // Checked first: libsndfile would never return from some damaged WAVE headers.
    const QString damage = WavChunkCheck::damage(m_path);
    if (!damage.isEmpty())
        throw SpeechRecognizerError(Kind::audioFileUnreadable, QStringLiteral("%1: %2").arg(m_path, damage));
    SF_INFO info{};
    m_file = sf_open(QFile::encodeName(m_path).constData(), SFM_READ, &info);
    if (!m_file) {
        throw SpeechRecognizerError(
            Kind::audioFileUnreadable, QStringLiteral("%1: %2").arg(m_path, QString::fromUtf8(sf_strerror(nullptr))));
    }
    // Zero channels would leave the block empty, and a zero rate would be a division by zero
    // below.
    if (info.channels < 1 || info.samplerate < 1)
        throw SpeechRecognizerError(Kind::audioFileUnreadable, m_path);
    m_channels = info.channels;
    m_rate = info.samplerate;
    // Held in a double first: a hostile header may claim more frames than a count can take.
    const double claimed = static_cast<double>(info.frames) * AudioConverter::sampleRate / m_rate;
    // A claim of zero or less counts as 0; larger claims are capped at 1e15.
    m_claimedLength = claimed > 0.0 ? static_cast<long long>(std::min(claimed, 1e15)) : 0;
    m_resampler = std::make_unique<MonoResampler>(m_rate);
    // The block holds interleaved frames, so its size is frames times channels.
    m_block.resize(static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(m_channels));
}

void AudioFileStream::rewind()
{
    // Reopened rather than sought: every format reads from its start the same way.
    sf_close(m_file);
    // The handle is cleared before open so that, if open throws, the destructor does not close it
    // a second time.
    m_file = nullptr;
    m_pending.clear();
    m_pendingFirst = 0;
    m_inputFrames = 0;
    m_produced = 0;
    m_ended = false;
    open();
}

void AudioFileStream::decodeBlock()
{
    const sf_count_t read = sf_readf_float(m_file, m_block.data(), blockFrames);
    if (sf_error(m_file) != SF_ERR_NO_ERROR) {
        throw SpeechRecognizerError(
            Kind::audioFileUnreadable, QStringLiteral("%1: %2").arg(m_path, QString::fromUtf8(sf_strerror(m_file))));
    }
    m_mono.clear();
    appendMono(m_block.data(), static_cast<long>(read), m_channels, m_mono);
    m_inputFrames += read;
    // A short block marks the end; a file whose length is an exact multiple of 8192 frames ends on
    // a later read of zero frames.
    const bool last = read < blockFrames;
    // Only called once every pending sample has been read, so this clears out the samples already
    // handed over before new ones are added.
    if (m_pendingFirst > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingFirst));
        m_pendingFirst = 0;
    }
    m_resampler->feed(m_mono.data(), static_cast<long>(m_mono.size()), last, m_pending);
    if (!last)
        return;
    // The output lasts as long as the input: cut or padded with silence at the end.
    m_ended = true;
    const long long length = MonoResampler::outputLength(m_inputFrames, m_rate);
    // Samples already read are no longer pending. Example: a length of 16000 with 12000 produced
    // resizes the pending buffer to 4000.
    const long long kept = std::max(0LL, length - m_produced);
    m_pending.resize(static_cast<std::size_t>(kept), 0.0f);
}

std::size_t AudioFileStream::read(float* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (m_pendingFirst == m_pending.size()) {
            if (m_ended)
                break;
            decodeBlock();
            continue;
        }
        const std::size_t taken = std::min(count - done, m_pending.size() - m_pendingFirst);
        std::copy_n(m_pending.data() + m_pendingFirst, taken, out + done);
        m_pendingFirst += taken;
        done += taken;
        m_produced += static_cast<long long>(taken);
    }
    // Returns less than count only once the file has ended.
    return done;
}

} // namespace parakeet
