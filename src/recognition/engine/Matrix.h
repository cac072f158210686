/*
 * Holds a rows×cols float matrix in one std::vector in row-major order. row(r) points at cols
 * contiguous values, and at(r, c) is row(r)[c].
 */
#pragma once

#include <cstddef>
#include <vector>

namespace parakeet {

// A dense row-major float matrix, zero-filled on creation. Activations of the engine are
// [time steps, features] matrices.
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols)
        : m_rows(rows)
        , m_cols(cols)
        , m_values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0f)
    {
    }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    std::size_t size() const { return m_values.size(); }
    float* data() { return m_values.data(); }
    const float* data() const { return m_values.data(); }
    // Offsets are computed in size_t, so rows·cols beyond the int range still index correctly; no
    // bounds are checked.
    float* row(int index) { return m_values.data() + static_cast<std::size_t>(index) * m_cols; }
    const float* row(int index) const { return m_values.data() + static_cast<std::size_t>(index) * m_cols; }
    float& at(int r, int c) { return row(r)[c]; }
    float at(int r, int c) const { return row(r)[c]; }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<float> m_values;
};

} // namespace parakeet
