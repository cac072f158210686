#include "recognition/engine/ParakeetModel.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/PackedWeightsFile.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/SampleStream.h"
#include "recognition/engine/SampleStreamWindow.h"
#include "recognition/engine/SpanSampleStream.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/engine/TransducerSession.h"

#include <QDir>
#include <QFileInfo>

#include <malloc.h>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <stdexcept>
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
    const QString packedPath = directory.filePath(packedWeightsFileName);
    const bool packedStored = config.precision != WeightPrecision::float32 && QFileInfo::exists(packedPath);
    // With the matrices packed already, only the small tensors are read from the checkpoint.
    std::shared_ptr<const SafetensorsFile> weights
        = SafetensorsFile::open(directory.filePath(weightsFileName), !packedStored);
    std::shared_ptr<PackedWeightsStore> store;
    if (packedStored)
        store = PackedWeightsFile::open(packedPath, weights->fingerprint(), *ComputeThreads::pool());
    if (!store)
        store = std::make_shared<PackedWeightsStore>();
    weights->usePackedWeights(store);
    std::shared_ptr<ParakeetModel> model(new ParakeetModel(std::move(config), std::move(vocabulary), weights));
    model->m_loadReport = LoadReport{store->storedCount(), store->packedCount()};
    weights->usePackedWeights(nullptr);
    weights.reset();
    // Loading freed the buffers it packed the weights through; the allocator would keep the heap's
    // share of them resident for the life of the process.
    ::malloc_trim(0);
    return model;
}

bool ParakeetModel::writePackedWeights(const QString& folder)
{
    const QDir directory(folder);
    ParakeetConfig config = ParakeetConfig::read(directory.filePath(configFileName));
    if (config.precision == WeightPrecision::float32)
        return false;
    TokenVocabulary vocabulary = TokenVocabulary::read(directory.filePath(vocabularyFileName), config.vocabularySize);
    std::shared_ptr<const SafetensorsFile> weights = SafetensorsFile::open(directory.filePath(weightsFileName));
    const auto writer
        = std::make_shared<PackedWeightsFileWriter>(directory.filePath(packedWeightsFileName), weights->fingerprint());
    weights->usePackedWeights(writer);
    // Building the model asks for every matrix in the form this CPU wants; the writer keeps none.
    ParakeetModel(std::move(config), std::move(vocabulary), weights);
    weights->usePackedWeights(nullptr);
    writer->finish();
    ::malloc_trim(0);
    return true;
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
    refuseUnusedTensors(*m_weights);
    // Everything is copied out: the file's mapping goes, with the pages that tensors shared.
    m_weights.reset();
}

void ParakeetModel::refuseUnusedTensors(const SafetensorsFile& weights)
{
    // A weight the manifest's network does not read (a bias under use_bias false, a layer past
    // n_layers) means the manifest does not describe the checkpoint: its output would be wrong
    // without a sign. Batch norm's step counter is training bookkeeping and carries no weight.
    static const std::string counterSuffix = ".num_batches_tracked";
    QStringList unused;
    for (const std::string& name : weights.unreadTensorNames()) {
        if (!name.ends_with(counterSuffix))
            unused << QString::fromStdString(name);
    }
    if (!unused.isEmpty()) {
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::unsupportedModel,
            QStringLiteral("weights that the configuration does not use: %1").arg(unused.join(QStringLiteral(", "))));
    }
}

ParakeetModel::~ParakeetModel() = default;

std::vector<TdtDecoder::Token> ParakeetModel::decode(const Matrix& encoded) const
{
    TransducerSession session(m_prediction, m_joint, encoded);
    return m_decoder.decode(session, encoded.rows());
}

std::vector<ParakeetModel::Window> ParakeetModel::windows(int encodedFrames) const
{
    const int length = m_config.windowFrames;
    const int context = m_config.windowContextFrames;
    if (encodedFrames <= length)
        return {Window{0, encodedFrames, 0, encodedFrames}};
    std::vector<Window> result;
    for (int first = 0; first < encodedFrames; first += length) {
        const int end = std::min(encodedFrames, first + length);
        result.push_back(Window{first, end, std::max(0, first - context), std::min(encodedFrames, end + context)});
    }
    return result;
}

SpeechRecognitionResult ParakeetModel::transcribe(std::span<const float> samples, StageTimings* timings) const
{
    SpanSampleStream stream(samples);
    return transcribe(stream, timings);
}

