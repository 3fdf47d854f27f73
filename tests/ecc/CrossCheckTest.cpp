// Every encoder against its independent reference on random and single-bit
// messages, and linearity: code(a ^ b) = code(a) ^ code(b) ^ code(0).
#include <gtest/gtest.h>

#include "CodecCases.h"

namespace ecctest {
namespace {

class CrossCheck : public ::testing::TestWithParam<Codec> {};

TEST_P(CrossCheck, RandomMessagesMatchReference) {
    const Codec& c = GetParam();
    std::mt19937 rng(0x5EED);
    for (int n = 0; n < 200; ++n) {
        const Bytes m = RandomBytes(rng, c.messageBytes);
        ASSERT_EQ(c.encode(m), c.reference(m)) << "message " << n;
    }
}

TEST_P(CrossCheck, SingleBitMessagesMatchReference) {
    const Codec& c = GetParam();
    for (size_t bit = 0; bit < 8 * c.messageBytes; bit += 29) {
        Bytes m(c.messageBytes, 0);
        m[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
        ASSERT_EQ(c.encode(m), c.reference(m)) << "bit " << bit;
    }
}

TEST_P(CrossCheck, IsLinear) {
    const Codec& c = GetParam();
    std::mt19937 rng(0x1EAF);
    const Bytes zero = c.encode(Bytes(c.messageBytes, 0));
    for (int n = 0; n < 50; ++n) {
        const Bytes a = RandomBytes(rng, c.messageBytes);
        const Bytes b = RandomBytes(rng, c.messageBytes);
        Bytes ab(c.messageBytes);
        for (size_t i = 0; i < ab.size(); ++i) ab[i] = a[i] ^ b[i];
        const Bytes pa = c.encode(a), pb = c.encode(b), pab = c.encode(ab);
        for (size_t i = 0; i < pab.size(); ++i) ASSERT_EQ(pab[i], pa[i] ^ pb[i] ^ zero[i]) << n;
    }
}

auto CaseName = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Bch, CrossCheck, ::testing::ValuesIn(BchCodecs()), CaseName);
INSTANTIATE_TEST_SUITE_P(ReedSolomon, CrossCheck, ::testing::ValuesIn(ReedSolomonCodecs()), CaseName);

}  // namespace
}  // namespace ecctest
