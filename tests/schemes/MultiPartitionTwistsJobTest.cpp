// The twists of the multi-partition copies in whole jobs on the simulated
// programmer, as they show on flash: the XOR address view (86), blank pages
// left unprogrammed (153), valid page counts (221), partition 0 kept in place
// (182), the on-chip ECC blocks (257, 259) and the detection fallback (257);
// and the main-area marks that a power-up finds through the page check (219).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "support/HostErrors.h"
#include "support/PartitionSettings.h"
#include "support/ProgrammerFixture.h"
#include "support/TempFiles.h"

namespace {

using bbtest::Part;
using Blocks = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// This build's device: x16, 1024 blocks of 64 pages of 1024 + 32 words, 128 MiB of main area.
constexpr uint32_t PAGES = 64;
constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t MAIN_BYTES = 2048;
constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
constexpr uint32_t MAIN_WORDS = 1024;
constexpr uint32_t UNUSED = 0xFFFFFFFF;
constexpr uint16_t FPGA_QZ = 0xF112;
const Lines kJob = {"PowerUp", "Erase", "Program", "Verify", "PowerDown"};

// Pseudo-random image blocks whose spare word 0 reads 0xFFFF in every page,
// so no image block carries a bad-block mark.
std::vector<uint8_t> MakeImage(uint32_t blocks) {
    std::vector<uint8_t> image(size_t{blocks} * BLOCK_BYTES);
    std::mt19937_64 rng(blocks);
    for (auto& byte : image) byte = static_cast<uint8_t>(rng());
    for (size_t page = 0; page < size_t{blocks} * PAGES; ++page)
        image[page * PAGE_BYTES + MAIN_BYTES] = image[page * PAGE_BYTES + MAIN_BYTES + 1] = 0xFF;
    return image;
}

std::vector<uint8_t> ImagePage(const std::vector<uint8_t>& image, uint32_t block, uint32_t page) {
    const auto at = image.begin() + static_cast<long>(size_t{block} * BLOCK_BYTES + size_t{page} * PAGE_BYTES);
    return std::vector<uint8_t>(at, at + PAGE_BYTES);
}

// A job of `scheme` over the QMP partitions (numbered from 1, the rest unused).
class TwistJob {
public:
    TwistJob(uint32_t scheme, const std::vector<Part>& parts, std::vector<uint8_t> image, const std::string& name)
        : m_image(std::move(image)) {
        m_spec.fpga_version = 0xF111;
        m_spec.settings["Bad block handling type"] = scheme;
        Partitions(parts, "QMP Partition", 1, 16);
        m_spec.image.file = m_tmp.Path(name + ".bin");
        std::ofstream(m_spec.image.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_image.data()), static_cast<std::streamsize>(m_image.size()));
        m_spec.window_blocks = 7;
        m_spec.operations = kJob;
    }
    void Partitions(const std::vector<Part>& parts, const std::string& prefix, uint32_t first, uint32_t count) {
        for (uint32_t n = 0; n < count; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{UNUSED, UNUSED, UNUSED};
            const std::string name = prefix + " " + std::to_string(n + first);
            m_spec.settings[name + " Start"] = p.start;
            m_spec.settings[name + " End"] = p.end;
            m_spec.settings[name + " Length"] = p.length;
        }
    }
    sim::JobSpec& Spec() { return m_spec; }
    const std::vector<uint8_t>& Image() const { return m_image; }

    // Runs the job; `inspect` sees each DUT's device before the module goes.
    sim::JobResult Run(const std::function<void(int dut, sim::NandDevice&)>& inspect = nullptr) {
        sim::JobRunOptions options;
        options.inspect = [&](sim::SimProgrammer& prog) {
            for (int dut = 0; dut < MAX_SOCKET_NUM && inspect; ++dut) inspect(dut, prog.Device(dut));
        };
        sim::JobResult r = sim::RunJob(m_spec, options);
        EXPECT_TRUE(r.ran) << r.failure;
        for (const auto& op : r.operations) EXPECT_FALSE(op.error) << op.name << ": " << op.error->message;
        return r;
    }

private:
    test::TempFolder m_tmp;  // the image file
    sim::JobSpec m_spec;
    std::vector<uint8_t> m_image;
};

