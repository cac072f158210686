#include "recognition/engine/ParakeetModel.h"

#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/engine/TransducerSession.h"

#include <QDir>

#include <chrono>
#include <cmath>

namespace parakeet {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

std::shared_ptr<const ParakeetModel> ParakeetModel::load(const QString& folder)
{
    const QDir directory(folder);
    ParakeetConfig config = ParakeetConfig::read(directory.filePath(configFileName));
    TokenVocabulary vocabulary = TokenVocabulary::read(directory.filePath(vocabularyFileName), config.vocabularySize);
    std::shared_ptr<const SafetensorsFile> weights = SafetensorsFile::open(directory.filePath(weightsFileName));
    return std::shared_ptr<const ParakeetModel>(
        new ParakeetModel(std::move(config), std::move(vocabulary), std::move(weights)));
}

ParakeetModel::ParakeetModel(
    ParakeetConfig config, TokenVocabulary vocabulary, std::shared_ptr<const SafetensorsFile> weights)
    : m_config(std::move(config))
    , m_vocabulary(std::move(vocabulary))
    , m_weights(std::move(weights))
    , m_frontEnd(m_config, *m_weights)
    , m_encoder(m_config, *m_weights)
    , m_prediction(m_config, *m_weights)
    , m_joint(m_config, *m_weights)
    , m_decoder(m_config.blankId, m_config.durations, m_config.maxSymbolsPerStep)
{
}

ParakeetModel::~ParakeetModel() = default;

std::vector<TdtDecoder::Token> ParakeetModel::decode(const Matrix& encoded) const
{
    TransducerSession session(m_prediction, m_joint, encoded);
    return m_decoder.decode(session, encoded.rows());
}

SpeechRecognitionResult ParakeetModel::transcribe(std::span<const float> samples, StageTimings* timings) const
{
    using Kind = SpeechRecognizerError::Kind;
    const Clock::time_point start = Clock::now();
    if (samples.size() < static_cast<std::size_t>(SpeechRecognizer::minimumSampleCount)) {
        throw SpeechRecognizerError(Kind::audioTooShort,
            QStringLiteral("%1 samples at %2 Hz").arg(samples.size()).arg(SpeechRecognizer::sampleRate));
    }
    for (const float sample : samples) {
        if (!std::isfinite(sample))
            throw SpeechRecognizerError(Kind::invalidAudio, QStringLiteral("a sample is not a finite number"));
    }

    StageTimings measured;
    Clock::time_point stageStart = Clock::now();
    const Matrix features = m_frontEnd.compute(samples);
    measured.frontEndSeconds = secondsSince(stageStart);

    stageStart = Clock::now();
    const Matrix encoded = m_encoder.encode(features);
    measured.encoderSeconds = secondsSince(stageStart);

    stageStart = Clock::now();
    const std::vector<TdtDecoder::Token> tokens = decode(encoded);
    measured.decoderSeconds = secondsSince(stageStart);

    SpeechRecognitionResult result;
    std::vector<TokenTiming> timingsOfTokens;
    std::vector<int> ids;
    double confidenceSum = 0.0;
    const double frameSeconds = m_config.frameSeconds();
    for (const TdtDecoder::Token& token : tokens) {
        ids.push_back(token.id);
        confidenceSum += token.confidence;
        timingsOfTokens.push_back(TokenTiming{
            m_vocabulary.displayPiece(token.id),
            token.id,
            token.frame * frameSeconds,
            (token.frame + token.duration) * frameSeconds,
            token.confidence,
        });
    }
    result.text = m_vocabulary.text(ids);
    result.confidence = tokens.empty() ? 0.0f : static_cast<float>(confidenceSum / static_cast<double>(tokens.size()));
    result.duration = static_cast<double>(samples.size()) / SpeechRecognizer::sampleRate;
    result.tokenTimings = std::move(timingsOfTokens);
    result.processingTime = secondsSince(start);
    if (timings)
        *timings = measured;
    return result;
}

} // namespace parakeet
