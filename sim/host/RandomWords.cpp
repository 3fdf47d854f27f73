#include "sim/host/RandomWords.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace sim {

namespace {

// The parameters of std::mt19937_64.
constexpr size_t N = RandomWords::STATE_WORDS;
constexpr size_t M = 156;
constexpr uint64_t MATRIX = 0xB5026F5AA96619E9ull;
constexpr uint64_t UPPER = ~uint64_t{0} << 31;
constexpr uint64_t LOWER = ~UPPER;
constexpr uint64_t INIT_MULTIPLIER = 6364136223846793005ull;

uint64_t Mix(uint64_t upper_of, uint64_t lower_of, uint64_t far) {
    const uint64_t y = (upper_of & UPPER) | (lower_of & LOWER);
    return far ^ (y >> 1) ^ ((0 - (y & 1)) & MATRIX);
}

uint64_t Temper(uint64_t z) {
    z ^= (z >> 29) & 0x5555555555555555ull;
    z ^= (z << 17) & 0x71D67FFFEDA60000ull;
    z ^= (z << 37) & 0xFFF7EEE000000000ull;
    return z ^ (z >> 43);
}

}  // namespace

RandomWords::RandomWords(uint64_t seed) : m_state{}, m_out{} {
    m_state[0] = seed;
    for (size_t i = 1; i < N; ++i) m_state[i] = INIT_MULTIPLIER * (m_state[i - 1] ^ (m_state[i - 1] >> 62)) + i;
}

void RandomWords::Twist() {
    uint64_t* x = m_state.data();
    for (size_t k = 0; k < N - M; ++k) x[k] = Mix(x[k], x[k + 1], x[k + M]);
    for (size_t k = N - M; k < N - 1; ++k) x[k] = Mix(x[k], x[k + 1], x[k + M - N]);
    x[N - 1] = Mix(x[N - 1], x[0], x[M - 1]);
}

const std::array<uint64_t, RandomWords::STATE_WORDS>& RandomWords::NextBlock() {
    Twist();
    for (size_t i = 0; i < N; ++i) m_out[i] = Temper(m_state[i]);
    return m_out;
}

namespace {

// Draws laid out as bytes, least significant first: on a host that keeps
// them so, a plain copy, which the compiler makes far better than the
// byte-by-byte assembly.
void StoreDrawsLE(uint8_t* dst, const uint64_t* draws, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(dst, draws, n * 8);
#else
    for (size_t i = 0; i < n; ++i) StoreLE64(dst + 8 * i, draws[i]);
#endif
}

}  // namespace

// The position is kept in locals while bytes are stored: the compiler cannot
// know that the stores leave the members alone.
void RandomBytes::Fill(uint8_t* dst, size_t bytes) {
    size_t at = 0;
    size_t next = m_next;
    while (at < bytes) {
        if (next == N) {
            m_block = &m_rng.NextBlock();
            next = 0;
        }
        const uint64_t* block = m_block->data();
        const size_t whole = std::min(N - next, (bytes - at) / 8);
        StoreDrawsLE(dst + at, block + next, whole);
        next += whole;
        at += whole * 8;
        if (at < bytes && next < N) {
            // Short of a draw with draws left: the piece ends in that draw's low bytes.
            for (size_t k = 0; at + k < bytes; ++k) dst[at + k] = static_cast<uint8_t>(block[next] >> (8 * k));
            ++next;
            at = bytes;
        }
    }
    m_next = next;
}

void FillRandomBytes(uint8_t* dst, size_t bytes, uint64_t seed) { RandomBytes(seed).Fill(dst, bytes); }

}  // namespace sim