void ExpectAllOk(const sim::JobResult& r) {
    for (const auto& op : r.operations) EXPECT_EQ(op.result_name, "ALG_OK") << op.name;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) EXPECT_TRUE(r.sockets[s].pass) << "socket " << s + 1;
}

bool Logged(const sim::JobResult& r, const std::string& line) {
    return std::find(r.event_log.begin(), r.event_log.end(), line) != r.event_log.end();
}

// Pages of a device that hold data, counted.
size_t ProgrammedPages(const sim::NandDevice& device) {
    size_t n = 0;
    for (uint32_t b = 0; b < device.Geometry().blocks; ++b)
        for (uint32_t p = 0; p < PAGES; ++p) n += !device.PageErased(b, p);
    return n;
}

// ---------------------------------------------------------------- partitioned image per socket

struct FamilyCase {
    uint32_t id;
    const char* family;
};

class PartitionedImageJobTest : public ::testing::TestWithParam<FamilyCase> {};
INSTANTIATE_TEST_SUITE_P(Ids, PartitionedImageJobTest,
                         ::testing::Values(FamilyCase{154, "QMP Partition"}, FamilyCase{217, "QMP Partition"},
                                           FamilyCase{259, "QMP Partition"}, FamilyCase{190, "QMP Partition"},
                                           FamilyCase{221, "QMP Partition"}, FamilyCase{153, "QMP Partition"},
                                           FamilyCase{231, "QMP Partition"}, FamilyCase{219, "QMP Partition"},
                                           FamilyCase{257, "QMP Partition"}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

// A 40-block image in three partitions; bad blocks in several partitions of
// three sockets, within what each partition spares: every socket's flash
// holds each partition's image blocks on the partition's good blocks, in order.
// (The preset templates of 136, 283 and 105 judge other spare words than the
// factory marks of this device; their scan is shown below.)
TEST_P(PartitionedImageJobTest, EachPartitionLandsOnItsSocketsGoodBlocks) {
    const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 6}, {20, 39, 16}};
    std::vector<uint8_t> image = MakeImage(40);
    // No spare byte carries a mark, whatever positions the scheme's template judges.
    for (size_t page = 0; page < size_t{40} * PAGES; ++page)
        std::fill_n(image.begin() + static_cast<long>(page * PAGE_BYTES + MAIN_BYTES), PAGE_BYTES - MAIN_BYTES, 0xFF);
    TwistJob job(GetParam().id, {}, image, "parts" + std::to_string(GetParam().id));
    job.Partitions(parts, GetParam().family, 1, 16);
    const std::vector<Blocks> bad = {{9, 17, 39}, {}, {25, 26, 27}, {3, 12}};  // by operator socket
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) job.Spec().Socket(s).bad_blocks = bad[s - 1];
    const sim::JobResult r = job.Run([&](int dut, sim::NandDevice& device) {
        const int socket = MAX_SOCKET_NUM - dut;
        const Blocks& socket_bad = bad[socket - 1];
        size_t pages = 0;
        for (const Part& p : parts) {
            uint32_t b = p.start;
            for (uint32_t l = p.start; l < p.start + p.length; ++l, ++b) {
                while (std::find(socket_bad.begin(), socket_bad.end(), b) != socket_bad.end()) ++b;
                for (uint32_t page : {0u, 17u, 63u})
                    ASSERT_EQ(device.PageBytes(b, page), ImagePage(image, l, page))
                        << "socket " << socket << " image block " << l << " should be at block " << b;
                pages += PAGES;
            }
        }
        EXPECT_EQ(ProgrammedPages(device), pages + 2 * socket_bad.size()) << "socket " << socket;
    });
    ExpectAllOk(r);
}

