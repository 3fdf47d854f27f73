// The i.MX51 controller BCH codes (see Imx51Bch.h).
#include "ecc/Imx51Bch.h"

#include <utility>

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "frame/ByteOrder.h"

namespace ecc {
namespace {

using Divider8 = Gf2PolyDivider<2, BitOrder::MsbFirst>;
using Divider4 = Gf2PolyDivider<1, BitOrder::MsbFirst, 16>;

const Divider8& T8() {
    static const Divider8 divider(Bch201BT8LowWords(), kBch201BT8Degree);
    return divider;
}

// Feeds `bytes` data bytes (a multiple of 2) as complemented little-endian
// words, each from its top bit: eight bytes at a time as four swapped pairs.
template <typename Divider>
void FeedWords(const Divider& divider, typename Divider::Register& r, const uint8_t* data, uint32_t bytes) {
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) divider.Step64(r, ~SwapBytePairs64(LoadBE64(data + i)));
    for (; i + 2 <= bytes; i += 2) {
        divider.StepByte(r, static_cast<uint8_t>(~data[i + 1]));
        divider.StepByte(r, static_cast<uint8_t>(~data[i]));
    }
}

// The t = 4 register is one word, so its sixteen 128-bit step tables (32 KiB)
// stay in the first-level cache. They are kept in the code's own message
// order: entry [k][v] is the remainder of group byte k with value ~v, its
// 16-bit lanes byte-swapped. A register kept with swapped lanes then meets the
// data as loaded, and byte k of the group is byte k ^ 1 of the loaded word:
// no swap and no complement per step.
class T4Divider {
public:
    T4Divider() {
        const Divider4 divider(kBch201BT4Generator);
        for (unsigned k = 0; k < 16; ++k)
            for (unsigned v = 0; v < 256; ++v)
                m_entry[k][v] = SwapBytePairs64(divider.GroupRemainder(k, static_cast<uint8_t>(~v)).w[0]);
    }

    // The register r(x) x^12 of `bytes` data bytes (a multiple of 8).
    uint64_t Remainder(const uint8_t* data, uint32_t bytes) const {
        uint64_t swapped = 0;
        uint32_t i = 0;
        for (; i + 16 <= bytes; i += 16)
            swapped = Group(m_entry, swapped ^ LoadBE64(data + i), kGroup) ^ Group(m_entry + 8, LoadBE64(data + i + 8), kGroup);
        for (; i + 8 <= bytes; i += 8) swapped = Group(m_entry + 8, swapped ^ LoadBE64(data + i), kGroup);
        return SwapBytePairs64(swapped);
    }

private:
    static constexpr std::make_index_sequence<8> kGroup{};
    template <size_t... K>
    static uint64_t Group(const uint64_t (*tables)[256], uint64_t h, std::index_sequence<K...>) {
        return (tables[K][(h >> (56 - 8 * (K ^ 1))) & 0xFF] ^ ...);
    }

    uint64_t m_entry[16][256];
};

const T4Divider& T4() {
    static const T4Divider divider;  // built at the first call, thread-safe
    return divider;
}

// The register holds r(x) shifted to its top, zeros below: complemented, its
// bytes from the top are the parity stream with its 1-bit padding; each 16-bit
// word of that stream is stored low byte first.
void StoreStream(const uint8_t* stream, uint32_t bytes, uint8_t* out) {
    for (uint32_t k = 0; k + 1 < bytes; k += 2) {
        out[k] = stream[k + 1];
        out[k + 1] = stream[k];
    }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out) {
    Divider8::Register r;
    FeedWords(T8(), r, data, kMx51Bch8DataBytes);
    uint8_t stream[16];
    StoreBE64(stream, ~r.w[0]);
    StoreBE64(stream + 8, ~r.w[1]);
    StoreStream(stream, kMx51Bch8StoredBytes, out);
    out[14] = 0x00;
    out[15] = 0x00;
}

void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out) {
    static_assert(kMx51Bch4DataBytes % 8 == 0, "the data are whole 64-bit groups");
    uint8_t stream[8];
    StoreBE64(stream, ~T4().Remainder(data, kMx51Bch4DataBytes));
    StoreStream(stream, kMx51Bch4OutBytes, out);
}

}  // namespace ecc
