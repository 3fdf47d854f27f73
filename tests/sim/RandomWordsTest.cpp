// Generated images must keep their bytes: the block generator gives exactly
// the standard engine's sequence, and the byte fill its low bytes first.
#include "sim/host/RandomWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(RandomWordsTest, BlocksAreTheStandardEnginesDraws) {
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{5489}, ~uint64_t{0}}) {
        std::mt19937_64 reference(seed);
        sim::RandomWords words(seed);
        for (int block = 0; block < 4; ++block)
            for (uint64_t v : words.NextBlock()) ASSERT_EQ(v, reference()) << "seed " << seed << " block " << block;
    }
}

TEST(RandomWordsTest, BytesTakeEachDrawLeastSignificantFirstAndEndInAPartialDraw) {
    for (size_t bytes : {size_t{0}, size_t{5}, size_t{8}, size_t{2500}, size_t{2496 * 2 + 3}}) {
        std::mt19937_64 reference(42);
        std::vector<uint8_t> expected(bytes);
        for (size_t i = 0; i < bytes; i += 8) {
            const uint64_t v = reference();
            for (size_t k = 0; k < 8 && i + k < bytes; ++k) expected[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        std::vector<uint8_t> got(bytes + 1, 0xA5);
        sim::FillRandomBytes(got.data(), bytes, 42);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(bytes)), expected) << bytes;
        EXPECT_EQ(got[bytes], 0xA5) << "wrote past " << bytes;
    }
}

// Pieces of whole draws continue one another across the generator's blocks
// (2496 bytes each), whatever their sizes.
TEST(RandomWordsTest, BytesInPiecesEqualTheBytesInOneFill) {
    const size_t bytes = 2496 * 3 + 5;
    std::vector<uint8_t> whole(bytes);
    sim::FillRandomBytes(whole.data(), bytes, 7);
    for (size_t piece : {size_t{8}, size_t{2496}, size_t{2504}, size_t{4096}}) {
        sim::RandomBytes random(7);
        std::vector<uint8_t> got(bytes);
        for (size_t at = 0; at < bytes; at += piece) random.Fill(got.data() + at, std::min(piece, bytes - at));
        EXPECT_EQ(got, whole) << "pieces of " << piece;
    }
}

}  // namespace
