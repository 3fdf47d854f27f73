// The draws of std::mt19937_64 from a seed, made a whole state at a time.
//
// Generated images come from this generator and their bytes are part of every
// dump and test that uses them, so the sequence must stay the standard one
// exactly; the standard engine's one-call-per-draw interface is the slow part
// when an image of a whole device is made, so this one hands out its draws
// in blocks of the state's size with the loops written for the compiler to
// keep in registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

class RandomWords {
public:
    static constexpr size_t STATE_WORDS = 312;

    explicit RandomWords(uint64_t seed);

    // The next STATE_WORDS draws.
    const std::array<uint64_t, STATE_WORDS>& NextBlock();

private:
    void Twist();

    std::array<uint64_t, STATE_WORDS> m_state;
    std::array<uint64_t, STATE_WORDS> m_out;
};

// The bytes of the draws from a seed, eight bytes of each draw, its least
// significant first, handed out piece by piece: pieces of whole draws
// continue one another; a last piece that is not gives the low bytes of its
// last draw.
class RandomBytes {
public:
    explicit RandomBytes(uint64_t seed) : m_rng(seed) {}
    void Fill(uint8_t* dst, size_t bytes);

private:
    RandomWords m_rng;
    const std::array<uint64_t, RandomWords::STATE_WORDS>* m_block = nullptr;
    size_t m_next = RandomWords::STATE_WORDS;  // the next draw of m_block
};

// `bytes` bytes of the draws from `seed` (see RandomBytes).
void FillRandomBytes(uint8_t* dst, size_t bytes, uint64_t seed);

}  // namespace sim
