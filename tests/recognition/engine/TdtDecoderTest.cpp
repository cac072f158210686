// The greedy TDT rule against scripted joint outputs: which frames the decoder looks at, when it
// feeds the prediction network and what it emits.
#include "recognition/engine/TdtDecoder.h"
#include "recognition/engine/TransducerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

using namespace parakeet;

namespace {

constexpr int blank = 4; // tokens 0 ... 3, then blank
// Duration choices in frames, indexed by the duration part of the joint output; here each value
// equals its index.
const std::vector<int> durations = {0, 1, 2, 3, 4};

struct Decision {
    int token;
    // Index into durations, which also gives the frame jump because values equal indexes.
    int duration; // a value of `durations`
};

// Answers each joint call with the next scripted decision and logs the calls:
// "S" start, "J<frame>" joint, "A<token>" prediction advanced.
class ScriptedTransducer final : public TransducerModel {
public:
    // The script is copied into a deque so joint can pop decisions from the front.
    explicit ScriptedTransducer(std::vector<Decision> script)
        : m_script(script.begin(), script.end())
    {
    }

    void startPrediction() override { m_log += "S"; }
    void advancePrediction(int token) override { m_log += " A" + std::to_string(token); }
    // Each call consumes one decision and makes its token logit 2 and its duration logit 1, with
    // every other value 0, so the decoder's arg-max picks exactly that decision. An exhausted
    // script answers blank with duration 4 and records a failure.
    std::span<const float> joint(int frame) override
    {
        m_log += " J" + std::to_string(frame);
        Decision decision{blank, 4};
        if (m_script.empty())
            ADD_FAILURE() << "joint called more often than scripted";
        else {
            decision = m_script.front();
            m_script.pop_front();
        }
        // The layout is 5 token logits (blank at index 4) followed by 5 duration logits, so
        // duration d sits at 5 + d. The returned span stays valid until the next call refills
        // m_outputs.
        m_outputs.assign(blank + 1 + durations.size(), 0.0f);
        m_outputs[decision.token] = 2.0f;
        m_outputs[blank + 1 + decision.duration] = 1.0f;
        return m_outputs;
    }

    const std::string& log() const { return m_log; }
    bool scriptUsed() const { return m_script.empty(); }

private:
    std::deque<Decision> m_script;
    std::vector<float> m_outputs;
    std::string m_log;
};

std::vector<Decision> repeated(Decision decision, int count)
{
    return std::vector<Decision>(count, decision);
}

template <typename T>
std::vector<T> joined(std::initializer_list<std::vector<T>> parts)
{
    std::vector<T> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string repeatedLog(const std::string& entry, int count)
{
    std::string log;
    for (int i = 0; i < count; ++i)
        log += entry;
    return log;
}

using Token = TdtDecoder::Token;

struct DecodeCase {
    const char* name;
    int frames;
    std::vector<Decision> script;
    std::string expectedLog;
    std::vector<Token> expectedTokens; // confidences not compared here
};

// Logs show that only a non-blank token advances the prediction. A blank of duration 3 at frame 0
// jumps straight to frame 3, where token 2 is emitted with frame 3 and duration 1. The last
// emitted token is still fed ("A2") even when its jump ends decoding. After ten tokens on one
// frame the decoder moves on without another joint there, and the count restarts on the next
// frame.
std::vector<DecodeCase> decodeCases()
{
    return {
        {"a blank of duration 0 still moves one frame", 3, repeated({blank, 0}, 3), "S J0 J1 J2", {}},
        {"a blank of duration 3 jumps three frames", 5, {{blank, 3}, {2, 1}, {blank, 1}}, "S J0 J3 A2 J4",
            {{2, 3, 1}}},
        {"a token of duration 0 stays on its frame", 2, {{1, 0}, {2, 1}, {blank, 1}}, "S J0 A1 J0 A2 J1",
            {{1, 0, 0}, {2, 0, 1}}},
        {"a token of duration 4 jumps four frames", 6, {{1, 4}, {blank, 1}, {blank, 2}}, "S J0 A1 J4 J5",
            {{1, 0, 4}}},
        {"decoding stops at the last frame", 4, {{1, 2}, {2, 4}}, "S J0 A1 J2 A2", {{1, 0, 2}, {2, 2, 4}}},
        {"ten tokens on one frame force a step", 2, joined<Decision>({repeated({3, 0}, 10), {{blank, 1}}}),
            "S" + repeatedLog(" J0 A3", 10) + " J1",
            std::vector<Token>(10, Token{3, 0, 0, 0.0f})},
        {"the count of tokens starts again on each frame", 2,
            joined<Decision>({repeated({1, 0}, 5), {{blank, 0}}, repeated({2, 0}, 10)}),
            "S" + repeatedLog(" J0 A1", 5) + " J0" + repeatedLog(" J1 A2", 10),
            joined<Token>({std::vector<Token>(5, Token{1, 0, 0, 0.0f}), std::vector<Token>(10, Token{2, 1, 0, 0.0f})})},
    };
}

// Compares id, frame and duration only; confidence is left out and the index is streamed to
// pinpoint a mismatch.
void expectTokens(const std::vector<Token>& tokens, const std::vector<Token>& expected)
{
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].id, expected[i].id) << i;
        EXPECT_EQ(tokens[i].frame, expected[i].frame) << i;
        EXPECT_EQ(tokens[i].duration, expected[i].duration) << i;
    }
}