// ---------------------------------------------------------------- XOR view (86)

// Device block of view block m on a 128 MiB device: the view starts at
// 0x18000000 and every address is XORed with 0x1FC00000.
uint32_t XorDeviceBlock(uint32_t view_block) {
    const uint32_t block_main_bytes = MAIN_BYTES * PAGES;
    return ((view_block * block_main_bytes + 0x18000000u) ^ 0x1FC00000u) / block_main_bytes;
}

TEST(MultiPartitionTwistsJobTest, XorViewLaysTheImageIntoReversedSlices) {
    TwistJob job(86, {{0, 1023, 1000}}, MakeImage(40), "xor");
    // Device block 994 is view block 2 on socket 2; device block 5 is view block 997.
    job.Spec().Socket(2).bad_blocks = {994, 5};
    const sim::JobResult r = job.Run([&](int dut, sim::NandDevice& device) {
        const int socket = MAX_SOCKET_NUM - dut;
        uint32_t view = 0;
        for (uint32_t l = 0; l < 40; ++l, ++view) {
            if (socket == 2 && view == 2) ++view;
            const uint32_t b = XorDeviceBlock(view);
            for (uint32_t p : {0u, 31u, 63u})
                ASSERT_EQ(device.PageBytes(b, p), ImagePage(job.Image(), l, p))
                    << "socket " << socket << " image block " << l << " page " << p << " should be at block " << b;
        }
        EXPECT_EQ(ProgrammedPages(device), 40u * PAGES + (socket == 2 ? 2u * 2 : 0)) << socket;  // factory marks
    });
    ExpectAllOk(r);
    EXPECT_EQ(XorDeviceBlock(0), 992u);
    EXPECT_EQ(XorDeviceBlock(32), 960u);
}

// ---------------------------------------------------------------- blank pages (153)

TEST(MultiPartitionTwistsJobTest, BlankPagesAreLeftUnprogrammedAndStillVerify) {
    std::vector<uint8_t> image = MakeImage(6);
    const std::vector<std::pair<uint32_t, uint32_t>> blank = {{1, 3}, {1, 4}, {4, 63}};
    for (auto [b, p] : blank)
        std::fill_n(image.begin() + static_cast<long>(size_t{b} * BLOCK_BYTES + size_t{p} * PAGE_BYTES), PAGE_BYTES, 0xFF);
    // One byte off 0xFF, in the last spare byte, keeps a page programmed.
    std::fill_n(image.begin() + static_cast<long>(size_t{2} * BLOCK_BYTES), PAGE_BYTES - 1, 0xFF);
    TwistJob job(153, {{0, 1023, 1000}}, image, "mlc");
    job.Spec().Socket(1).bad_blocks = {2};
    const sim::JobResult r = job.Run([&](int dut, sim::NandDevice& device) {
        const int socket = MAX_SOCKET_NUM - dut;
        for (uint32_t l = 0; l < 6; ++l) {
            const uint32_t b = (socket == 1 && l >= 2) ? l + 1 : l;
            for (uint32_t p = 0; p < PAGES; ++p) {
                const bool is_blank = std::find(blank.begin(), blank.end(), std::make_pair(l, p)) != blank.end();
                EXPECT_EQ(device.PageErased(b, p), is_blank) << "socket " << socket << " block " << b << " page " << p;
                if (!is_blank) {
                    ASSERT_EQ(device.PageBytes(b, p), ImagePage(image, l, p));
                }
            }
        }
    });
    ExpectAllOk(r);
    EXPECT_TRUE(std::find(r.debug_log.begin(), r.debug_log.end(), "Page Skip on Blk = 1, Page = 3\n") != r.debug_log.end() ||
                std::find(r.debug_log.begin(), r.debug_log.end(), "Page Skip on Blk = 1, Page = 3") != r.debug_log.end());
}

