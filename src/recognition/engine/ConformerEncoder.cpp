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
    if (m_layers.empty())
        return x;
    // Longer inputs project their positions layer by layer, holding one layer's at a time.
    const std::shared_ptr<const ProjectedPositions> kept = keptPositions(x.rows());
    const Matrix table = kept ? Matrix() : relativePositions(x.rows(), m_modelDimension);
    ConformerLayer::Workspace workspace(x.rows(), m_modelDimension, m_layers.front().hiddenSize());
    for (std::size_t index = 0; index < m_layers.size(); ++index) {
        if (kept)
            m_layers[index].apply(x, kept->layers[index], workspace);
        else
            m_layers[index].apply(x, m_layers[index].projectPositions(table), workspace);
        if (observer)
            observer("layer." + std::to_string(index), x);
    }
    return x;
}

std::shared_ptr<const ConformerEncoder::ProjectedPositions> ConformerEncoder::keptPositions(int steps) const
{
    if (steps > longestKeptPositions)
        return nullptr;
    const std::lock_guard lock(m_positionsMutex);
    if (m_keptPositions && m_keptPositions->steps >= steps)
        return m_keptPositions;
    // They are made a little longer (a multiple of 5 s), so that inputs that grow a little from
    // call to call do not make them again each time.
    constexpr int rounding = 64;
    const int tableSteps = std::min(longestKeptPositions, (steps + rounding - 1) / rounding * rounding);
    const Matrix table = relativePositions(tableSteps, m_modelDimension);
    auto made = std::make_shared<ProjectedPositions>();
    made->steps = tableSteps;
    made->layers.reserve(m_layers.size());
    for (const ConformerLayer& layer : m_layers)
        made->layers.push_back(layer.projectPositions(table));
    m_keptPositions = made;
    return made;
}

Matrix ConformerEncoder::relativePositions(int steps, int modelDimension)
{
    // Row r holds position p = T-1-r: sin(p·rate_i) and cos(p·rate_i). From p = 0 outwards each
    // next position turns the angle on by rate_i (angle sum formulas in double), instead of a
    // sine per value; a position's values are the same whatever the table's length.
    Matrix table(2 * steps - 1, modelDimension);
    const int centre = steps - 1;
    for (int i = 0; i < modelDimension / 2; ++i) {
        const double rate = std::exp(-(2.0 * i) * std::log(10000.0) / modelDimension);
        const double stepSine = std::sin(rate);
        const double stepCosine = std::cos(rate);
        double sine = 0.0;
        double cosine = 1.0;
        for (int p = 0; p < steps; ++p) {
            table.at(centre - p, 2 * i) = static_cast<float>(sine);
            table.at(centre - p, 2 * i + 1) = static_cast<float>(cosine);
            if (p > 0) {
                table.at(centre + p, 2 * i) = static_cast<float>(-sine);
                table.at(centre + p, 2 * i + 1) = static_cast<float>(cosine);
            }
            const double nextSine = sine * stepCosine + cosine * stepSine;
            cosine = cosine * stepCosine - sine * stepSine;
            sine = nextSine;
        }
    }
    return table;
}

} // namespace parakeet
