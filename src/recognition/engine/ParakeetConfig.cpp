/*
 * Reads and checks a model's JSON manifest, turning it into a ParakeetConfig. ManifestReader does
 * the checking: any missing key, wrong type or out-of-range value throws unsupportedModel, naming
 * the file and the key. read() fills the config section by section: the root, preprocessor,
 * encoder, prediction, joint, decoding and the optional long_audio. The first bad key ends the
 * read. Some bounds depend on values read just before them: window_size and hop_length on n_fft,
 * n_heads on d_model, and blank_id on vocabulary_size. The precision accessors combine the
 * manifest's int8 flags with whether the int8 kernel is available at run time.
 */
#include "recognition/engine/ParakeetConfig.h"

#include "recognition/engine/ModelJsonFile.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QJsonArray>

#include <cmath>

namespace parakeet {

namespace {

using Kind = SpeechRecognizerError::Kind;

// Holds only the manifest's path, which goes into every error message; each check either returns a
// value of the asked type or throws.
class ManifestReader {
public:
    explicit ManifestReader(const QString& path)
        : m_path(path)
    {
    }

    SpeechRecognizerError unsupported(const QString& key, const QString& why) const
    {
        // Messages read "<path>: <key> <why>", for example "…/config.json: n_fft must be a whole
        // number from 16 to 65536".
        return SpeechRecognizerError(Kind::unsupportedModel, QStringLiteral("%1: %2 %3").arg(m_path, key, why));
    }

    QJsonObject object(const QJsonObject& parent, const QString& key) const
    {
        const QJsonValue value = parent.value(key);
        // A key that is there but holds no object is reported as missing too, the same as an
        // absent one.
        if (!value.isObject())
            throw unsupported(key, QStringLiteral("is missing"));
        return value.toObject();
    }

    // A key that is not there is named as missing, not as holding a wrong value.
    QJsonValue present(const QJsonObject& parent, const QString& key) const
    {
        if (!parent.contains(key))
            throw unsupported(key, QStringLiteral("is missing"));
        return parent.value(key);
    }

    int integer(const QJsonObject& parent, const QString& key, int minimum, int maximum) const
    {
        return integer(present(parent, key), key, minimum, maximum);
    }

    int integer(const QJsonValue& value, const QString& key, int minimum, int maximum) const
    {
        const double number = value.toDouble(std::nan(""));
        // Qt keeps every JSON number as a double, so a whole number has to be tested with floor:
        // 2.5 is refused, while 1e3 passes as 1000. The bounds are ints, so the cast that follows
        // cannot overflow.
        if (!value.isDouble() || number != std::floor(number) || number < minimum || number > maximum)
            throw unsupported(key, QStringLiteral("must be a whole number from %1 to %2").arg(minimum).arg(maximum));
        return static_cast<int>(number);
    }

    double number(const QJsonObject& parent, const QString& key, double minimum, double maximum) const
    {
        const QJsonValue value = present(parent, key);
        const double number = value.toDouble(std::nan(""));
        // The test is written as a negated range so that a NaN, which fails every comparison, is
        // refused as well.
        if (!value.isDouble() || !(number >= minimum && number <= maximum))
            throw unsupported(key, QStringLiteral("must be a number from %1 to %2").arg(minimum).arg(maximum));
        return number;
    }

