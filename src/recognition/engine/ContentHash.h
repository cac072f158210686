#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace parakeet {

// A 64-bit hash of a run of bytes, for telling whether stored weights are the ones that were
// written: four independent lanes of multiply-and-rotate rounds over 32-byte blocks (several
// gigabytes a second on one core), then the tail and a final mixing. Not for security. Runs are
// chained by passing one's hash as the next one's seed.
inline std::uint64_t contentHash(const void* data, std::size_t count, std::uint64_t seed = 0)
{
    constexpr std::uint64_t prime1 = 0x9e3779b185ebca87ull;
    constexpr std::uint64_t prime2 = 0xc2b2ae3d27d4eb4full;
    constexpr std::uint64_t prime3 = 0x165667b19e3779f9ull;
    const auto rotate = [](std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); };
    const auto word = [](const unsigned char* bytes) {
        std::uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    };
    const auto round = [&](std::uint64_t lane, std::uint64_t input) {
        return rotate(lane + input * prime2, 31) * prime1;
    };

    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[4] = {seed + prime1 + prime2, seed + prime2, seed, seed - prime1};
    std::size_t at = 0;
    for (; at + 32 <= count; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = round(lanes[lane], word(bytes + at + 8 * lane));
    }
    std::uint64_t hash = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18);
    for (const std::uint64_t lane : lanes)
        hash = (hash ^ round(0, lane)) * prime1 + prime3;
    hash += count;
    for (; at + 8 <= count; at += 8)
        hash = rotate(hash ^ round(0, word(bytes + at)), 27) * prime1 + prime3;
    for (; at < count; ++at)
        hash = rotate(hash ^ (bytes[at] * prime3), 11) * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

} // namespace parakeet
