// The codec benchmarks' data: a buffer of random blocks that stays in the
// second-level cache, walked block by block (bytes_per_second: data encoded),
// and the main that prints each code's MB/s after the report.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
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

// The console report, then one line per code with the MB/s (10^6 bytes of
// data encoded per second) of its last run: the figure to compare between
// codes, builds and flags.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) m_mb_per_s[run.benchmark_name()] = it->second.value / 1e6;
        }
    }
    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s\n", "code", "MB/s");
        for (const auto& [name, mb] : m_mb_per_s) std::printf("%-40s %10.1f\n", name.c_str(), mb);
    }

private:
    std::map<std::string, double> m_mb_per_s;
};

inline int Main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace eccbench
