// BCH code m = 13, t = 8 with 13-byte parity (see BchM13T8.h).
#include "ecc/BchM13T8.h"

#include <cstring>
#include <utility>

#include "ecc/BchGf201B.h"
#include "ecc/GfSymbolArithmetic.h"
#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace {

constexpr unsigned kParityBits = ecc::kBch201BT8Degree;
// The reference to an array of kBch8ParityBytes ties both sizes together: a generator of another
// length does not compile.
const uint8_t (&kGeneratorBytes)[kBch8ParityBytes] = ecc::kBch201BT8Low;

std::array<uint64_t, 2> GeneratorWords() { return ecc::Bch201BT8LowWords(); }

using KitDivider = ecc::Gf2PolyDivider<2, ecc::BitOrder::MsbFirst>;
using ReflectedDivider = ecc::Gf2PolyDivider<2, ecc::BitOrder::LsbFirst>;

const KitDivider& Kit() {
    static const KitDivider divider(GeneratorWords(), kParityBits);
    return divider;
}

const ReflectedDivider& Reflected() {
    static const ReflectedDivider divider(GeneratorWords(), kParityBits);
    return divider;
}

// The kit register is r(x) x^24 over 128 bits: its top 13 bytes are the parity.
void StoreKitParity(const KitDivider::Register& r, uint8_t* parity) {
    // 128 - 104 = 24, so value[13] to value[15] hold only the zero padding and are dropped.
    uint8_t value[16];
    StoreBE64(value, r.w[0]);
    StoreBE64(value + 8, r.w[1]);
    for (int i = 0; i < kBch8ParityBytes; ++i) parity[i] = value[i];
}

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
uint8_t Reverse8(uint8_t v) {
    v = static_cast<uint8_t>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = static_cast<uint8_t>((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return static_cast<uint8_t>((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

// Entry 1 is x^104 mod g(x), which is the generator's low bytes themselves. The table is only
// handed out through encode_LUT_data and the code record; bch_compute_checks uses the divider
// instead.
struct EncodeTable {
    bch8_lut_entry entry[256];
    EncodeTable() {
        for (unsigned v = 0; v < 256; ++v) StoreKitParity(Kit().ByteRemainder(static_cast<uint8_t>(v)), entry[v]);
    }
};

}  // namespace

const bch8_lut_entry* encode_LUT_data() {
    static const EncodeTable table;  // built at the first use, thread-safe
    return table.entry;
}

// The record borrows the static table, so a copied record stays valid and the free functions have
// nothing to release.
int build_bch_encoder(codeparams* cp) {
    cp->parity_bits = kParityBits;
    cp->parity_bytes = kBch8ParityBytes;
    for (int i = 0; i < kBch8ParityBytes; ++i) cp->generator[i] = kGeneratorBytes[i];
    cp->table_entries = 256;
    cp->table_entry_bytes = kBch8ParityBytes;
    cp->bits_per_step = 8;
    cp->encode_table = encode_LUT_data();
    return 0;
}

int initialize_BCH(codeparams* cp, decparams* /*dp*/) {
    cp->m = 13;
    cp->twot = 16;
    cp->designed_distance = 17;
    cp->t = 8;
    cp->data_bits = 8 * kBch8DataBytes;
    // 4096 + 104 = 4200 bits, the 525 bytes set below.
    cp->codeword_bits = 8 * kBch8DataBytes + kParityBits;
    cp->one = 1;
    cp->codeword_bytes = kBch8DataBytes + kBch8ParityBytes;
    cp->data_bytes = kBch8DataBytes;
    cp->codeword_bytes_2 = kBch8DataBytes + kBch8ParityBytes;
    cp->data_bytes_2 = kBch8DataBytes;
    cp->field_size = 8191;
    return build_bch_encoder(cp);
}

// The record is ignored, so the result does not depend on initialize_BCH having run. Exactly 512
// bytes are read, in 64 steps.
void bch_compute_checks(const codeparams* /*cp*/, const uint8_t* data, uint8_t* parity) {
    const KitDivider& divider = Kit();
    KitDivider::Register r;
    for (int i = 0; i < kBch8DataBytes; i += 8) divider.Step64(r, LoadBE64(data + i));
    StoreKitParity(r, parity);
}

void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity) {
    // The bytes in the order they enter: data swapped in pairs, the spare bytes reversed.
    uint8_t message[kBch8DataBytes + kBch8SpareBytes];
    // The reorderings work in place, so they run on a copy and the caller's bytes stay as they
    // are.
    std::memcpy(message, data, sizeof message);
    Swap2BEdian(message, kBch8DataBytes);
    Swap3BEdian(message + kBch8DataBytes, kBch8SpareBytes);
    const ReflectedDivider& divider = Reflected();
    ReflectedDivider::Register r;
    for (int i = 0; i < kBch8DataBytes; i += 8) divider.Step64(r, LoadLE64(message + i));
    for (int i = kBch8DataBytes; i < kBch8DataBytes + kBch8SpareBytes; ++i) divider.StepByte(r, message[i]);
    // Register bit i is the coefficient of x^(103 - i); byte j holds x^(8 j) ..
    // x^(8 j + 7), i.e. register bits 103 - 8 j down to 96 - 8 j.
    for (int j = 0; j < kBch8ParityBytes; ++j) {
        // For j = 0, low is 96: bits 32 to 39 of word 1, where x^0 sits at the top until Reverse8
        // brings it to bit 0. For j = 12, low is 0. As low is a multiple of 8, no parity byte
        // straddles the two words.
        const unsigned low = 96 - 8 * j;
        parity[j] = Reverse8(static_cast<uint8_t>(r.w[low / 64] >> (low % 64)));
    }
}

void Swap2BEdian(uint8_t* buf, uint32_t count) {
    // The test i + 1 < count also holds off count 0, where count - 1 would wrap. A second call
    // restores the order.
    for (uint32_t i = 0; i + 1 < count; i += 2) std::swap(buf[i], buf[i + 1]);
}

void Swap3BEdian(uint8_t* buf, uint32_t count) {
    for (uint32_t i = 0; i + 2 < count; i += 3) std::swap(buf[i], buf[i + 2]);
}

// ---------------------------------------------------------------- the kit's helpers

namespace {
constexpr ecc::GfSymbolArithmetic kKitField(ecc::kGf201BPolynomial, 13);
constexpr uint32_t kKitOrder = 8191;
constexpr uint32_t kKitFieldMask = 0x1FFF;
}  // namespace

// Bits above the 13th are cut off, not reduced by the polynomial.
uint32_t gfmul_explicit(uint32_t a, uint32_t b) { return kKitField.Multiply(a & kKitFieldMask, b & kKitFieldMask); }

uint32_t gfpow_explicit(uint32_t a, uint32_t e) {
    a &= kKitFieldMask;
    // Zero is handled before the exponent is reduced, as 8191 % 8191 = 0 would otherwise turn
    // 0^8191 into 0^0 = 1. For nonzero a the reduction is exact, since a^8191 = 1.
    if (a == 0) return e == 0 ? 1 : 0;
    return kKitField.Power(a, e % kKitOrder);
}

// 2 is the element x, so an exponent of 13 gives 0x1B, the polynomial without its x^13 term.
uint32_t alphapower_explicit(uint32_t e) { return gfpow_explicit(2, e); }

int make_gf_tables(int m) { return m == 13 ? 0 : -1; }
int make_gf_explicit(int m) { return make_gf_tables(m); }
int build_gf(int m) { return make_gf_tables(m); }

void free_bch_encoder(codeparams* /*cp*/) {}
void free_gf_tables() {}

void xor_chunks_n(uint8_t* dst, const uint8_t* src, uint32_t nbits) {
    const uint32_t whole = nbits / 8;
    for (uint32_t i = 0; i < whole; ++i) dst[i] ^= src[i];
    // For nbits = 11, 0xFF00 >> 3 leaves 0xE0 in the low byte, the top three bits. With no partial
    // byte, index whole is not touched, as it may lie past the end.
    if (nbits % 8 != 0) dst[whole] ^= static_cast<uint8_t>(src[whole] & (0xFF00u >> (nbits % 8)));
}

void shift_chunkarray_left(uint8_t* dst, const uint8_t* src, uint32_t bytes, uint32_t shift) {
    const uint32_t grow = (shift + 7) / 8;
    // The number with `grow` zero bytes in front has room for the shift.
    std::memmove(dst + grow, src, bytes);
    // Clearing must follow the move: if dst and src are the same buffer, it would wipe bytes not
    // yet moved. Shifting the single byte AB by 12 has grow = 2 and takes 00 00 AB to 0A B0 00.
    std::memset(dst, 0, grow);
    shift_chunkarray_left_limited(dst, bytes + grow, shift);
}

void shift_chunkarray_left_limited(uint8_t* buf, uint32_t bytes, uint32_t shift) {
    const uint32_t byte_shift = shift / 8;
    const uint32_t bit_shift = shift % 8;
    // Ascending order makes the in-place shift work: from is never below i, so each byte is read
    // before it is overwritten. A shift of 12 takes 12 34 56 to 45 60 00, and a shift of the whole
    // length or more leaves zeros.
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t from = i + byte_shift;
        const uint8_t hi = from < bytes ? buf[from] : 0;
        const uint8_t lo = from + 1 < bytes ? buf[from + 1] : 0;
        buf[i] = static_cast<uint8_t>(bit_shift == 0 ? hi : (hi << bit_shift | lo >> (8 - bit_shift)));
    }
}
