// BCH code m = 13, t = 4 per 528-byte run (see BchM13T4Chunk.h).
#include "ecc/BchM13T4Chunk.h"

#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint64_t kGenerator = 0x1000061B19E2E9;  // bit n = coefficient of x^n
// Together with the next constant this splits the limit into whole bytes and rest: 1017 * 8 + 3 =
// 8139.
constexpr uint32_t kFullBytesAtLimit = kBch4MaxMessageBits / 8;         // 1017
constexpr unsigned kBitsOfLastByteAtLimit = kBch4MaxMessageBits % 8;    // 3
constexpr uint32_t kParityOffsetInRunSpare = 8;
constexpr uint32_t kSpareBytesPerRun = 16;

using Divider = ecc::Gf2PolyDivider<1, ecc::BitOrder::LsbFirst, 16>;

const Divider& Bch4Divider() {
    static const Divider divider(kGenerator);  // built at the first call, thread-safe
    return divider;
}

// Message bytes in bit order; x16 exchanges the bytes of each pair.
uint8_t MessageByte(const uint8_t* data, uint32_t i, bool x16) { return data[x16 ? i ^ 1 : i]; }

uint64_t Parity(const uint8_t* data, uint32_t length, bool x16) {
    const Divider& divider = Bch4Divider();
    Divider::Register r;
    uint32_t bytes = length;
    unsigned extraBits = 0;
    uint32_t zeroBytes = 0;
    // The product is formed in 64 bits because length * 8 would wrap in 32 bits from 2^29 bytes
    // on.
    if (uint64_t{length} * 8 >= kBch4MaxMessageBits) {
        bytes = kFullBytesAtLimit;
        extraBits = kBitsOfLastByteAtLimit;
    } else {
        // The outer % 4 turns the 4 of an already whole word into 0; a length of 5 gives 3. The
        // zero bytes are not neutral: each multiplies the remainder by x^8, so they must be
        // stepped through too.
        zeroBytes = (4 - length % 4) % 4;
    }
    // Swapping the pairs of a loaded word equals MessageByte's i ^ 1 because at is even here, so
    // the wide steps and the byte loop see one message.
    auto load = [&](uint32_t at) {
        const uint64_t word = LoadLE64(data + at);
        return x16 ? ecc::SwapBytePairs64(word) : word;
    };
    uint32_t i = 0;
    for (; i + 16 <= bytes; i += 16) divider.Step128(r, load(i), load(i + 8));
    for (; i + 8 <= bytes; i += 8) divider.Step64(r, load(i));
    for (; i < bytes; ++i) divider.StepByte(r, MessageByte(data, i, x16));
    for (unsigned k = 0; k < extraBits; ++k) divider.StepBit(r, MessageByte(data, bytes, x16) >> k);
    for (uint32_t k = 0; k < zeroBytes; ++k) divider.StepByte(r, 0);
    return r.w[0];
}

}  // namespace

void CalculateParity(const uint8_t* data, uint32_t length, uint32_t parity[2]) {
    const uint64_t s = Parity(data, length, false);
    parity[0] = static_cast<uint32_t>(s);
    // 52 - 32 = 20 parity bits remain for the second word.
    parity[1] = static_cast<uint32_t>(s >> 32) & 0x000FFFFF;
}

// With 2112 page and 2048 main bytes there are 4 runs, with parities at 2056, 2072, 2088 and 2104.
// The last run starts at 1584 and its 520 bytes end at 2104, just before its own parity. Runs must
// go in ascending order, since the last one reads the parities already stored.
int Calculate4bitECC(uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, bool x16) {
    const uint32_t runs = pageBytes / kBch4ChunkBytes;
    for (uint32_t j = 0; j < runs; ++j) {
        const uint32_t at = mainBytes + kSpareBytesPerRun * j + kParityOffsetInRunSpare;
        if (at + 8 > pageBytes) continue;
        const uint32_t length = j + 1 == runs ? kBch4LastChunkBytes : kBch4ChunkBytes;
        const uint64_t s = Parity(page + kBch4ChunkBytes * j, length, x16);
        uint8_t bytes[8];
        StoreLE32(bytes, static_cast<uint32_t>(s));
        StoreLE32(bytes + 4, static_cast<uint32_t>(s >> 32) & 0x000FFFFF);
        // k ^ 1 matches the device word order only if at is even, hence mainBytes must be even for
        // x16.
        for (uint32_t k = 0; k < 8; ++k) page[at + (x16 ? k ^ 1 : k)] = bytes[k];
    }
    return 0;
}
