// Throughput of the Hamming, parity and CRC codecs, each over its natural
// block (bytes_per_second: data encoded), walking a buffer of blocks that stays in the
// second-level cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ecc/ControllerHamming.h"
#include "ecc/Crc16_8005.h"
#include "ecc/Crc32Msb.h"
#include "ecc/EffsCrc32.h"
#include "ecc/EffsParityWord.h"
#include "ecc/Hamming512.h"
#include "ecc/Parity16Ecc.h"
#include "ecc/RowParityHamming24.h"
#include "ecc/SmartMediaEcc.h"
#include "ecc/YaffsEcc.h"

#include "EccBlocks.h"

namespace {

using eccbench::Data;
using eccbench::kBufferBytes;
using eccbench::RunBlocks;

// EccGen3 hands nothing back through its arguments: the result is picked up from ecc_gen, which
// the make_ecc_512 benchmark reads as well. Passing it to DoNotOptimize makes it count as used, so
// the work behind it cannot be dropped as dead.
void BM_EccGen3(benchmark::State& state) {
    RunBlocks(state, 512, [](const uint8_t* p) {
        EccGen3(p, true);
        benchmark::DoNotOptimize(ecc_gen);
    });
}

void BM_EccGen_S(benchmark::State& state) {
    // Declared outside the loop and captured by reference, so each call overwrites the same bytes
    // and no set-up is timed.
    uint8_t out[3];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        EccGen_S(p, out);
        benchmark::DoNotOptimize(out);
    });
}

void BM_make_ecc_512(benchmark::State& state) {
    RunBlocks(state, 512, [](const uint8_t* p) {
        make_ecc_512(p);
        benchmark::DoNotOptimize(ecc_gen);
    });
}

void BM_yaffs_ECCCalculate(benchmark::State& state) {
    uint8_t out[16];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        // The two 256-byte halves go in as separate pointers, so one iteration covers the 512
        // bytes that RunBlocks counts.
        yaffs_ECCCalculate(p, p + 256, out);
        benchmark::DoNotOptimize(out);
    });
}

void BM_EccGen_ZOV6B(benchmark::State& state) {
    uint8_t out[16];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        EccGen_ZOV6B(p, out);
        benchmark::DoNotOptimize(out);
    });
}

void BM_SmartMediaEcc21(benchmark::State& state) {
    uint8_t e[3];
    RunBlocks(state, 256, [&](const uint8_t* p) {
        SmartMediaEcc21(p, &e[0], &e[1], &e[2]);
        benchmark::DoNotOptimize(e);
    });
}

void BM_NAND_m_Ecc1Calculate(benchmark::State& state) {
    uint16_t w[1];
    RunBlocks(state, 256, [&](const uint8_t* p) {
        // The length repeats the block size given to RunBlocks. The two must agree, because the
        // MB/s figure is computed from the block size, not from what the codec reads.
        benchmark::DoNotOptimize(NAND_m_Ecc1Calculate(p, w, 256));
        benchmark::DoNotOptimize(w);
    });
}

void BM_ComputeECC_V1(benchmark::State& state) {
    uint8_t out[4];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        ComputeECC_V1(p, out, 0);
        benchmark::DoNotOptimize(out);
    });
}

void BM_make_ecc_512byte(benchmark::State& state) {
    RunBlocks(state, 512, [](const uint8_t* p) { benchmark::DoNotOptimize(make_ecc_512byte(p)); });
}

void BM_make_ecc_3byte(benchmark::State& state) {
    // 131072 / 3 gives 43690 blocks and leaves the last 2 bytes unread. With so few bytes per
    // call, the loop's own index step weighs far more in this figure than in the 512-byte ones.
    RunBlocks(state, 3, [](const uint8_t* p) { benchmark::DoNotOptimize(make_ecc_3byte(p)); });
}

void BM_make_ecc_256word(benchmark::State& state) {
    RunBlocks(state, 512, [](const uint8_t* p) { benchmark::DoNotOptimize(make_ecc_256word(p)); });
}

void BM_calc_crc(benchmark::State& state) {
    RunBlocks(state, 2048, [](const uint8_t* p) { benchmark::DoNotOptimize(calc_crc(p, 2048)); });
}

void BM_CalculateECC_Page63_CRC32(benchmark::State& state) {
    uint8_t out[4];
    // 64 blocks of 2040 bytes use 130560 bytes of the buffer; the remaining 512 are never read.
    RunBlocks(state, 2040, [&](const uint8_t* p) {
        benchmark::DoNotOptimize(CalculateECC_Page63_CRC32(out, p, 2040));
    });
}

void BM_CalculateECC_SpareArea(benchmark::State& state) {
    uint8_t out[4];
    RunBlocks(state, 2048, [&](const uint8_t* p) {
        CalculateECC_SpareArea(out, p, 2048);
        benchmark::DoNotOptimize(out);
    });
}

void BM_Crc16_8005(benchmark::State& state) {
    RunBlocks(state, 2020, [](const uint8_t* p) { benchmark::DoNotOptimize(Crc16_8005(p, 2020)); });
}

}  // namespace

// A function runs only if it is registered here. The report follows this order, while the closing
// MB/s table is sorted by name.
BENCHMARK(BM_EccGen3);
BENCHMARK(BM_EccGen_S);
BENCHMARK(BM_make_ecc_512);
BENCHMARK(BM_yaffs_ECCCalculate);
BENCHMARK(BM_EccGen_ZOV6B);
BENCHMARK(BM_SmartMediaEcc21);
BENCHMARK(BM_NAND_m_Ecc1Calculate);
BENCHMARK(BM_ComputeECC_V1);
BENCHMARK(BM_make_ecc_512byte);
BENCHMARK(BM_make_ecc_3byte);
BENCHMARK(BM_make_ecc_256word);
BENCHMARK(BM_calc_crc);
BENCHMARK(BM_CalculateECC_Page63_CRC32);
BENCHMARK(BM_CalculateECC_SpareArea);
BENCHMARK(BM_Crc16_8005);

// An unrecognized argument ends the program with 1 before anything is measured.
int main(int argc, char** argv) { return eccbench::Main(argc, argv); }
