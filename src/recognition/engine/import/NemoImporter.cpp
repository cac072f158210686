/*
 * Turns a .nemo archive into the engine's model folder, building it inside a staging folder. It
 * reads the archive, parses the configuration and vocabulary, and pairs every tensor the engine's
 * layout expects with one in the checkpoint. Each tensor is then streamed piece by piece through a
 * type conversion into a safetensors file. The vocabulary and manifest JSON are written next, read
 * back with the engine's own readers, and the weights are packed before the folder is committed.
 * One ProgressReporter spans the whole run, and cancellation is checked between stages and on
 * every piece. `importModel` wraps this with timing and logging and rethrows any failure.
 */
#include "recognition/engine/import/NemoImporter.h"

#include "recognition/engine/import/NemoArchive.h"
#include "recognition/engine/import/NemoModelConfig.h"
#include "recognition/engine/import/ParakeetTensorLayout.h"
#include "recognition/engine/import/SafetensorsWriter.h"
#include "recognition/engine/import/StagingFolder.h"
#include "recognition/engine/import/TorchCheckpoint.h"

#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechLog.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "recognition/engine/TensorView.h"
#include "recognition/engine/TokenVocabulary.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace {

using Kind = NemoImportError::Kind;
using parakeet::PackedWeights;
using parakeet::ParakeetConfig;
using parakeet::ParakeetModel;
using parakeet::TensorView;
using parakeet::TokenVocabulary;
using parakeet::WeightPrecision;

// `widen` and the pass-through appends copy stored bytes straight into native floats, so a
// big-endian host would scramble every value; the build is refused there instead.
static_assert(std::endian::native == std::endian::little, "the weights are copied as little-endian bytes");

// Shares of the whole import: reading the archive (copying the weights out), converting them.
constexpr double archiveShare = 0.45;
// 0.45 + 0.53 leaves 0.02 for writing the JSON, the read-back check and packing; the final 1.0 is
// reported only after commit.
constexpr double weightsShare = 0.53;
// Tensors are converted in pieces of at most 4 MiB, which bounds the scratch buffers: a 4 MiB
// piece of float16 widens to 8 MiB of float32.
constexpr std::size_t pieceBytes = 4u << 20;

// Reports a rising fraction, only when it moved by at least a thousandth.
class ProgressReporter {
public:
    // Holds a reference to the callback, so the reporter must not outlive the `Progress` it was
    // given; `importInto` keeps both on the same stack frame.
    explicit ProgressReporter(const NemoImporter::Progress& progress)
        : m_progress(progress)
    {
    }

    void report(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        // `m_last` starts at -1, so the first `report(0.0)` passes. After 0.4500, a report of
        // 0.4505 is dropped and 0.4512 is passed on. A report of 1.0 passes whenever it is above
        // the last value.
        if (!m_progress || fraction <= m_last || (fraction < 1.0 && fraction < m_last + 0.001))
            return;
        m_last = fraction;
        m_progress(fraction);
    }

private:
    const NemoImporter::Progress& m_progress;
    double m_last = -1.0;
};

// Widens a piece of stored elements to float32.
void widen(TensorElementType type, const unsigned char* bytes, std::size_t count, std::vector<float>& out)
{
    // Integer division: a 4 MiB piece of float16 gives 2,097,152 elements; trailing bytes that do
    // not make a whole element are not converted.
    const std::size_t elements = count / static_cast<std::size_t>(elementSize(type));
    out.resize(elements);
    for (std::size_t index = 0; index < elements; ++index) {
        switch (type) {
        case TensorElementType::float16: {
            std::uint16_t half = 0;
            std::memcpy(&half, bytes + 2 * index, 2);
            out[index] = TensorView::widenHalf(half);
            break;
        }
        case TensorElementType::bfloat16: {
            std::uint16_t upper = 0;
            std::memcpy(&upper, bytes + 2 * index, 2);
            // bfloat16 is the upper half of a float32, so the shift is exact: 0x3F80 becomes
            // 0x3F800000, which is 1.0.
            out[index] = std::bit_cast<float>(static_cast<std::uint32_t>(upper) << 16);
            break;
        }
        case TensorElementType::float64: {
            double value = 0.0;
            std::memcpy(&value, bytes + 8 * index, 8);
            // Narrowing float64 to float rounds to the nearest float32.
            out[index] = static_cast<float>(value);
            break;
        }
        default:
            // Any other type is read as four raw bytes per element, float32's layout.
            std::memcpy(&out[index], bytes + 4 * index, 4);
            break;
        }
    }
}

