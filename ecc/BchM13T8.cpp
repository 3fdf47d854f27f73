// BCH code m = 13, t = 8 with 13-byte parity (see BchM13T8.h).
#include "ecc/BchM13T8.h"

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "frame/ByteOrder.h"

namespace {

constexpr unsigned kParityBits = ecc::kBch201BT8Degree;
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
    uint8_t value[16];
    StoreBE64(value, r.w[0]);
    StoreBE64(value + 8, r.w[1]);
    for (int i = 0; i < kBch8ParityBytes; ++i) parity[i] = value[i];
}

uint8_t Reverse8(uint8_t v) {
    v = static_cast<uint8_t>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = static_cast<uint8_t>((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return static_cast<uint8_t>((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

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
    cp->codeword_bits = 8 * kBch8DataBytes + kParityBits;
    cp->one = 1;
    cp->codeword_bytes = kBch8DataBytes + kBch8ParityBytes;
    cp->data_bytes = kBch8DataBytes;
    cp->codeword_bytes_2 = kBch8DataBytes + kBch8ParityBytes;
    cp->data_bytes_2 = kBch8DataBytes;
    cp->field_size = 8191;
    return build_bch_encoder(cp);
}

void bch_compute_checks(const codeparams* /*cp*/, const uint8_t* data, uint8_t* parity) {
    const KitDivider& divider = Kit();
    KitDivider::Register r;
    for (int i = 0; i < kBch8DataBytes; i += 8) divider.Step64(r, LoadBE64(data + i));
    StoreKitParity(r, parity);
}

void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity) {
    const ReflectedDivider& divider = Reflected();
    ReflectedDivider::Register r;
    for (int i = 0; i < kBch8DataBytes; i += 8) divider.Step64(r, ecc::SwapBytePairs64(LoadLE64(data + i)));
    for (int i = kBch8SpareBytes - 1; i >= 0; --i) divider.StepByte(r, data[kBch8DataBytes + i]);
    // Register bit i is the coefficient of x^(103 - i); byte j holds x^(8 j) ..
    // x^(8 j + 7), i.e. register bits 103 - 8 j down to 96 - 8 j.
    for (int j = 0; j < kBch8ParityBytes; ++j) {
        const unsigned low = 96 - 8 * j;
        parity[j] = Reverse8(static_cast<uint8_t>(r.w[low / 64] >> (low % 64)));
    }
}
