#pragma once

#include <QString>

// One recognised token with its place in the audio. `token` is the vocabulary piece with its
// word-start mark turned into a space, so the tokens of a result joined give its text.
struct TokenTiming {
    QString token;
    int tokenId = 0;
    double startTime = 0.0; // seconds from the start of the audio
    double endTime = 0.0;
    float confidence = 0.0f; // probability of the token among all tokens, 0...1

    bool operator==(const TokenTiming&) const = default;
};
