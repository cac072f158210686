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
    Matrix table(2 * steps - 1, modelDimension);
    for (int row = 0; row < table.rows(); ++row) {
        const double position = steps - 1 - row;
        for (int i = 0; i < modelDimension / 2; ++i) {
            const double rate = std::exp(-(2.0 * i) * std::log(10000.0) / modelDimension);
            table.at(row, 2 * i) = static_cast<float>(std::sin(position * rate));
            table.at(row, 2 * i + 1) = static_cast<float>(std::cos(position * rate));
        }
    }
    return table;
}

} // namespace parakeet