// ---------------------------------------------------------------- valid page counts (221)

TEST(MultiPartitionTwistsJobTest, PagesBeyondTheValidCountStayErased) {
    TwistJob job(221, {{0, 4, 4}, {5, 9, 4}, {10, 14, 4}, {15, 19, 4}, {20, 29, 3}, {30, 1023, 900}}, MakeImage(36),
                 "tolvek");
    job.Spec().settings["QMP Partition 5 validpagecnt"] = 150;
    job.Spec().settings["QMP Partition 6 validpagecnt"] = 900 * PAGES;
    job.Spec().Socket(4).bad_blocks = {21};
    const sim::JobResult r = job.Run([&](int dut, sim::NandDevice& device) {
        const int socket = MAX_SOCKET_NUM - dut;
        // Image block 22, the last of partition 5, holds 150 - 2 x 64 + 1 = 23 pages.
        const uint32_t b = socket == 4 ? 23 : 22;
        for (uint32_t p = 0; p < PAGES; ++p) {
            EXPECT_EQ(device.PageErased(b, p), p > 22) << "socket " << socket << " page " << p;
            if (p <= 22) {
                ASSERT_EQ(device.PageBytes(b, p), ImagePage(job.Image(), 22, p));
            }
        }
        EXPECT_EQ(device.PageBytes(socket == 4 ? 22 : 21, 63), ImagePage(job.Image(), 21, 63));
    });
    ExpectAllOk(r);
}

// ---------------------------------------------------------------- partition 0 in place (182)

TEST(MultiPartitionTwistsJobTest, BadBlocksOfPartitionZeroAreNotWrittenOnTheirSocket) {
    std::vector<uint8_t> image = MakeImage(12);
    TwistJob job(182, {}, image, "z715");
    job.Spec().settings["QMP Max Partitions"] = 2;
    job.Spec().settings["QMP Data Offset"] = 0;
    job.Partitions({{0, 5, 6}, {6, 1023, 900}}, "QMP Partition", 0, 2);
    job.Spec().Socket(3).bad_blocks = {3, 8};
    const sim::JobResult r = job.Run([&](int dut, sim::NandDevice& device) {
        const int socket = MAX_SOCKET_NUM - dut;
        for (uint32_t l = 0; l < 12; ++l) {
            uint32_t b = l;
            if (socket == 3 && l >= 8) b = l + 1;  // partition 1 skips block 8
            if (socket == 3 && l == 3) {
                EXPECT_EQ(device.PageWords(3, 0)[MAIN_WORDS], 0x0000) << "the factory mark stays";
                EXPECT_NE(device.PageBytes(3, 5), ImagePage(image, 3, 5));
                continue;
            }
            ASSERT_EQ(device.PageBytes(b, 7), ImagePage(image, l, 7)) << "socket " << socket << " image block " << l;
        }
    });
    ExpectAllOk(r);
}

// ---------------------------------------------------------------- on-chip ECC (257, 259)

// A bit of spare word 5 of block 5 page 2 flips on every read on socket 1:
// where the device's on-chip ECC owns the spare area, verify does not compare it.
sim::JobResult EccJob(uint32_t ecc_start) {
    TwistJob job(257, {{0, 1023, 1000}}, MakeImage(8), "iecc" + std::to_string(ecc_start));
    job.Spec().settings["Internal ECC Starting Block #"] = ecc_start;
    job.Spec().Socket(1).bitflips = {{5, 2, MAIN_WORDS + 5, 3}};
    return job.Run();
}