SpeechRecognitionResult ParakeetModel::transcribe(SampleStream& stream, StageTimings* timings,
    const RecognitionControl& control) const
{
    using Kind = SpeechRecognizerError::Kind;
    const Clock::time_point start = Clock::now();
    // The compute threads first: they also keep OpenBLAS on one thread, so that every product
    // of the run, the front end's included, rounds the same way from run to run.
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    const ComputePool::Busy keepAwake(*pool);
    StageTimings measured;
    Clock::time_point stageStart = Clock::now();

    // First reading: the length, whether every sample is a number, and the statistics of the
    // features over all valid frames.
    const MelFrontEnd::StreamSums sums = m_frontEnd.sums(stream);
    const std::size_t length = sums.length;
    if (length < static_cast<std::size_t>(SpeechRecognizer::minimumSampleCount)) {
        throw SpeechRecognizerError(Kind::audioTooShort,
            QStringLiteral("%1 samples at %2 Hz").arg(length).arg(SpeechRecognizer::sampleRate));
    }
    if (!sums.finite)
        throw SpeechRecognizerError(Kind::invalidAudio, QStringLiteral("a sample is not a finite number"));
    const MelFrontEnd::Normalisation normalisation = m_frontEnd.normalisation(sums.sums);
    const int featureFrames = m_frontEnd.validFrameCount(length);
    measured.frontEndSeconds += secondsSince(stageStart);
    control.throwIfCancelled();
    // A cancel is looked at after each layer of the encoder, its longest stage.
    ConformerEncoder::StageObserver cancelCheck;
    if (control.cancelled)
        cancelCheck = [&control](const std::string&, const Matrix&) { control.throwIfCancelled(); };

    // Then window by window: features of the window and its context, the encoder on them, then
    // the decoder on the kept frames, carrying its state from window to window. Only the samples
    // of the window at hand are in memory.
    std::vector<TdtDecoder::Token> tokens;
    {
        stream.rewind();
        SampleStreamWindow reading(stream);
        const int factor = m_encoder.subsamplingFactor();
        TransducerSession session(m_prediction, m_joint);
        session.startPrediction();
        TdtDecoder::Position position;
        const std::vector<Window> allWindows = windows(m_encoder.encodedLength(featureFrames));
        std::size_t windowsDone = 0;
        for (const Window& window : allWindows) {
            control.throwIfCancelled();
            stageStart = Clock::now();
            const int firstFeature = window.contextFirst * factor;
            const int featureCount = std::min(featureFrames, window.contextEnd * factor) - firstFeature;
            const MelFrontEnd::SampleRange needed = m_frontEnd.samplesOfFrames(firstFeature, featureCount, length);
            reading.dropBefore(needed.first);
            while (reading.end() < needed.end) {
                if (!reading.readMore())
                    throw SpeechRecognizerError(
                        Kind::audioFileUnreadable, QStringLiteral("the audio changed while it was read"));
            }
            const Matrix features = m_frontEnd.compute({reading.samples(), reading.first(), length}, firstFeature,
                featureCount, normalisation);
            measured.frontEndSeconds += secondsSince(stageStart);

            stageStart = Clock::now();
            const Matrix encoded = m_encoder.encode(features, cancelCheck);
            if (encoded.rows() != window.contextEnd - window.contextFirst)
                throw std::logic_error("a window's encoder output does not match its frames");
            if (!activations::allFinite(encoded.data(), encoded.size()))
                throw SpeechRecognizerError(Kind::nonFiniteActivations, QStringLiteral("the encoder's output"));
            measured.encoderSeconds += secondsSince(stageStart);

            stageStart = Clock::now();
            const int kept = window.end - window.first;
            session.setFrames(encoded, window.first - window.contextFirst, kept);
            m_decoder.decodeStretch(session, kept, window.first, position, tokens);
            position.frame -= kept;
            measured.decoderSeconds += secondsSince(stageStart);
            ++windowsDone;
            control.report(static_cast<double>(windowsDone) / static_cast<double>(allWindows.size()));
        }
    }
    // The windows' buffers are freed. Those of a long recording are handed back to the system,
    // since the allocator would keep much of them resident between transcriptions. A dictation's
    // are kept for the next one: handing them back and faulting them in again would cost it
    // several milliseconds for memory the next dictation uses again.
    if (length > static_cast<std::size_t>(keptBuffersSeconds * SpeechRecognizer::sampleRate))
        ::malloc_trim(0);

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
    result.duration = static_cast<double>(length) / SpeechRecognizer::sampleRate;
    result.tokenTimings = std::move(timingsOfTokens);
    result.processingTime = secondsSince(start);
    if (timings)
        *timings = measured;
    return result;
}

} // namespace parakeet
