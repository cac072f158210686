/*
 * Turns the text of a NeMo model_config.yaml into the engine's ParakeetConfig and the tokenizer's
 * vocabulary member name. parse loads the YAML and steps into a `model:` map when the model's
 * sections sit under it. It then hands the root to ConfigReader, which looks values up by dotted
 * key and turns every lookup or conversion failure into a NemoImportError that names the key. The
 * sections are read in order (preprocessor, encoder, decoder, joint, decoding, tokenizer) because
 * later checks compare against values already stored, such as encoder.feat_in against
 * preprocessor.features. The first failing check throws, and no partial result is returned.
 */
#include "recognition/engine/import/NemoModelConfig.h"

#include "recognition/engine/import/NemoImportError.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = NemoImportError::Kind;

// Reads values by dotted key ("encoder.d_model") so that every message names the key.
class ConfigReader {
public:
    explicit ConfigReader(YAML::Node root)
        : m_root(std::move(root))
    {
    }

    // The value at `key`; none when a part of the path is missing or the value is null.
    std::optional<YAML::Node> find(const std::string& key) const
    {
        // Walks the dotted key one part at a time from the root. The const view makes operator[] a
        // pure lookup that does not add a missing key to the map, and reset() rebinds current to
        // the child instead of assigning through it into the tree. A non-map on the path, a
        // missing part or a null value all give nullopt, so `key: ~` counts as absent.
        YAML::Node current = m_root;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = key.find('.', start);
            // For "encoder.d_model" the first pass takes "encoder" (start 0, dot 7). The second
            // takes "d_model" from start 8 with dot npos, and then returns.
            const std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!current.IsMap())
                return std::nullopt;
            const YAML::Node& view = current;
            const YAML::Node child = view[part];
            if (!child.IsDefined() || child.IsNull())
                return std::nullopt;
            current.reset(child);
            if (dot == std::string::npos)
                return current;
            start = dot + 1;
        }
    }

    bool has(const std::string& key) const { return find(key).has_value(); }

    template <typename T>
    T required(const std::string& key) const
    {
        // Absence is configInvalid here, while a present value the engine cannot run is reported
        // as unsupportedModel by the callers' checks.
        if (!has(key))
            throw NemoImportError(Kind::configInvalid, QStringLiteral("model_config.yaml: %1 is missing").arg(name(key)));
        return convert<T>(key);
    }

    template <typename T>
    T optional(const std::string& key, const T& fallback) const
    {
        // A null or missing key takes the fallback, but a present value of the wrong type still
        // throws configInvalid rather than falling back.
        return has(key) ? convert<T>(key) : fallback;
    }

    NemoImportError unsupported(const std::string& key, const QString& why) const
    {
        return NemoImportError(Kind::unsupportedModel, QStringLiteral("model_config.yaml: %1 %2").arg(name(key), why));
    }

    int integer(const std::string& key, int minimum, int maximum) const
    {
        return checkRange(key, required<int>(key), minimum, maximum);
    }

    int checkRange(const std::string& key, int value, int minimum, int maximum) const
    {
        if (value < minimum || value > maximum)
            throw unsupported(key, QStringLiteral("is %1, not from %2 to %3").arg(value).arg(minimum).arg(maximum));
        return value;
    }

    // A text value that must be one of the engine's; `fallback` is NeMo's default when absent.
    void expectText(const std::string& key, const std::string& expected, const std::optional<std::string>& fallback) const
    {
        // With a fallback, an absent key is compared as if it held the fallback, which equals
        // `expected` at every call in parse; without one the key must be present.
        const std::string value = fallback ? optional<std::string>(key, *fallback) : required<std::string>(key);
        if (value != expected)
            throw unsupported(key, QStringLiteral("is \"%1\"; the engine runs \"%2\"").arg(QString::fromStdString(value), QString::fromStdString(expected)));
    }

    void expectBool(const std::string& key, bool expected, const std::optional<bool>& fallback) const
    {
        const bool value = fallback ? optional<bool>(key, *fallback) : required<bool>(key);
        if (value != expected)
            throw unsupported(key, QStringLiteral("is %1; the engine runs %2").arg(value ? "true" : "false", expected ? "true" : "false"));
    }

    // A `_target_` naming a NeMo class: only its last part is compared.
    void expectClass(const std::string& key, const std::string& className) const
    {
        // An absent `_target_` is accepted. Only the text after the last dot is compared, so
        // "a.b.ConformerEncoder" and "ConformerEncoder" both match ConformerEncoder; a value that
        // cannot be read as text throws configInvalid from required.
        if (!has(key))
            return;
        const std::string target = required<std::string>(key);
        const std::size_t dot = target.rfind('.');
        if (target.substr(dot == std::string::npos ? 0 : dot + 1) != className)
            throw unsupported(key, QStringLiteral("is %1; the engine runs %2").arg(QString::fromStdString(target), QString::fromStdString(className)));
    }