TEST(MultiPartitionTwistsJobTest, SpareAreasOfOnChipEccBlocksAreNotVerified) {
    const sim::JobResult ecc = EccJob(0);
    ExpectAllOk(ecc);

    const sim::JobResult plain = EccJob(6);
    EXPECT_FALSE(plain.sockets[0].pass);
    ASSERT_FALSE(plain.sockets[0].failures.empty());
    EXPECT_EQ(plain.sockets[0].failures[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(plain.sockets[0].failures[0].address >> 12, 5u);
    for (int s = 1; s < MAX_SOCKET_NUM; ++s) EXPECT_TRUE(plain.sockets[s].pass) << s + 1;
}

TEST(MultiPartitionTwistsJobTest, OnChipEccBlocksKeepTheStreamingModeOff) {
    struct Case {
        uint32_t scheme;
        std::vector<Part> parts;
        uint32_t ecc_start;
        bool streaming_off;
        uint32_t image_blocks;  // the host programs the image's blocks: it must reach the on-chip ECC blocks
    } cases[] = {
        {257, {{0, 1023, 1000}}, 0, true, 4},
        {257, {{0, 1023, 1000}}, 1000, false, 4},
        {259, {{0, 39, 30}, {40, 1023, 900}}, 0, true, 41},
        {259, {{0, 39, 30}, {40, 1023, 900}}, 0, false, 4},
        {259, {{0, 1023, 1000}}, 0, false, 4},
    };
    for (const Case& c : cases) {
        TwistJob job(c.scheme, c.parts, MakeImage(c.image_blocks), "qz");
        job.Spec().fpga_version = FPGA_QZ;
        job.Spec().stream = true;
        job.Spec().settings["Internal ECC Starting Block #"] = c.ecc_start;
        job.Spec().operations = {"PowerUp", "PowerDown"};
        const sim::JobResult r = job.Run();
        EXPECT_EQ(Logged(r, "Disable QZ as On-Chip ECC enabled.\n"), c.streaming_off)
            << c.scheme << " " << c.ecc_start << " " << c.image_blocks;
    }
}

// ---------------------------------------------------------------- detection fallback (257)

TEST(MultiPartitionTwistsJobTest, DetectionOneReadsTheDefaultMarksOfAHealthyDevice) {
    TwistJob job(257, {{0, 99, 90}, {100, 1023, 900}}, MakeImage(4), "iecc_detect");
    job.Spec().settings["bad block detection"] = 1;
    job.Spec().Socket(2).bad_blocks = {5, 300};
    job.Spec().operations = {"PowerUp", "PowerDown"};
    const sim::JobResult r = job.Run();
    ExpectAllOk(r);
    EXPECT_EQ(r.bad_blocks[1], (Blocks{5, 300}));
    EXPECT_TRUE(Logged(r, "BBM Use BBMARK_DEFAULT BB mark style\n"));
    EXPECT_FALSE(Logged(r, "BB mark style As error met\n"));
    EXPECT_TRUE(Logged(r, "SKT:2, Blocks mapped 5 --> 6"));
}

// ---------------------------------------------------------------- main-area marks (219)

// Devices programmed before: block 7 carries a mark in main word 0 of page 1
// on DUT 2, block 40 one on DUT 0.
class MainAreaMarksTest : public test::LinkedTest {
protected:
    AlgoCreator Creator() override { return &AlgoCreate; }
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    void SetUp() override {
        test::LinkedTest::SetUp();
        Host().SetSetting("Bad block handling type", 219);
        std::vector<Part> parts = {{0, 99, 90}, {100, 1023, 900}};
        parts.resize(16, Part{UNUSED, UNUSED, UNUSED});
        bbtest::WritePartitions(Host(), "QMP Partition", 1, parts);
        Mark(2, 7, 1);
        Mark(0, 40, 0);
    }
    void Mark(int dut, uint32_t block, uint32_t page) {
        std::vector<uint16_t> words(MAIN_WORDS + 32, 0xFFFF);
        words[0] = 0x0000;
        Prog().Device(dut).SetPageWords(block, page, words);
    }
    void PowerUp() {
        auto error = test::HostErrorOf([&] {
            Alg().Initialize();
            EXPECT_EQ(Alg().PowerUp(), ALG_OK);
        });
        ASSERT_FALSE(error) << error->what();
    }
    uint32_t Phys(uint32_t logical, int dut) {
        uint32_t phys[MAX_SOCKET_NUM];
        Alg().m_bb_mgr_p->BlockNumTranslate(logical, phys);
        return phys[dut];
    }
};

TEST_F(MainAreaMarksTest, PageCheckFindsTheMarksAndThePartitionsSkipThem) {
    Host().SetSetting("bad block detection", 1);
    PowerUp();
    EXPECT_TRUE(test::Contains(Host().EventLog(), "BBM Use BBMARK_PAGECHECK BB mark style\n"));
    EXPECT_TRUE(Alg().IsBlockBad(2, 7));
    EXPECT_TRUE(Alg().IsBlockBad(0, 40));
    EXPECT_FALSE(Alg().IsBlockBad(0, 7));
    EXPECT_EQ(Phys(7, 2), 8u);
    EXPECT_EQ(Phys(7, 0), 7u);
    EXPECT_EQ(Phys(40, 0), 41u);
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(MainAreaMarksTest, WithoutDetectionTheSpareMarksDecide) {
    PowerUp();
    EXPECT_FALSE(Alg().IsBlockBad(2, 7));
    EXPECT_EQ(Phys(7, 2), 7u);
}

// ---------------------------------------------------------------- preset templates at power-up (136, 105)

struct PresetScanCase {
    uint32_t id;
    const char* family;
    std::vector<uint32_t> mark_words;  // spare words the template judges, all of them AND-combined
};

// The power-up scan judges the spare words of the scheme's template: a block
// is bad where every judged word of its mark pages shows a mark, not where
// only the first one does.
class PresetTemplateScanTest : public test::LinkedTest, public ::testing::WithParamInterface<PresetScanCase> {
protected:
    AlgoCreator Creator() override { return &AlgoCreate; }
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    void Mark(int dut, uint32_t block, const std::vector<uint32_t>& words) {
        std::vector<uint16_t> page(MAIN_WORDS + 32, 0xFFFF);
        for (uint32_t w : words) page[MAIN_WORDS + w] = 0x0000;
        for (uint32_t p : {0u, 1u}) Prog().Device(dut).SetPageWords(block, p, page);
    }
};
INSTANTIATE_TEST_SUITE_P(Ids, PresetTemplateScanTest,
                         ::testing::Values(PresetScanCase{136, "IMP Partition", {0, 26, 27}},
                                           PresetScanCase{105, "QMP Partition", {0, 5}}),
                         [](const ::testing::TestParamInfo<PresetScanCase>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

TEST_P(PresetTemplateScanTest, BlocksMarkedAtEveryTemplatePositionAreBad) {
    Host().SetSetting("Bad block handling type", GetParam().id);
    std::vector<Part> parts = {{0, 99, 90}, {100, 1023, 900}};
    parts.resize(16, Part{UNUSED, UNUSED, UNUSED});
    bbtest::WritePartitions(Host(), GetParam().family, 1, parts);
    Mark(2, 7, GetParam().mark_words);
    Mark(2, 9, {0});
    auto error = test::HostErrorOf([&] {
        Alg().Initialize();
        EXPECT_EQ(Alg().PowerUp(), ALG_OK);
    });
    ASSERT_FALSE(error) << error->what();
    EXPECT_TRUE(Alg().IsBlockBad(2, 7));
    EXPECT_FALSE(Alg().IsBlockBad(2, 9));
    uint32_t phys[MAX_SOCKET_NUM];
    Alg().m_bb_mgr_p->BlockNumTranslate(7, phys);
    EXPECT_EQ(phys[2], 8u);
    EXPECT_EQ(phys[1], 7u);
}

}  // namespace
