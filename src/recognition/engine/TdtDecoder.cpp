/*
 * Greedy token-and-duration decoding over the joint outputs that a TransducerModel gives per
 * encoder frame. decode resets the prediction network and runs decodeStretch once from frame 0.
 * decodeStretch reads the joint for the current frame and splits it into token logits and duration
 * logits. On blank it skips ahead; otherwise it emits the token, feeds it back to the prediction
 * network and moves on by its duration. The Position it is given carries the frame and the tokens
 * emitted on it between calls, so decoding can continue across stretches.
 */
#include "recognition/engine/TdtDecoder.h"

#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/TransducerModel.h"
#include "recognition/engine/WideMath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace parakeet {

namespace {

// The index of the first largest value.
int argmax(std::span<const float> values)
{
    // max_element returns the first of equal values, so ties go to the lowest index.
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

// The sum of exp(logit - chosen) over sixteen lanes at a time.
QV_WIDE_TARGET float exponentialSumWide(std::span<const float> logits, float chosen)
{
    const int count = static_cast<int>(logits.size());
    const __m512 shift = _mm512_set1_ps(chosen);
    __m512 sum = _mm512_setzero_ps();
    for (int i = 0; i < count; i += 16) {
        // The last pass may hold fewer than sixteen logits: with 20 logits the second pass has
        // count - i = 4, so only lanes 0...3 are loaded and the rest read as zero.
        const __mmask16 mask = wide::firstLanes(count - i);
        // The masked move zeroes the unused lanes again after exp, since exp(0 - chosen) of a
        // zeroed lane would otherwise add a non-zero term.
        sum = _mm512_add_ps(sum,
            _mm512_maskz_mov_ps(mask, wide::exp(_mm512_sub_ps(_mm512_maskz_loadu_ps(mask, logits.data() + i), shift))));
    }
    return _mm512_reduce_add_ps(sum);
}

// Softmax of one logit as 1 / sum(exp(l - chosen)), which equals exp(chosen) / sum(exp(l)). With
// chosen the argmax, every exponent is at most 0. For logits {2, 1, 0} and index 0, the sum is 1 +
// e^-1 + e^-2 ≈ 1.503, giving ≈ 0.665.
float probabilityOf(std::span<const float> logits, int index)
{
    const float chosen = logits[index];
    if (PackedWeights::wideKernelAvailable())
        return 1.0f / exponentialSumWide(logits, chosen);
    // Without AVX-512, the scalar sum accumulates in double.
    double sum = 0.0;
    for (const float logit : logits)
        sum += std::exp(static_cast<double>(logit) - chosen);
    return static_cast<float>(1.0 / sum);
}

} // namespace

TdtDecoder::TdtDecoder(int blankId, std::vector<int> durations, int maxSymbolsPerStep)
    : m_blankId(blankId)
    , m_durations(std::move(durations))
    , m_maxSymbolsPerStep(maxSymbolsPerStep)
{
}

std::vector<TdtDecoder::Token> TdtDecoder::decode(TransducerModel& model, int frameCount) const
{
    std::vector<Token> tokens;
    // The joint combines a frame with the latest prediction output, so the start symbol's
    // prediction must exist before the first joint call.
    model.startPrediction();
    Position position;
    decodeStretch(model, frameCount, 0, position, tokens);
    return tokens;
}

void TdtDecoder::decodeStretch(
    TransducerModel& model, int frameCount, int firstFrame, Position& position, std::vector<Token>& tokens) const
{
    // The token logits are ids 0...blankId, blank being the last of them.
    const std::size_t tokenCount = static_cast<std::size_t>(m_blankId) + 1;
    // References, so the caller's Position holds where decoding stopped.
    int& frame = position.frame;
    int& emittedOnFrame = position.emittedOnFrame;
    while (frame < frameCount) {
        const std::span<const float> outputs = model.joint(frame);
        if (outputs.size() != tokenCount + m_durations.size())
            throw std::logic_error("joint outputs do not match the vocabulary and durations");
        const std::span<const float> tokenLogits = outputs.first(tokenCount);
        const int token = argmax(tokenLogits);
        // The duration is chosen independently of the token, and its logit index maps through
        // m_durations. With durations {0, 1, 2, 3, 4}, an argmax of 2 moves two frames.
        const int duration = m_durations[static_cast<std::size_t>(argmax(outputs.subspan(tokenCount)))];

        if (token == m_blankId) {
            // A blank with duration 0 still moves one frame; otherwise the same frame and
            // unchanged prediction would give the same output forever.
            frame += std::max(duration, 1);
            emittedOnFrame = 0;
            continue;
        }
        // The stored frame is in utterance terms: the stretch's first frame plus the frame within
        // it.
        tokens.push_back(Token{token, firstFrame + frame, duration, probabilityOf(tokenLogits, token)});
        // The next joint call sees the prediction after this token.
        model.advancePrediction(token);
        ++emittedOnFrame;
        if (duration > 0) {
            frame += duration;
            emittedOnFrame = 0;
        } else if (emittedOnFrame >= m_maxSymbolsPerStep) {
            frame += 1;
            emittedOnFrame = 0;
        }
    }
}

} // namespace parakeet