private:
    static QString name(const std::string& key) { return QString::fromStdString(key); }

    template <typename T>
    T convert(const std::string& key) const
    {
        try {
            // Callers check has() first, so find() holds a value here. yaml-cpp's as<T>() throws
            // on a failed conversion, such as text where an int is expected, and that becomes
            // configInvalid.
            return find(key)->template as<T>();
        } catch (const YAML::Exception&) {
            throw NemoImportError(Kind::configInvalid, QStringLiteral("model_config.yaml: %1 has a value of the wrong type").arg(name(key)));
        }
    }

    YAML::Node m_root;
};

// NeMo computes window lengths in samples as int(seconds * rate).
int samplesOf(const ConfigReader& reader, const std::string& key, int sampleRate)
{
    // For a 0.025 s window at 16000 Hz the product is 400 up to rounding, and adding 1e-9 before
    // truncating keeps a product a hair below 400 from becoming 399. The negated comparison also
    // rejects NaN and zero or negative lengths, and the 1e6 bound keeps the cast within int.
    const double seconds = reader.required<double>(key);
    const double samples = seconds * sampleRate;
    if (!(seconds > 0.0) || samples > 1e6)
        throw reader.unsupported(key, QStringLiteral("is not a usable length in seconds"));
    return static_cast<int>(samples + 1e-9);
}

// The smallest power of two not below value: 400 gives 512, and any value of 1 or less gives 1.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

} // namespace

