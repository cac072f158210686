#pragma once

// Element-wise functions on sixteen floats at a time with AVX-512, for loops that check at run
// time that the CPU has it (PackedWeights::wideKernelAvailable) and call code compiled with
// QV_WIDE_TARGET. The exponential is within a few units in the last place of std::exp.
// GCC 12 takes the deliberately undefined first operand of some AVX-512 intrinsics for an
// uninitialised value when they are inlined into functions compiled for another target.
#if !defined(__clang__) // clang has no such warning and refuses to hear of it
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#define QV_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512bf16")))
#define QV_VNNI_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512bf16,avx512vnni")))

namespace parakeet::wide {

QV_WIDE_TARGET inline __m512 exp(__m512 x)
{
    // e^x = 2^n · e^r with n = round(x / ln 2) and |r| <= ln 2 / 2; e^r by its Taylor series.
    // Clamped with x as the second operand, which min and max return when it is NaN: NaN stays NaN.
    x = _mm512_min_ps(_mm512_set1_ps(88.0f), _mm512_max_ps(_mm512_set1_ps(-88.0f), x));
    const __m512 n = _mm512_roundscale_ps(
        _mm512_mul_ps(x, _mm512_set1_ps(1.44269504088896341f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(0.693359375f), x);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(-2.12194440e-4f), r);
    __m512 p = _mm512_set1_ps(1.0f / 5040.0f);
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 720.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 120.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 24.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f / 6.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(0.5f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.0f));
    return _mm512_scalef_ps(p, n);
}

QV_WIDE_TARGET inline __m512 sigmoid(__m512 x)
{
    const __m512 one = _mm512_set1_ps(1.0f);
    return _mm512_div_ps(one, _mm512_add_ps(one, exp(_mm512_sub_ps(_mm512_setzero_ps(), x))));
}

QV_WIDE_TARGET inline __m512 silu(__m512 x)
{
    return _mm512_mul_ps(x, sigmoid(x));
}

QV_WIDE_TARGET inline __m512 relu(__m512 x)
{
    // The second operand is returned when either is NaN: NaN stays NaN.
    return _mm512_max_ps(_mm512_setzero_ps(), x);
}

// The mask of the first `count` of sixteen lanes (all of them for 16 or more).
inline __mmask16 firstLanes(int count)
{
    return count >= 16 ? static_cast<__mmask16>(0xffff)
                       : static_cast<__mmask16>((1u << static_cast<unsigned>(count < 0 ? 0 : count)) - 1u);
}

} // namespace parakeet::wide
