// The FOTA space page in both its layouts, written over a page of random
// bytes: where the slots and the record land, what is zeroed or kept, and
// the sum of the 67 words before it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bbm/formats/MtkFotaPages.h"
#include "base/ByteOrder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<std::pair<uint32_t, uint32_t>>;  // byte offset, little-endian value

Bytes RandomPage(unsigned seed) {
    std::mt19937 rng(seed);
    Bytes page(2048);
    for (auto& b : page) b = static_cast<uint8_t>(rng());
    return page;
}
Bytes With(Bytes page, const Words& words) {
    for (const auto& [at, v] : words) StoreLE32(&page[at], v);
    return page;
}
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Zeroed(Bytes page, uint32_t from, uint32_t to) {
    for (uint32_t at = from; at < to; ++at) page[at] = 0;
    return page;
}
Bytes Summed(Bytes page) {
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(&page[4 * w]);
    StoreLE32(&page[268], sum);
    return page;
}

// Slots 0, 9, 10 and 13 listed (and 19 where the layout has it), the U-image
// named, the B-image not there.
mtk::SpaceContent Content() {
    mtk::SpaceContent c;
    c.listed = 4;
    c.slots[0] = {true, 10, 12, 15};
    c.slots[9] = {true, 20, 21, 21};
    c.slots[10] = {true, 30, 33, 40};
    c.slots[13] = {true, 50, 50, 52};
    c.slots[19] = {true, 60, 62, 62};
    c.u_image = {true, 70, 71};
    return c;
}
const Words kListedSlots = {{8, 10},   {12, 12},  {16, 15},  {116, 20}, {120, 21}, {124, 21},
                            {144, 30}, {148, 33}, {152, 40}, {180, 50}, {184, 50}, {188, 52}};
const Words kRecord = {{128, 70}, {132, 71}, {136, 0xFFFFFFFF}, {140, 0xFFFFFFFF}};

TEST(MtkFotaPagesTest, FotaLayoutZeroesUnlistedSlotsAndTheTail) {
    const Bytes image = RandomPage(3);
    Bytes page = image;
    mtk::WriteSpacePage(page.data(), mtk::FOTA_SPACE, Content());

    // Slot 19 is past the layout's fourteen: 192.. stays zero.
    Bytes expected = Zeroed(Zeroed(image, 8, 128), 144, 268);
    expected = Summed(With(expected, Words{{4, 4}} + kListedSlots + kRecord));
    EXPECT_EQ(page, expected);
}

TEST(MtkFotaPagesTest, V310LayoutKeepsTheImageBytesOutsideWhatItNames) {
    const Bytes image = RandomPage(4);
    Bytes page = image;
    mtk::WriteSpacePage(page.data(), mtk::V310_SPACE, Content());

    // No count at 4..7; slot 19 at 252..263; 264..267 and the unlisted slots as the image has them.
    const Bytes expected = Summed(With(image, kListedSlots + kRecord + Words{{252, 60}, {256, 62}, {260, 62}}));
    EXPECT_EQ(page, expected);
}

TEST(MtkFotaPagesTest, RecordHalvesAreAllOnesForImagesNotThere) {
    for (const mtk::SpaceLayout& layout : {mtk::FOTA_SPACE, mtk::V310_SPACE}) {
        Bytes page = RandomPage(5);
        mtk::SpaceContent content;
        content.b_image = {true, 80, 81};
        mtk::WriteSpacePage(page.data(), layout, content);
        EXPECT_EQ(Bytes(page.begin() + 128, page.begin() + 144),
                  (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 80, 0, 0, 0, 81, 0, 0, 0}))
            << layout.slots;
        EXPECT_EQ(page, Summed(page)) << layout.slots;
    }
}

}  // namespace
