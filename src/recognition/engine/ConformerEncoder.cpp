#include "recognition/engine/ConformerEncoder.h"

#include "recognition/engine/ParakeetConfig.h"

#include <cmath>

namespace parakeet {

ConformerEncoder::ConformerEncoder(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_modelDimension(config.modelDimension)
    , m_xscaling(config.xscaling)
    , m_subsamplingFactor(config.subsamplingFactor)
    , m_subsampling(config, file)
{
    m_layers.reserve(config.layerCount);
    for (int index = 0; index < config.layerCount; ++index)
        m_layers.emplace_back(config, file, index);
}

Matrix ConformerEncoder::encode(const Matrix& features, const StageObserver& observer) const
{
    Matrix x = m_subsampling.apply(features);
    if (observer)
        observer("subsampled", x);
    if (m_xscaling) {
        const auto scale = static_cast<float>(std::sqrt(static_cast<double>(m_modelDimension)));
        for (std::size_t i = 0; i < x.size(); ++i)
            x.data()[i] *= scale;
    }
    const Matrix positions = relativePositions(x.rows(), m_modelDimension);
    if (m_layers.empty())
        return x;
    ConformerLayer::Workspace workspace(x.rows(), m_modelDimension, m_layers.front().hiddenSize());
    for (std::size_t index = 0; index < m_layers.size(); ++index) {
        m_layers[index].apply(x, positions, workspace);
        if (observer)
            observer("layer." + std::to_string(index), x);
    }
    return x;
}

Matrix ConformerEncoder::relativePositions(int steps, int modelDimension)
{
    // Row r holds position p = T-1-r: sin(p·rate_i) and cos(p·rate_i). Each next row turns the
    // angle back by rate_i (angle difference formulas in double), instead of a sine per value.
    Matrix table(2 * steps - 1, modelDimension);
    for (int i = 0; i < modelDimension / 2; ++i) {
        const double rate = std::exp(-(2.0 * i) * std::log(10000.0) / modelDimension);
        const double stepSine = std::sin(rate);
        const double stepCosine = std::cos(rate);
        double sine = std::sin((steps - 1) * rate);
        double cosine = std::cos((steps - 1) * rate);
        for (int row = 0; row < table.rows(); ++row) {
            table.at(row, 2 * i) = static_cast<float>(sine);
            table.at(row, 2 * i + 1) = static_cast<float>(cosine);
            const double nextSine = sine * stepCosine - cosine * stepSine;
            cosine = cosine * stepCosine + sine * stepSine;
            sine = nextSine;
        }
    }
    return table;
}

} // namespace parakeet
