// Throughput of the Reed-Solomon and BCH encoders, each over its natural block
// (bytes_per_second: data encoded), walking a buffer of blocks that stays in
// the second-level cache; libfec's general encoder (encode_rs_int) runs on the
// same blocks, as symbols prepared beforehand, for the Reed-Solomon codes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "EccBlocks.h"
#include "ecc/BchM13T4.h"
#include "ecc/BchM13T4Chunk.h"
#include "ecc/BchM13T4Even.h"
#include "ecc/BchM13T8.h"
#include "ecc/BchM14T4.h"
#include "ecc/Imx28Bch.h"
#include "ecc/Imx51Bch.h"
#include "ecc/Monahans_BCH.h"
#include "ecc/MtkSectorBch.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/ReedSolomon512.h"
#include "ecc/ReedSolomon520.h"
#include "ecc/ReedSolomonChunk528.h"

extern "C" {
#include <fec.h>
}

namespace {

using eccbench::Data;
using eccbench::kBufferBytes;
using eccbench::RunBlocks;

// libfec on the blocks of the buffer, each turned into `symbols` data symbols.
template <typename ToSymbols>
void RunLibfec(benchmark::State& state, size_t block, int symsize, int gfpoly, int fcr, int nroots, int symbols,
               ToSymbols toSymbols) {
    // The last argument is the padding that shortens the code: symbols + nroots + padding make up
    // the full length 2^symsize - 1. For 9-bit symbols, 8 roots and 462 data symbols it is 511 - 8
    // - 462 = 41. A new caller must keep symbols + nroots within the full length, or the padding
    // turns negative.
    void* rs = init_rs_int(symsize, gfpoly, fcr, 1, nroots, (1 << symsize) - 1 - nroots - symbols);
    const size_t blocks = kBufferBytes / block;
    // Each symbol takes a whole unsigned, so this array is larger than the byte buffer: 248 blocks
    // of 528 bytes become 248 * 462 = 114576 elements.
    std::vector<unsigned> data(blocks * symbols);
    // Converted before the timed loop, so libfec's figure leaves out the unpacking of bytes into
    // symbols. Source and target advance by different strides, block bytes and symbols elements.
    for (size_t b = 0; b < blocks; ++b) toSymbols(Data().data() + b * block, data.data() + b * symbols);
    std::vector<unsigned> parity(nroots);
    size_t i = 0;
    for (auto _ : state) {
        encode_rs_int(rs, data.data() + i * symbols, parity.data());
        benchmark::DoNotOptimize(parity.data());
        i = i + 1 == blocks ? 0 : i + 1;
    }
    // Counts the bytes of the source block, not the symbols, so the figure can be set against the
    // codec benchmark that walks the same block size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block));
    free_rs_int(rs);
}

// ---- Reed-Solomon ----

void BM_NfcRs_calc_ecc(benchmark::State& state) {
    uint8_t spare[16];
    RunBlocks(state, 528, [&](const uint8_t* p) {
        calc_ecc(p, spare);
        benchmark::DoNotOptimize(spare);
    });
}

void BM_NfcRs_libfec(benchmark::State& state) {
    // Blocks lie 528 bytes apart as in the calc_ecc benchmark, but the symbols are drawn from the
    // first 519 bytes of each: 519 * 8 = 4152 bits, which need 462 symbols of 9 bits.
    RunLibfec(state, 528, 9, 0x211, 1, 8, 462, [](const uint8_t* p, unsigned* s) {
        for (int k = 0; k < 462; ++k) {
            unsigned v = 0;
            // Bits are taken lowest first across byte borders: symbol 1 holds bits 9 to 17, that
            // is bits 1 to 7 of byte 1 and bits 0 and 1 of byte 2. The second condition ends the
            // data at bit 4151, so symbol 461, which starts at bit 4149, gets three data bits and
            // its upper six stay 0.
            for (int b = 0; b < 9 && 9 * k + b < 8 * 519; ++b) {
                const int bit = 9 * k + b;
                // The data go in inverted, so a block of 0xFF bytes becomes all-zero symbols,
                // whose parity is zero too. The mask also removes the high ones that the promotion
                // to int adds to ~p.
                v |= ((~p[bit / 8] >> (bit % 8)) & 1u) << b;
            }
            s[k] = v;
        }
    });
}

void BM_Rs520_shm_gen_ecc520(benchmark::State& state) {
    uint8_t chunk[528];
    RunBlocks(state, 520, [&](const uint8_t* p) {
        shm_gen_ecc520(p, chunk);
        benchmark::DoNotOptimize(chunk);
    });
}

void BM_Rs520_libfec(benchmark::State& state) {
    // One 10-bit symbol per byte, with padding 1023 - 6 - 520 = 497.
    RunLibfec(state, 520, 10, 0x409, 0, 6, 520, [](const uint8_t* p, unsigned* s) {
        for (int i = 0; i < 520; ++i) {
            // Reverses the byte order within each group of four: i = 0 reads byte 3, i = 5 reads
            // byte 6. As 520 is a multiple of 4, the last group ends at byte 519 and nothing
            // behind the block is read.
            const uint8_t byte = p[(i & ~3) + 3 - (i & 3)];
            unsigned v = 0;
            // Mirrors the byte into the upper eight bits of the symbol and leaves bits 0 and 1
            // clear: 0x01 becomes 0x200 and 0x80 becomes 0x004.
            for (int k = 0; k < 8; ++k) v |= ((byte >> k) & 1u) << (9 - k);
            s[i] = v;
        }
    });
}

void BM_Rs512_ReedSolomon512Parity(benchmark::State& state) {
    // Ten bytes are 80 bits, room for the eight 10-bit parity symbols that the libfec counterpart
    // computes.
    uint8_t parity[10];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        ReedSolomon512Parity(p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_Rs512_libfec(benchmark::State& state) {
    RunLibfec(state, 512, 10, 0x409, 1, 8, 512, [](const uint8_t* p, unsigned* s) {
        // Here the byte value is the symbol as it stands, with the top two of its ten bits 0.
        for (int i = 0; i < 512; ++i) s[i] = p[i];
    });
}

void BM_Rs528_ReedSolomonChunkParity(benchmark::State& state) {
    uint8_t spare[kRsChunkSpareBytes];
    RunBlocks(state, kRsChunkBytes, [&](const uint8_t* p) {
        // The block's bytes behind its data part are put at the start of spare before each call.
        // The copy is inside the timed loop and so part of the measured time.
        std::memcpy(spare, p + kRsChunkDataBytes, kRsChunkParityAt);
        ReedSolomonChunkParity(p, spare);
        benchmark::DoNotOptimize(spare);
    });
}

// ---- BCH ----

// The blocks of the data buffer in a copy of it, for codes that write their
// parity behind the data of the block they encode.
uint8_t* Writable(const uint8_t* p) {
    // Made once, on the first call, so Data() stays unchanged for the other benchmarks. That first
    // call comes from inside a timed loop, whose first iteration therefore includes the copying.
    static std::vector<uint8_t> copy = Data();
    // Keeps the offset: a pointer 1536 bytes into Data() yields the address 1536 bytes into the
    // copy. p must point into Data().
    return copy.data() + (p - Data().data());
}

void BM_BchM15T16_CalBootRomEcc(benchmark::State& state) {
    uint8_t parity[30];
    RunBlocks(state, 2080, [&](const uint8_t* p) {
        CalBootRomEcc(p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T4_CalculateParity528(benchmark::State& state) {
    uint32_t parity[2];
    RunBlocks(state, 528, [&](const uint8_t* p) {
        CalculateParity(p, 528, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T4_BchM13T4EvenParity(benchmark::State& state) {
    uint8_t parity[ecc::kBchM13T4EvenParityBytes];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        ecc::BchM13T4EvenParity(p, 512, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T4_ECC_Skip_iMX51_8BYTE(benchmark::State& state) {
    uint8_t parity[ecc::kMx51Bch4OutBytes];
    RunBlocks(state, ecc::kMx51Bch4DataBytes, [&](const uint8_t* p) {
        ecc::ECC_Skip_iMX51_8BYTE(p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T4_make_ecc_512_4bit_v31(benchmark::State& state) {
    RunBlocks(state, ecc::kMtkSectorBytes, [&](const uint8_t* p) {
        // The codec takes no separate output, so it needs a sector it may write to. What it writes
        // stays in the copy and is there again on the next walk over the buffer.
        uint8_t* sector = Writable(p);
        ecc::make_ecc_512_4bit_v31(sector);
        benchmark::DoNotOptimize(sector);
    });
}

void BM_BchM13T4_BCH_4bits_m13(benchmark::State& state) {
    uint8_t parity[8];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        // The final 8 equals the size of parity; change both together.
        BCH_4bits_m13(p, parity, 512, 8);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM14T4_CalculateSpareData(benchmark::State& state) {
    uint8_t spare[16];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        CalculateSpareData(p, spare, 512);
        benchmark::DoNotOptimize(spare);
    });
}

void BM_BchM13T8_bch_compute_checks(benchmark::State& state) {
    codeparams cp;
    decparams dp;
    // Must come before the loop, since bch_compute_checks works from cp; done here, its cost is
    // not timed. dp is needed for this call only.
    initialize_BCH(&cp, &dp);
    uint8_t parity[13];
    RunBlocks(state, 512, [&](const uint8_t* p) {
        bch_compute_checks(&cp, p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T8_ECC_Skip_MX51_14BYTE(benchmark::State& state) {
    uint8_t parity[ecc::kMx51Bch8OutBytes];
    RunBlocks(state, ecc::kMx51Bch8DataBytes, [&](const uint8_t* p) {
        ecc::ECC_Skip_MX51_14BYTE(p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T8_Imx28BchParity(benchmark::State& state) {
    uint8_t parity[ecc::kImx28ParityBytes];
    RunBlocks(state, ecc::kImx28ChunkDataBytes, [&](const uint8_t* p) {
        ecc::Imx28BchParity(p, ecc::kImx28ChunkDataBytes, parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BchM13T8_Ecc_13B_BCH(benchmark::State& state) {
    uint8_t parity[13];
    // 254 blocks of 515 bytes fit. As 515 is odd, every second block starts at an odd offset, so
    // this figure includes unaligned input.
    RunBlocks(state, 515, [&](const uint8_t* p) {
        Ecc_13B_BCH(p, parity);
        benchmark::DoNotOptimize(parity);
    });
}

}  // namespace

// A codec and its libfec counterpart share a name prefix such as BM_Rs512_, which puts them next
// to each other in the sorted MB/s table.
BENCHMARK(BM_NfcRs_calc_ecc);
BENCHMARK(BM_NfcRs_libfec);
BENCHMARK(BM_Rs520_shm_gen_ecc520);
BENCHMARK(BM_Rs520_libfec);
BENCHMARK(BM_Rs512_ReedSolomon512Parity);
BENCHMARK(BM_Rs512_libfec);
BENCHMARK(BM_Rs528_ReedSolomonChunkParity);
BENCHMARK(BM_BchM15T16_CalBootRomEcc);
BENCHMARK(BM_BchM13T4_CalculateParity528);
BENCHMARK(BM_BchM13T4_BCH_4bits_m13);
BENCHMARK(BM_BchM13T4_BchM13T4EvenParity);
BENCHMARK(BM_BchM13T4_ECC_Skip_iMX51_8BYTE);
BENCHMARK(BM_BchM13T4_make_ecc_512_4bit_v31);
BENCHMARK(BM_BchM14T4_CalculateSpareData);
BENCHMARK(BM_BchM13T8_bch_compute_checks);
BENCHMARK(BM_BchM13T8_Ecc_13B_BCH);
BENCHMARK(BM_BchM13T8_ECC_Skip_MX51_14BYTE);
BENCHMARK(BM_BchM13T8_Imx28BchParity);

// A program can have only one main, so this benchmark source and the Hamming one each build into
// their own executable.
int main(int argc, char** argv) { return eccbench::Main(argc, argv); }