    bool boolean(const QJsonObject& parent, const QString& key) const
    {
        const QJsonValue value = present(parent, key);
        if (!value.isBool())
            throw unsupported(key, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    void expectText(const QJsonObject& parent, const QString& key, const QString& expected) const
    {
        // A value that is not a string reads as empty text, so it fails against the non-empty
        // expected texts used here.
        if (present(parent, key).toString() != expected)
            throw unsupported(key, QStringLiteral("must be \"%1\"").arg(expected));
    }

private:
    QString m_path;
};

} // namespace

WeightPrecision ParakeetConfig::feedForwardPrecision() const
{
    // Gives int8 only when the manifest asks for it and the kernel is present; otherwise it gives
    // the weights' own precision, for example bfloat16. Since read() sets the flags only for
    // reduced weights, a float32 model is never given int8.
    return int8FeedForward && PackedWeights::int8KernelAvailable() ? WeightPrecision::int8 : precision;
}

WeightPrecision ParakeetConfig::attentionPrecision() const
{
    return int8Attention && PackedWeights::int8KernelAvailable() ? WeightPrecision::int8 : precision;
}

ParakeetConfig ParakeetConfig::read(const QString& path)
{
    const QJsonObject root = ModelJsonFile::read(path);
    const ManifestReader reader(path);
    ParakeetConfig config;
    // The range check first refuses values that are not whole numbers; after that, any valid
    // version other than supportedFormatVersion is reported as too new.
    if (reader.integer(root, QStringLiteral("format_version"), 1, 1000) != supportedFormatVersion)
        throw reader.unsupported(QStringLiteral("format_version"), QStringLiteral("is newer than this engine"));
    reader.expectText(root, QStringLiteral("architecture"), QStringLiteral("fastconformer-tdt"));
    // model_name is optional; without it the name is empty.
    config.modelName = root.value(QLatin1String("model_name")).toString();
    // weight_dtype is optional and defaults to float32. float16 checkpoints are held as bfloat16
    // as well.
    const QString weightType = root.value(QLatin1String("weight_dtype")).toString(QStringLiteral("float32"));
    if (weightType == QLatin1String("bfloat16") || weightType == QLatin1String("float16"))
        config.precision = WeightPrecision::bfloat16;
    else if (weightType != QLatin1String("float32"))
        throw reader.unsupported(QStringLiteral("weight_dtype"), QStringLiteral("must be float32, float16 or bfloat16"));
    // With reduced weights, an absent int8 flag counts as true. With float32 weights, both flags
    // are never read and stay false.
    if (config.precision != WeightPrecision::float32) {
        config.int8FeedForward = !root.contains(QLatin1String("int8_feed_forward"))
            || reader.boolean(root, QStringLiteral("int8_feed_forward"));
        config.int8Attention = !root.contains(QLatin1String("int8_attention"))
            || reader.boolean(root, QStringLiteral("int8_attention"));
    }

    const QJsonObject preprocessor = reader.object(root, QStringLiteral("preprocessor"));
    // The minimum and maximum are both 16000, so no other sample rate is accepted.
    config.sampleRate = reader.integer(preprocessor, QStringLiteral("sample_rate"), 16000, 16000);
    config.fftSize = reader.integer(preprocessor, QStringLiteral("n_fft"), 16, 65536);
    // The window and hop are bounded by fftSize, which is why n_fft is read first.
    config.windowSize = reader.integer(preprocessor, QStringLiteral("window_size"), 1, config.fftSize);
    config.hopLength = reader.integer(preprocessor, QStringLiteral("hop_length"), 1, config.fftSize);
    config.preemphasis = reader.number(preprocessor, QStringLiteral("preemphasis"), 0.0, 1.0);
    config.featureCount = reader.integer(preprocessor, QStringLiteral("features"), 1, 4096);
    // The lower bound keeps the guard strictly positive.
    config.logZeroGuard = reader.number(preprocessor, QStringLiteral("log_zero_guard"), 1e-38, 1.0);
    reader.expectText(preprocessor, QStringLiteral("normalize"), QStringLiteral("per_feature"));

    const QJsonObject encoder = reader.object(root, QStringLiteral("encoder"));
    config.modelDimension = reader.integer(encoder, QStringLiteral("d_model"), 2, 65536);
    config.layerCount = reader.integer(encoder, QStringLiteral("n_layers"), 1, 1000);
    config.headCount = reader.integer(encoder, QStringLiteral("n_heads"), 1, config.modelDimension);
    // For example, d_model 1024 with 8 heads gives 128 per head and passes; d_model 1000 with 3
    // heads is refused.
    if (config.modelDimension % config.headCount != 0 || config.modelDimension % 2 != 0)
        throw reader.unsupported(QStringLiteral("d_model"), QStringLiteral("must be even and divide into the heads"));
    config.feedForwardExpansion = reader.integer(encoder, QStringLiteral("ff_expansion_factor"), 1, 64);
    config.convKernelSize = reader.integer(encoder, QStringLiteral("conv_kernel_size"), 1, 1023);
    if (config.convKernelSize % 2 == 0)
        throw reader.unsupported(QStringLiteral("conv_kernel_size"), QStringLiteral("must be odd"));
    reader.expectText(encoder, QStringLiteral("subsampling"), QStringLiteral("dw_striding"));
    config.subsamplingFactor = reader.integer(encoder, QStringLiteral("subsampling_factor"), 2, 64);
    // A power of two shares no bits with itself minus one: 8 & 7 is 0 and passes, while 6 & 5 is 4
    // and is refused.
    if ((config.subsamplingFactor & (config.subsamplingFactor - 1)) != 0)
        throw reader.unsupported(QStringLiteral("subsampling_factor"), QStringLiteral("must be a power of two"));
    config.subsamplingChannels = reader.integer(encoder, QStringLiteral("subsampling_conv_channels"), 1, 65536);
    config.xscaling = reader.boolean(encoder, QStringLiteral("xscaling"));
    config.useBias = reader.boolean(encoder, QStringLiteral("use_bias"));

    const QJsonObject prediction = reader.object(root, QStringLiteral("prediction"));
    config.predictionHidden = reader.integer(prediction, QStringLiteral("pred_hidden"), 1, 65536);
    config.predictionLayers = reader.integer(prediction, QStringLiteral("pred_rnn_layers"), 1, 64);
    const QJsonObject joint = reader.object(root, QStringLiteral("joint"));
    config.jointHidden = reader.integer(joint, QStringLiteral("joint_hidden"), 1, 65536);

    config.vocabularySize = reader.integer(root, QStringLiteral("vocabulary_size"), 1, 1 << 20);
    // The minimum and maximum are both vocabularySize, so the blank token must be the id just past
    // the vocabulary, as jointOutputCount() assumes.
    config.blankId = reader.integer(root, QStringLiteral("blank_id"), config.vocabularySize, config.vocabularySize);
    const QJsonValue durations = root.value(QLatin1String("durations"));
    if (!durations.isArray() || durations.toArray().isEmpty())
        throw reader.unsupported(QStringLiteral("durations"), QStringLiteral("must be a list of frame counts"));
    // Clearing first makes the manifest's list replace the default {0, 1, 2, 3, 4} instead of
    // adding to it.
    config.durations.clear();
    for (const QJsonValue& duration : durations.toArray())
        config.durations.push_back(reader.integer(duration, QStringLiteral("durations"), 0, 1000));
    config.maxSymbolsPerStep = reader.integer(root, QStringLiteral("max_symbols_per_step"), 1, 1000);

    // Optional: how long audio is cut into windows.
    if (root.contains(QLatin1String("long_audio"))) {
        // Once long_audio is present it must be an object with both keys. Without it, the defaults
        // of 750 and 125 frames stay.
        const QJsonObject longAudio = reader.object(root, QStringLiteral("long_audio"));
        config.windowFrames = reader.integer(longAudio, QStringLiteral("window_frames"), 1, 100000);
        config.windowContextFrames = reader.integer(longAudio, QStringLiteral("context_frames"), 0, 100000);
    }
    return config;
}

int ParakeetConfig::subsamplingStages() const
{
    int stages = 0;
    // Counts halvings until the factor reaches 1: a factor of 8 goes 8, 4, 2, giving 3 stages.
    // This is exact because read() accepts only powers of two.
    for (int factor = subsamplingFactor; factor > 1; factor /= 2)
        ++stages;
    return stages;
}

double ParakeetConfig::frameSeconds() const
{
    // With the defaults, 160 × 8 / 16000 = 0.08 s per encoder frame.
    return static_cast<double>(hopLength) * subsamplingFactor / sampleRate;
}

} // namespace parakeet