NemoModelConfig NemoModelConfig::parse(const QByteArray& yaml)
{
    YAML::Node root;
    try {
        // A YAML syntax error becomes configInvalid carrying the parser's own message.
        root = YAML::Load(yaml.toStdString());
    } catch (const YAML::Exception& error) {
        throw NemoImportError(Kind::configInvalid, QStringLiteral("model_config.yaml: ") + QString::fromStdString(error.what()));
    }
    // An empty document, a scalar or a list at the top has no keys to read.
    if (!root.IsMap())
        throw NemoImportError(Kind::configInvalid, QStringLiteral("model_config.yaml holds no settings"));
    // A training configuration keeps the model's settings under `model:`.
    const YAML::Node& view = root;
    // The root moves down only when no `encoder` is at the top and `model` is a map; the const
    // view again keeps these lookups from adding keys.
    if (!view["encoder"] && view["model"] && view["model"].IsMap())
        root.reset(view["model"]);
    const ConfigReader reader(root);
    NemoModelConfig result;
    parakeet::ParakeetConfig& config = result.engine;

    // The front end: log mel filterbank features, normalised per feature.
    reader.expectClass("preprocessor._target_", "AudioToMelSpectrogramPreprocessor");
    // The range 16000 to 16000 admits only 16 kHz, the rate at which the window lengths below are
    // turned into samples.
    config.sampleRate = reader.checkRange("preprocessor.sample_rate",
        reader.optional<int>("preprocessor.sample_rate", reader.required<int>("sample_rate")), 16000, 16000);
    config.windowSize = samplesOf(reader, "preprocessor.window_size", config.sampleRate);
    config.hopLength = samplesOf(reader, "preprocessor.window_stride", config.sampleRate);
    // When n_fft is absent it defaults to the window rounded up to a power of two (400 samples
    // gives 512); a given n_fft must be at least the window length.
    config.fftSize = reader.checkRange("preprocessor.n_fft",
        reader.optional<int>("preprocessor.n_fft", nextPowerOfTwo(config.windowSize)), config.windowSize, 65536);
    config.featureCount = reader.integer("preprocessor.features", 1, 4096);
    config.preemphasis = reader.optional<double>("preprocessor.preemph", 0.97);
    // Written as a negated range so that NaN is rejected too.
    if (!(config.preemphasis >= 0.0 && config.preemphasis <= 1.0))
        throw reader.unsupported("preprocessor.preemph", QStringLiteral("is not from 0 to 1"));
    reader.expectText("preprocessor.normalize", "per_feature", std::string("per_feature"));
    reader.expectText("preprocessor.window", "hann", std::string("hann"));
    reader.expectBool("preprocessor.log", true, true);
    reader.expectText("preprocessor.log_zero_guard_type", "add", std::string("add"));
    reader.expectBool("preprocessor.exact_pad", false, false);
    if (reader.optional<int>("preprocessor.frame_splicing", 1) != 1)
        throw reader.unsupported("preprocessor.frame_splicing", QStringLiteral("must be 1"));
    if (reader.optional<double>("preprocessor.mag_power", 2.0) != 2.0)
        throw reader.unsupported("preprocessor.mag_power", QStringLiteral("must be 2"));
    // log_zero_guard_value is either a name or a number. "tiny" and "eps" map to float32
    // constants, and any other present value is read again as a double, so a number works while
    // other words throw configInvalid. When absent the guard is 2^-24.
    const std::string guard = reader.optional<std::string>("preprocessor.log_zero_guard_value", "");
    if (guard == "tiny")
        config.logZeroGuard = 1.1754943508222875e-38; // float32's smallest normal number
    else if (guard == "eps")
        config.logZeroGuard = 1.1920928955078125e-07; // float32's machine epsilon
    else
        config.logZeroGuard = reader.optional<double>("preprocessor.log_zero_guard_value", std::ldexp(1.0, -24));
    // The lower bound 1e-38 lets the "tiny" value 1.1754943508222875e-38 through.
    if (!(config.logZeroGuard >= 1e-38 && config.logZeroGuard <= 1.0))
        throw reader.unsupported("preprocessor.log_zero_guard_value", QStringLiteral("is not from 1e-38 to 1"));

    // The FastConformer encoder: depthwise-striding subsampling, relative-position attention with
    // a bias per layer, batch-normalised convolution modules, full context.
    reader.expectClass("encoder._target_", "ConformerEncoder");
    config.modelDimension = reader.integer("encoder.d_model", 2, 65536);
    config.layerCount = reader.integer("encoder.n_layers", 1, 1000);
    config.headCount = reader.integer("encoder.n_heads", 1, config.modelDimension);
    // Each head takes d_model / n_heads columns, so 1024 with 8 heads gives 128; an odd d_model is
    // rejected as well.
    if (config.modelDimension % config.headCount != 0 || config.modelDimension % 2 != 0)
        throw reader.unsupported("encoder.d_model", QStringLiteral("must be even and divide into the heads"));
    if (reader.optional<int>("encoder.feat_in", config.featureCount) != config.featureCount)
        throw reader.unsupported("encoder.feat_in", QStringLiteral("differs from preprocessor.features"));
    // The -1 default stands for absent; only a positive feat_out is rejected, so 0 or negative
    // values pass.
    if (reader.optional<int>("encoder.feat_out", -1) > 0)
        throw reader.unsupported("encoder.feat_out", QStringLiteral("adds an output projection"));
    config.feedForwardExpansion = reader.checkRange("encoder.ff_expansion_factor",
        reader.optional<int>("encoder.ff_expansion_factor", 4), 1, 64);
    config.convKernelSize = reader.integer("encoder.conv_kernel_size", 1, 1023);
    // An odd kernel has a centre, and the conv_context_size check below expects (k - 1) / 2 on
    // each side.
    if (config.convKernelSize % 2 == 0)
        throw reader.unsupported("encoder.conv_kernel_size", QStringLiteral("must be odd"));
    reader.expectText("encoder.subsampling", "dw_striding", std::nullopt);
    config.subsamplingFactor = reader.integer("encoder.subsampling_factor", 2, 64);
    // A power of two has a single bit set, so value & (value - 1) is 0: 8 & 7 is 0, while 6 & 5 is
    // 4 and throws.
    if ((config.subsamplingFactor & (config.subsamplingFactor - 1)) != 0)
        throw reader.unsupported("encoder.subsampling_factor", QStringLiteral("must be a power of two"));
    const int channels = reader.optional<int>("encoder.subsampling_conv_channels", -1);
    // -1 marks an absent key and takes d_model; a -1 written in the file is treated the same.
    config.subsamplingChannels = channels == -1 ? config.modelDimension : reader.checkRange("encoder.subsampling_conv_channels", channels, 1, 65536);
    // NeMo's defaults when absent; the weights' biases are checked against use_bias later.
    config.xscaling = reader.optional<bool>("encoder.xscaling", true);
    config.useBias = reader.optional<bool>("encoder.use_bias", true);
    reader.expectText("encoder.self_attention_model", "rel_pos", std::string("rel_pos"));
    reader.expectBool("encoder.untie_biases", true, true);
    reader.expectText("encoder.conv_norm_type", "batch_norm", std::string("batch_norm"));
    reader.expectBool("encoder.causal_downsampling", false, false);
    if (reader.has("encoder.reduction"))
        throw reader.unsupported("encoder.reduction", QStringLiteral("reduces time inside the encoder"));
    if (reader.has("encoder.att_context_size")) {
        // Only [-1, -1], unlimited context on both sides, is accepted; anything else throws.
        const auto context = reader.required<std::vector<int>>("encoder.att_context_size");
        if (context.size() != 2 || context[0] != -1 || context[1] != -1)
            throw reader.unsupported("encoder.att_context_size", QStringLiteral("limits the attention; the engine attends to the whole utterance"));
    }
    if (reader.has("encoder.conv_context_size")) {
        const auto context = reader.required<std::vector<int>>("encoder.conv_context_size");
        // For a kernel of 9 the only accepted context is [4, 4].
        const int half = (config.convKernelSize - 1) / 2;
        if (context.size() != 2 || context[0] != half || context[1] != half)
            throw reader.unsupported("encoder.conv_context_size", QStringLiteral("is not centred"));
    }

    // The prediction network: an embedding whose last row (blank) pads, and an LSTM.
    reader.expectClass("decoder._target_", "RNNTDecoder");
    config.vocabularySize = reader.integer("decoder.vocab_size", 1, 1 << 20);
    // The blank takes the id just past the last token, which is the embedding's extra last row.
    config.blankId = config.vocabularySize;
    config.predictionHidden = reader.integer("decoder.prednet.pred_hidden", 1, 65536);
    config.predictionLayers = reader.integer("decoder.prednet.pred_rnn_layers", 1, 64);
    reader.expectBool("decoder.blank_as_pad", true, true);
    if (reader.has("decoder.normalization_mode"))
        throw reader.unsupported("decoder.normalization_mode", QStringLiteral("normalises the LSTM"));

    // The joint network and the durations.
    reader.expectClass("joint._target_", "RNNTJoint");
    config.jointHidden = reader.integer("joint.jointnet.joint_hidden", 1, 65536);
    reader.expectText("joint.jointnet.activation", "relu", std::string("relu"));
    if (reader.optional<int>("joint.num_classes", config.vocabularySize) != config.vocabularySize)
        throw reader.unsupported("joint.num_classes", QStringLiteral("differs from decoder.vocab_size"));
    if (reader.optional<int>("joint.jointnet.encoder_hidden", config.modelDimension) != config.modelDimension)
        throw reader.unsupported("joint.jointnet.encoder_hidden", QStringLiteral("differs from encoder.d_model"));
    if (reader.optional<int>("joint.jointnet.pred_hidden", config.predictionHidden) != config.predictionHidden)
        throw reader.unsupported("joint.jointnet.pred_hidden", QStringLiteral("differs from decoder.prednet.pred_hidden"));
    reader.expectText("decoding.model_type", "tdt", std::string("tdt"));
    // decoding.durations wins when present; otherwise model_defaults.tdt_durations must exist.
    // Error messages name whichever key was used.
    const std::string durationsKey = reader.has("decoding.durations") ? "decoding.durations" : "model_defaults.tdt_durations";
    config.durations = reader.required<std::vector<int>>(durationsKey);
    if (config.durations.empty())
        throw reader.unsupported(durationsKey, QStringLiteral("is empty"));
    // Each duration must lie in 0 to 1000; checkRange is called here only for its throw.
    for (const int duration : config.durations)
        reader.checkRange(durationsKey, duration, 0, 1000);
    // The joint's extra outputs, one per duration, default to the durations' count when absent.
    if (reader.optional<int>("joint.num_extra_outputs", static_cast<int>(config.durations.size()))
        != static_cast<int>(config.durations.size())) {
        throw reader.unsupported("joint.num_extra_outputs", QStringLiteral("differs from the number of durations"));
    }
    config.maxSymbolsPerStep = reader.checkRange("decoding.greedy.max_symbols",
        reader.optional<int>("decoding.greedy.max_symbols", 10), 1, 1000);

    const std::string vocabulary = reader.optional<std::string>("tokenizer.spe_tokenizer_vocab", "");
    const std::string prefix = "nemo:";
    // rfind at position 0 can only match at the start, so it tests for the prefix:
    // "nemo:abc.model" becomes "abc.model". A name without the prefix is kept whole, and an absent
    // key gives an empty string.
    result.vocabularyMember = QString::fromStdString(
        vocabulary.rfind(prefix, 0) == 0 ? vocabulary.substr(prefix.size()) : vocabulary);
    return result;
}
