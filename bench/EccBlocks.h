// The codec benchmarks' data: a buffer of random blocks that stays in the
// second-level cache, walked block by block (bytes_per_second: data encoded).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace eccbench {

constexpr size_t kBufferBytes = 128 * 1024;

inline const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBufferBytes);
        std::mt19937 rng(42);
        for (auto& b : d) {
            b = static_cast<uint8_t>(rng());
        }
        return d;
    }();
    return data;
}

// Runs encode(block) over consecutive blocks of `block` bytes.
template <typename Encode>
void RunBlocks(benchmark::State& state, size_t block, Encode encode) {
    const uint8_t* data = Data().data();
    const size_t blocks = kBufferBytes / block;
    size_t i = 0;
    for (auto _ : state) {
        encode(data + i * block);
        i = i + 1 == blocks ? 0 : i + 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block));
}

}  // namespace eccbench
