/*
 * Adapts CMU PocketSphinx to the SpeechRecognizer interface. loadModels checks the three model
 * paths, builds a decoder and swaps it in under the mutex. Each transcribe holds that mutex for
 * the whole decode: it converts the float samples to 16-bit PCM, runs them as one utterance, and
 * turns the decoder's word segments into token timings and an average confidence. release drops
 * the decoder, and transcribe then throws modelNotLoaded until the next load.
 */
#include "PocketsphinxSpeechRecognizer.h"

#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>

// Owns the PocketSphinx configuration and decoder. The destructor frees the decoder before the
// configuration it was built from, and skips either one left null by a failed load.
struct PocketsphinxSpeechRecognizer::Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    ~Decoder()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

PocketsphinxSpeechRecognizer::PocketsphinxSpeechRecognizer() = default;
PocketsphinxSpeechRecognizer::~PocketsphinxSpeechRecognizer() = default;

void PocketsphinxSpeechRecognizer::loadModels(const QString& modelFolder)
{
    const QDir folder(modelFolder);
    const QByteArray hmm = QFile::encodeName(folder.filePath(QStringLiteral("en-us")));
    const QByteArray lm = QFile::encodeName(folder.filePath(QStringLiteral("en-us.lm.bin")));
    const QByteArray dict = QFile::encodeName(folder.filePath(QStringLiteral("cmudict-en-us.dict")));
    // All three paths are checked before any PocketSphinx call, so a missing file is reported by
    // its own path as modelFileMissing rather than as a damaged folder.
    for (const QByteArray& path : {hmm, lm, dict}) {
        if (!QFileInfo::exists(QFile::decodeName(path)))
            throw SpeechRecognizerError(SpeechRecognizerError::Kind::modelFileMissing, QFile::decodeName(path));
    }
    auto decoder = std::make_unique<Decoder>();
    decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict", dict.constData(),
                                  "-logfn", "/dev/null", nullptr);
    if (decoder->config)
        decoder->decoder = ps_init(decoder->config);
    // Covers both a rejected configuration and a failed decoder. The half-built Decoder is
    // destroyed by the throw, and any previously loaded decoder stays in place.
    if (!decoder->decoder)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::modelFileDamaged, modelFolder);
    // Only the swap is locked, so a slow load does not block transcriptions that run on the old
    // decoder.
    std::lock_guard lock(m_mutex);
    m_decoder = std::move(decoder);
}

bool PocketsphinxSpeechRecognizer::isReady() const
{
    std::lock_guard lock(m_mutex);
    return m_decoder != nullptr;
}

SpeechRecognitionResult PocketsphinxSpeechRecognizer::transcribe(const QString& audioFile, SpeechAudioSource source)
{
    const std::vector<float> samples = AudioConverter::readFile(audioFile);
    return transcribe(samples, source);
}

SpeechRecognitionResult PocketsphinxSpeechRecognizer::transcribe(std::span<const float> samples, SpeechAudioSource)
{
    std::lock_guard lock(m_mutex);
    if (!m_decoder)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::modelNotLoaded);
    if (samples.size() < static_cast<std::size_t>(minimumSampleCount))
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::audioTooShort);
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<int16> pcm(samples.size());
    // Clamps each sample to [-1, 1], scales it to 16 bits and rounds half away from zero: 0.5
    // gives 16384, and 1.3 clamps to 32767.
    std::transform(samples.begin(), samples.end(), pcm.begin(),
                   [](float s) { return static_cast<int16>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); });
    ps_decoder_t* ps = m_decoder->decoder;
    ps_start_utt(ps);
    // The whole buffer is passed as one complete utterance with search enabled.
    ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(ps);

    SpeechRecognitionResult result;
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(ps, &score);
    result.text = hypothesis ? QString::fromUtf8(hypothesis) : QString();
    std::vector<TokenTiming> timings;
    float confidenceSum = 0;
    for (ps_seg_t* segment = ps_seg_iter(ps); segment; segment = ps_seg_next(segment)) {
        QString word = QString::fromUtf8(ps_seg_word(segment));
        // Segments whose word starts with '<' or '[' are skipped, so they add neither a token nor
        // confidence.
        if (word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('[')))
            continue;
        // The dictionary's alternative pronunciations come as "was(2)"; the word is "was".
        static const QRegularExpression variant(QStringLiteral("\\(\\d+\\)$"));
        word.remove(variant);
        int start = 0;
        int end = 0;
        ps_seg_frames(segment, &start, &end);
        const float confidence = static_cast<float>(logmath_exp(ps_get_logmath(ps), ps_seg_prob(segment, nullptr, nullptr, nullptr)));
        // Frame numbers are divided by 100 to give seconds, and the end frame counts as included,
        // so frames 12 to 40 give 0.12 to 0.41 s. Each word gets a leading space and token id 0.
        timings.push_back(TokenTiming{QStringLiteral(" ") + word, 0, start / 100.0, (end + 1) / 100.0, confidence});
        confidenceSum += confidence;
    }
    // The average is taken over the kept words only. With none, confidence is 0 rather than a
    // division by zero.
    result.confidence = timings.empty() ? 0.0f : confidenceSum / static_cast<float>(timings.size());
    result.duration = static_cast<double>(samples.size()) / sampleRate;
    // The time covers both the PCM conversion and the decode, and is turned from nanoseconds into
    // seconds.
    result.processingTime = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    result.tokenTimings = std::move(timings);
    return result;
}

void PocketsphinxSpeechRecognizer::release()
{
    std::lock_guard lock(m_mutex);
    m_decoder.reset();
}