// Rounds float32 values to bfloat16 as the engine does when it packs them.
void narrowToBfloat16(const float* values, std::size_t count, std::vector<std::uint16_t>& out)
{
    out.resize(count);
    for (std::size_t index = 0; index < count; ++index)
        out[index] = PackedWeights::toBfloat16(values[index]);
}

QString names(const std::vector<std::string>& list)
{
    QStringList shown;
    // At most five names are listed; with seven names the text ends in " and 2 more".
    for (std::size_t index = 0; index < list.size() && index < 5; ++index)
        shown.append(QString::fromStdString(list[index]));
    QString text = shown.join(QStringLiteral(", "));
    if (list.size() > 5)
        text += QStringLiteral(" and %1 more").arg(list.size() - 5);
    return text;
}

QString shapeText(const std::vector<std::int64_t>& shape)
{
    QStringList parts;
    for (const std::int64_t extent : shape)
        parts.append(QString::number(extent));
    // For example, {1024, 80} becomes "[1024, 80]".
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Pairs every tensor the engine loads with the checkpoint's; the checkpoint may hold nothing
// else but BatchNorm's batch counters, so a configuration that disagrees with the weights (biases
// under use_bias: false, say) is refused instead of giving wrong transcriptions.
std::vector<const CheckpointTensor*> matchTensors(
    const std::vector<ParakeetTensorLayout::Tensor>& layout, const std::vector<CheckpointTensor>& stored)
{
    // `emplace` keeps the first tensor when a name repeats. The ordered map makes the leftover
    // names below come out sorted.
    std::map<std::string, const CheckpointTensor*> byName;
    for (const CheckpointTensor& tensor : stored)
        byName.emplace(tensor.name, &tensor);

    std::vector<const CheckpointTensor*> matched;
    std::vector<std::string> missing;
    for (const ParakeetTensorLayout::Tensor& wanted : layout) {
        const auto found = byName.find(wanted.name);
        if (found == byName.end()) {
            missing.push_back(wanted.name);
            continue;
        }
        const CheckpointTensor& tensor = *found->second;
        // Shape and type mismatches throw at the first offending tensor, whereas missing names are
        // collected and reported together after the loop.
        if (tensor.shape != wanted.shape) {
            throw NemoImportError(Kind::tensorMismatch, QStringLiteral("%1 has the shape %2, not %3")
                    .arg(QString::fromStdString(wanted.name), shapeText(tensor.shape), shapeText(wanted.shape)));
        }
        if (!isFloatingPoint(tensor.type)) {
            throw NemoImportError(Kind::tensorMismatch, QStringLiteral("%1 holds %2 numbers")
                    .arg(QString::fromStdString(wanted.name), QLatin1String(elementTypeName(tensor.type))));
        }
        // `matched` follows the layout's order, and it returns only when nothing is missing, so
        // `matched[i]` belongs to `layout[i]`; `importInto` relies on this index pairing.
        matched.push_back(&tensor);
        // Erasing each tensor once it is matched leaves only the checkpoint's extra tensors in the
        // map for the check below.
        byName.erase(found);
    }
    if (!missing.empty())
        throw NemoImportError(Kind::tensorMismatch, QStringLiteral("missing: ") + names(missing));

    std::vector<std::string> unused;
    for (const auto& [name, tensor] : byName) {
        const std::string counter = ".num_batches_tracked";
        // The name must be strictly longer than the suffix. So
        // "encoder.layers.0.conv.batch_norm.num_batches_tracked" is tolerated, while a bare
        // ".num_batches_tracked" counts as unused.
        const bool isCounter = name.size() > counter.size() && name.compare(name.size() - counter.size(), counter.size(), counter) == 0;
        if (!isCounter)
            unused.push_back(name);
    }
    if (!unused.empty())
        throw NemoImportError(Kind::tensorMismatch, QStringLiteral("not used by the configuration: ") + names(unused));
    return matched;
}

// The SentencePiece vocabulary (one "piece<TAB>score" line per id) as the pieces of the ids.
QStringList readVocabulary(const NemoArchive& archive, const QString& named, int expectedSize)
{
    QString member = named;
    // The member the configuration names is used when the archive holds it. Otherwise exactly one
    // member ending in "tokenizer.vocab" must exist; "vocab.txt" members are never picked by this
    // fallback.
    if (member.isEmpty() || !archive.vocabularies().contains(member)) {
        QStringList candidates;
        for (auto it = archive.vocabularies().begin(); it != archive.vocabularies().end(); ++it) {
            if (it.key().endsWith(QLatin1String("tokenizer.vocab")))
                candidates.append(it.key());
        }
        if (candidates.isEmpty())
            throw NemoImportError(Kind::memberMissing, QStringLiteral("the tokenizer's vocabulary (*_tokenizer.vocab)"));
        // Two candidates are ambiguous, so the model is refused rather than one being guessed.
        if (candidates.size() > 1)
            throw NemoImportError(Kind::unsupportedModel, QStringLiteral("more than one tokenizer vocabulary: ") + candidates.join(QStringLiteral(", ")));
        member = candidates.first();
    }

    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(archive.vocabularies().value(member));
    // Invalid UTF-8 anywhere in the member sets the decoder's error flag, which is checked once
    // after the whole member is decoded.
    if (decoder.hasError())
        throw NemoImportError(Kind::archiveDamaged, member + QStringLiteral(" is not UTF-8 text"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only the empty string after a final newline is dropped, so "a\t0\nb\t-1\n" yields the pieces
    // "a" and "b"; an empty line elsewhere is refused.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList pieces;
    for (const QString& line : lines) {
        // The text before the first tab is the piece, or the whole line when there is no tab; the
        // line's position is the token id.
        const QString piece = line.section(QLatin1Char('\t'), 0, 0);
        if (piece.isEmpty())
            throw NemoImportError(Kind::archiveDamaged, member + QStringLiteral(" has an empty line"));
        pieces.append(piece);
    }
    // The piece count must equal the configuration's vocabulary size, since the token ids index
    // this list.
    if (pieces.size() != expectedSize) {
        throw NemoImportError(Kind::unsupportedModel, QStringLiteral("%1 holds %2 pieces; the configuration says %3")
                .arg(member).arg(pieces.size()).arg(expectedSize));
    }
    return pieces;
}

// `architecture`, `normalize` and `subsampling` are written as fixed strings rather than read from
// the configuration. `weight_dtype` records the precision chosen for this import.
QJsonObject manifestOf(const ParakeetConfig& config, WeightPrecision weights)
{
    QJsonArray durations;
    for (const int duration : config.durations)
        durations.append(duration);
    return QJsonObject{
        {QStringLiteral("format_version"), ParakeetConfig::supportedFormatVersion},
        {QStringLiteral("architecture"), QStringLiteral("fastconformer-tdt")},
        {QStringLiteral("model_name"), config.modelName},
        {QStringLiteral("weight_dtype"),
            weights == WeightPrecision::bfloat16 ? QStringLiteral("bfloat16") : QStringLiteral("float32")},
        {QStringLiteral("preprocessor"), QJsonObject{
            {QStringLiteral("sample_rate"), config.sampleRate},
            {QStringLiteral("n_fft"), config.fftSize},
            {QStringLiteral("window_size"), config.windowSize},
            {QStringLiteral("hop_length"), config.hopLength},
            {QStringLiteral("preemphasis"), config.preemphasis},
            {QStringLiteral("features"), config.featureCount},
            {QStringLiteral("log_zero_guard"), config.logZeroGuard},
            {QStringLiteral("normalize"), QStringLiteral("per_feature")},
        }},
        {QStringLiteral("encoder"), QJsonObject{
            {QStringLiteral("d_model"), config.modelDimension},
            {QStringLiteral("n_layers"), config.layerCount},
            {QStringLiteral("n_heads"), config.headCount},
            {QStringLiteral("ff_expansion_factor"), config.feedForwardExpansion},
            {QStringLiteral("conv_kernel_size"), config.convKernelSize},
            {QStringLiteral("subsampling"), QStringLiteral("dw_striding")},
            {QStringLiteral("subsampling_factor"), config.subsamplingFactor},
            {QStringLiteral("subsampling_conv_channels"), config.subsamplingChannels},
            {QStringLiteral("xscaling"), config.xscaling},
            {QStringLiteral("use_bias"), config.useBias},
        }},
        {QStringLiteral("prediction"), QJsonObject{
            {QStringLiteral("pred_hidden"), config.predictionHidden},
            {QStringLiteral("pred_rnn_layers"), config.predictionLayers},
        }},
        {QStringLiteral("joint"), QJsonObject{{QStringLiteral("joint_hidden"), config.jointHidden}}},
        {QStringLiteral("vocabulary_size"), config.vocabularySize},
        {QStringLiteral("blank_id"), config.blankId},
        {QStringLiteral("durations"), durations},
        {QStringLiteral("max_symbols_per_step"), config.maxSymbolsPerStep},
    };
}

void writeJson(const QString& path, const QJsonObject& value)
{
    QFile file(path);
    const QByteArray bytes = QJsonDocument(value).toJson(QJsonDocument::Indented);
    // The calls short-circuit, so `fsync` runs only after a complete write and flush; it puts the
    // bytes on disk before the folder is committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        throw NemoImportError(Kind::writeFailed, path + QStringLiteral(": ") + file.errorString());
    }
}

void importInto(const QString& nemoPath, const QString& destinationFolder, const NemoImporter::Progress& progress,
    const std::atomic_bool* cancelled, WeightPrecision precision)
{
    ProgressReporter reporter(progress);
    reporter.report(0.0);
    NemoImportError::throwIfCancelled(cancelled);
    // The staging folder is created before the archive is read so that a compressed archive's
    // weights can be copied into it.
    StagingFolder staging(destinationFolder);

    // The weights archive needs random access: in a compressed tar it is copied out first, into
    // the staging folder, and removed once converted.
    const QString weightsCopy = staging.filePath(QStringLiteral(".model_weights.ckpt"));
    // The archive's own fraction is scaled into the first 45% of the overall progress.
    const NemoArchive archive = NemoArchive::read(nemoPath, weightsCopy,
        [&reporter](double fraction) { reporter.report(archiveShare * fraction); }, cancelled);

    NemoModelConfig model = NemoModelConfig::parse(archive.config());
    // `completeBaseName` drops only the last suffix: "parakeet.nemo" gives "parakeet", and
    // "a.b.nemo" gives "a.b".
    model.engine.modelName = QFileInfo(nemoPath).completeBaseName();
    const QStringList pieces = readVocabulary(archive, model.vocabularyMember, model.engine.vocabularySize);

    {
        // The block scope destroys the checkpoint and the writer before the weights copy is
        // removed below.
        const NemoArchive::Location& weights = archive.weights();
        // The offset and length let an uncompressed archive's weights be read in place inside the
        // .nemo file.
        const std::unique_ptr<TorchCheckpoint> checkpoint = TorchCheckpoint::open(weights.path, weights.offset, weights.length);
        const std::vector<ParakeetTensorLayout::Tensor> layout = ParakeetTensorLayout::of(model.engine);
        const std::vector<const CheckpointTensor*> sources = matchTensors(layout, checkpoint->tensors());

        std::vector<SafetensorsWriter::Tensor> declared;
        std::vector<bool> narrowed;
        // Progress is measured in stored bytes, the same unit `doneBytes` counts, so it reaches
        // exactly 0.98: a float16 tensor of 1024×1024 adds 2 MiB.
        double totalBytes = 0.0;
        for (std::size_t index = 0; index < layout.size(); ++index) {
            // Only tensors the layout marks `inWeightType` are narrowed; every other tensor stays
            // F32 even under bfloat16.
            narrowed.push_back(precision == WeightPrecision::bfloat16 && layout[index].inWeightType);
            declared.push_back(SafetensorsWriter::Tensor{layout[index].name, layout[index].shape, narrowed.back() ? "BF16" : "F32"});
            totalBytes += static_cast<double>(sources[index]->elementCount()) * elementSize(sources[index]->type);
        }
        // The writer receives every tensor's name, shape and type before any data; the data is
        // then appended in that same layout order.
        SafetensorsWriter writer(staging.filePath(ParakeetModel::weightsFileName), declared);
        double doneBytes = 0.0;
        std::vector<float> widened;
        std::vector<std::uint16_t> rounded;
        for (std::size_t index = 0; index < sources.size(); ++index) {
            const CheckpointTensor* source = sources[index];
            const bool toBfloat16 = narrowed[index];
            checkpoint->readTensor(*source, [&](const unsigned char* bytes, std::size_t count) {
                NemoImportError::throwIfCancelled(cancelled);
                // Two cases pass the bytes through unchanged: bfloat16 stored as bfloat16, and
                // float32 stored as float32.
                if (toBfloat16 && source->type == TensorElementType::bfloat16) {
                    writer.append(bytes, count);
                } else if (source->type == TensorElementType::float32 && !toBfloat16) {
                    writer.append(bytes, count);
                } else {
                    // Every other case widens first. Float16 bound for bfloat16 is widened and
                    // then rounded, while float64 kept as float32 is only widened.
                    widen(source->type, bytes, count, widened);
                    if (toBfloat16) {
                        narrowToBfloat16(widened.data(), widened.size(), rounded);
                        writer.append(rounded.data(), rounded.size() * sizeof(std::uint16_t));
                    } else {
                        writer.append(widened.data(), widened.size() * sizeof(float));
                    }
                }
                doneBytes += static_cast<double>(count);
                // With 2e9 total bytes and 1e9 done, the overall fraction is 0.45 + 0.265 = 0.715.
                // The `max` avoids dividing by zero when there are no tensors.
                reporter.report(archiveShare + weightsShare * doneBytes / std::max(totalBytes, 1.0));
            }, pieceBytes);
        }
        // Called once, after the last tensor's final piece.
        writer.finish();
    }
    // When the tar was not compressed, the copy was never written, and the removal has nothing to
    // delete.
    QFile::remove(weightsCopy);

    QJsonObject vocabulary;
    // The keys are the token ids as decimal strings, "0", "1", and so on.
    for (int index = 0; index < pieces.size(); ++index)
        vocabulary.insert(QString::number(index), pieces[index]);
    writeJson(staging.filePath(ParakeetModel::vocabularyFileName), vocabulary);
    writeJson(staging.filePath(ParakeetModel::configFileName), manifestOf(model.engine, precision));

    // The engine reads back what was written, so a folder it would refuse is never put in place.
    // Reduced weights are then packed as this CPU multiplies them, into model.packed, so that
    // loading maps them instead of packing them.
    try {
        // The read-back applies the engine's own checks to the files just written, so anything it
        // would refuse is caught before commit.
        const ParakeetConfig written = ParakeetConfig::read(staging.filePath(ParakeetModel::configFileName));
        TokenVocabulary::read(staging.filePath(ParakeetModel::vocabularyFileName), written.vocabularySize);
        NemoImportError::throwIfCancelled(cancelled);
        ParakeetModel::writePackedWeights(staging.path());
    } catch (const SpeechRecognizerError& error) {
        throw NemoImportError(Kind::unsupportedModel, QString::fromUtf8(error.what()));
    } catch (const std::runtime_error& error) {
        throw NemoImportError(Kind::writeFailed, QString::fromUtf8(error.what()));
    }

    // This is the last chance to cancel; once committed, the new model is in place.
    NemoImportError::throwIfCancelled(cancelled);
    staging.commit();
    // 1.0 is reported only after a successful commit, so a caller never sees completion for a
    // folder that was not put in place.
    reporter.report(1.0);
}

} // namespace

// Runs the import, logs the outcome with the elapsed time, and rethrows the same error object. A
// cancellation is logged at info level, and any other failure is logged as a warning together with
// its full message.
void NemoImporter::importModel(const QString& nemoPath, const QString& destinationFolder, const Progress& progress,
    const std::atomic_bool* cancelled, WeightPrecision weights)
{
    QElapsedTimer timer;
    timer.start();
    try {
        importInto(nemoPath, destinationFolder, progress, cancelled, weights);
    } catch (const NemoImportError& error) {
        if (error.kind() == Kind::cancelled)
            qCInfo(lcSpeech) << "model import cancelled:" << nemoPath;
        else
            qCWarning(lcSpeech) << "cannot import" << nemoPath << "into" << destinationFolder << ":" << error.what();
        throw;
    }
    qCInfo(lcSpeech) << "imported" << nemoPath << "into" << destinationFolder << "in" << timer.elapsed() / 1000.0 << "s";
}