// Shows the decoder one stretch of the frames of another model.
class StretchOfFrames final : public TransducerModel {
public:
    // Maps stretch frame f to frame firstFrame + f of the whole model, and forwards prediction
    // calls unchanged. It keeps a reference, so the whole model must outlive it.
    StretchOfFrames(TransducerModel& whole, int firstFrame)
        : m_whole(whole)
        , m_firstFrame(firstFrame)
    {
    }
    void startPrediction() override { m_whole.startPrediction(); }
    void advancePrediction(int token) override { m_whole.advancePrediction(token); }
    std::span<const float> joint(int frame) override { return m_whole.joint(m_firstFrame + frame); }

private:
    TransducerModel& m_whole;
    int m_firstFrame;
};

TEST(TdtDecoderTest, FollowsTheGreedyRule)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        ScriptedTransducer model(c.script);
        // The third argument, 10, is the per-frame token cap exercised by the last two cases.
        const std::vector<Token> tokens = TdtDecoder(blank, durations, 10).decode(model, c.frames);
        EXPECT_EQ(model.log(), c.expectedLog);
        EXPECT_TRUE(model.scriptUsed());
        expectTokens(tokens, c.expectedTokens);
    }
}

TEST(TdtDecoderTest, DecodingStretchByStretchEqualsDecodingInOneGo)
{
    // Stretches of one frame see jumps over whole stretches and tokens of duration 0 at the end
    // of a stretch; the decoder must look at the same frames and emit the same tokens.
    const TdtDecoder decoder(blank, durations, 10);
    for (const DecodeCase& c : decodeCases()) {
        for (const int stretch : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", stretches of " << stretch);
            ScriptedTransducer model(c.script);
            // The prediction is started once by hand. The expected log holds a single "S", so
            // decodeStretch must not restart it.
            model.startPrediction();
            // Position carries decoder state from one stretch to the next, with its frame counted
            // from the start of the current stretch.
            TdtDecoder::Position position;
            std::vector<Token> tokens;
            for (int first = 0; first < c.frames; first += stretch) {
                const int count = std::min(stretch, c.frames - first);
                StretchOfFrames part(model, first);
                // first is the offset that keeps emitted token frames in whole-audio numbering, as
                // the expected tokens require.
                decoder.decodeStretch(part, count, first, position, tokens);
                // Rebases the position onto the next stretch. With stretches of one frame, a blank
                // of duration 3 at frame 0 leaves position 3, then 2, 1 and 0. Frame 3 is
                // therefore the next frame queried.
                position.frame -= count;
            }
            EXPECT_EQ(model.log(), c.expectedLog);
            expectTokens(tokens, c.expectedTokens);
        }
    }
}

TEST(TdtDecoderTest, ConfidenceIsTheTokenProbabilityWithoutTheDurations)
{
    ScriptedTransducer model({{1, 1}});
    // One frame is decoded, and the script yields token 1 with duration 1.
    const std::vector<Token> tokens = TdtDecoder(blank, durations, 10).decode(model, 1);
    ASSERT_EQ(tokens.size(), 1u);
    // Logit 2 against four logits of 0 among the five tokens with blank; the duration logits
    // play no part.
    const double expected = std::exp(2.0) / (std::exp(2.0) + 4.0);
    // exp(2) ≈ 7.389, so the expected confidence is 7.389 / 11.389 ≈ 0.6488.
    EXPECT_NEAR(tokens[0].confidence, expected, 1e-6);
}

} // namespace
