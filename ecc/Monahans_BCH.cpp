// Boot-ROM BCH code over GF(2^15), t = 16 (see Monahans_BCH.h).
#include "ecc/Monahans_BCH.h"

#include <array>

#include "base/ByteOrder.h"
#include "ecc/Gf2PolyDivider.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPrimitivePoly = 0x8003;  // x^15 + x + 1
constexpr int kMessageBytes = 2080;
constexpr int kParityBytes = 30;

constexpr std::array<uint32_t, BCH::kParityBits> MakeRoots() {
    std::array<uint32_t, BCH::kParityBits> roots{};
    int count = 0;
    for (uint32_t s = 1; s <= 31; s += 2) {
        uint32_t r = s;
        for (int j = 0; j < 15; ++j) {
            roots[count++] = r;
            r = (r * 2) % 32767;
        }
    }
    for (int i = 1; i < count; ++i) {  // insertion sort: ascending exponents
        const uint32_t v = roots[i];
        int j = i - 1;
        while (j >= 0 && roots[j] > v) {
            roots[j + 1] = roots[j];
            --j;
        }
        roots[j + 1] = v;
    }
    return roots;
}

struct AntilogTable {
    uint32_t entry[BCH::kFieldSize];
    AntilogTable() {
        uint32_t v = 1;
        for (uint32_t i = 0; i < BCH::kFieldSize - 1; ++i) {
            entry[i] = v;
            v <<= 1;
            if (v & 0x8000) v ^= kPrimitivePoly;
        }
        entry[BCH::kFieldSize - 1] = 0;
    }
};

using BootRomDivider = ecc::Gf2PolyDivider<4, ecc::BitOrder::LsbFirst>;

std::array<uint64_t, 4> GeneratorWords(const BCH& bch) {
    std::array<uint64_t, 4> low{};
    for (int n = 0; n < BCH::kParityBits; ++n) {
        if (bch.generator()[n]) low[n / 64] |= uint64_t{1} << (n % 64);
    }
    return low;
}

// The message is divided as two halves side by side, then joined.
constexpr int kHalfBytes = kMessageBytes / 2;
static_assert(kHalfBytes % 8 == 0, "each half is whole 64-bit steps");

// The one BCH instance and the remainder tables derived from its generator.
struct BootRomEncoder {
    BCH bch;
    BootRomDivider divider;
    ecc::Gf2RemainderJoiner<4, ecc::BitOrder::LsbFirst, 8> joiner;
    BootRomEncoder() : divider(GeneratorWords(bch), BCH::kParityBits), joiner(divider, 8 * kHalfBytes) {}
};

const BootRomEncoder& Encoder() {
    static const BootRomEncoder encoder;  // built at the first call, thread-safe
    return encoder;
}

}  // namespace

const std::array<uint32_t, BCH::kParityBits> BCH::root = MakeRoots();

const uint32_t BCH::pp[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};

const uint32_t* BCH::exp2IntConversionTable() {
    static const AntilogTable table;  // built at the first use, thread-safe
    return table.entry;
}

BCH::BCH() {
    const uint32_t* antilog = exp2IntConversionTable();
    for (uint32_t a = 0; a < kFieldSize; ++a) m_log[antilog[a]] = a;

    // Generator in log form: the product of (x + alpha^r) over all roots.
    // The factors are multiplied in alternately between m_product and m_generator;
    // with an even number of roots the product ends in m_product.
    uint32_t* product = m_product;
    uint32_t* next = m_generator;
    product[0] = 0;  // the constant polynomial 1
    for (int degree = 0; degree < kParityBits; ++degree) {
        const uint32_t factor[2] = {root[degree], 0};
        polyMult(product, degree, factor, 1, next);
        uint32_t* t = product;
        product = next;
        next = t;
    }
    static_assert(kParityBits % 2 == 0, "the product ends in m_product");
    for (int n = 0; n <= kParityBits; ++n) {
        const uint32_t c = m_product[n];
        if (c == 0) {
            m_generator[n] = 1;
        } else if (c == kLogZero) {
            m_generator[n] = 0;
        } else {
            dbgprintf("BCH constructor error!\n");
            m_generator[n] = c;
        }
    }
}

void BCH::findRemainderGF2(const uint32_t* src, int srcDegree, const uint32_t* gen, int genDegree, uint32_t* rem) {
    const int d = genDegree;
    for (int i = 0; i < d; ++i) rem[i] = 0;
    if (srcDegree < d) {
        for (int i = 0; i <= srcDegree; ++i) rem[i] = src[i];
        return;
    }
    for (int i = 0; i < d; ++i) rem[i] = src[srcDegree - d + 1 + i];
    for (int n = srcDegree - d; n >= 0; --n) {
        const uint32_t b = rem[d - 1];
        for (int i = d - 1; i >= 1; --i) rem[i] = gen[i] ? rem[i - 1] ^ b : rem[i - 1];
        rem[0] = src[n] ^ b;
    }
}

void BCH::polyMult(const uint32_t* a, int degA, const uint32_t* b, int degB, uint32_t* out) const {
    for (int i = 0; i <= degA + degB; ++i) out[i] = kLogZero;
    for (int i = 0; i <= degA; ++i) {
        for (int k = 0; k <= degB; ++k) out[i + k] = add(out[i + k], multiply(a[i], b[k]));
    }
}

uint32_t BCH::add(uint32_t x, uint32_t y) const {
    const uint32_t* antilog = exp2IntConversionTable();
    return m_log[antilog[x] ^ antilog[y]];
}

uint32_t BCH::multiply(uint32_t x, uint32_t y) {
    if (x == kLogZero || y == kLogZero) return kLogZero;
    return (x + y) % kLogZero;
}

void BCH::encode(uint32_t* msg, uint32_t* parity) const {
    for (int i = 0; i < kParityBits; ++i) msg[i] = 0;
    findRemainderGF2(msg, kMessageBits - 1, m_generator, kParityBits, parity);
}

void CalBootRomEcc(const uint8_t* data, uint8_t* out) {
    const BootRomEncoder& encoder = Encoder();
    BootRomDivider::Register front, back;
    encoder.divider.Divide64Pair(front, data, back, data + kHalfBytes, kHalfBytes / 8,
                                 [](const uint8_t* p) { return LoadLE64(p); });
    const BootRomDivider::Register r = encoder.joiner.Join(front, back);
    // Register bit i is r_(239 - i): the parity bytes are the register, most
    // significant byte first.
    for (int j = 0; j < kParityBytes; ++j) {
        const int n = kParityBytes - 1 - j;
        out[j] = static_cast<uint8_t>(r.w[n / 8] >> (8 * (n % 8)));
    }
}
