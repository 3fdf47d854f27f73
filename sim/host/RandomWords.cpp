#include "sim/host/RandomWords.h"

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

void RandomBytes::Fill(uint8_t* dst, size_t bytes) {
    size_t at = 0;
    while (at < bytes) {
        if (m_next == N) {
            m_block = &m_rng.NextBlock();
            m_next = 0;
        }
        const auto& block = *m_block;
        for (; m_next < N && at < bytes; ++m_next, at += 8) {
            if (bytes - at >= 8) {
                StoreLE64(dst + at, block[m_next]);
                continue;
            }
            for (size_t k = 0; at + k < bytes; ++k) dst[at + k] = static_cast<uint8_t>(block[m_next] >> (8 * k));
        }
    }
}

void FillRandomBytes(uint8_t* dst, size_t bytes, uint64_t seed) { RandomBytes(seed).Fill(dst, bytes); }

}  // namespace sim
