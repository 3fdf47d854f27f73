// A job of a partitioned scheme on the simulated programmer with this build's
// device (x16, 64 pages of 1024 + 32 words): factory bad blocks per DUT, the
// 16 "QMP Partition N ..." settings, a pseudo-random image, and the module's
// own set-up, power-up, erase, program and verify, with helpers that compare
// each socket's flash with the image.
//
//   class MySchemeJobTest : public test::PartitionJobFixture {};
//   TEST_F(MySchemeJobTest, SkipsInsidePartitions) {
//       BadBlocks(0, {5});
//       StartJob(261, {{0, 99, 90}});
//       EraseProgramVerify();
//       ExpectBlock(0, 6, 5);
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"
#include "support/QmpPartitions.h"

namespace test {

class PartitionJobFixture : public LinkedTest {
protected:
    using Blocks = std::vector<uint32_t>;
    using Bytes = std::vector<uint8_t>;
    static constexpr uint32_t PAGES = 64;
    static constexpr uint32_t PAGE_BYTES = 2112;
    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;

    using Part = bbtest::Part;

    PartitionJobFixture() { config.fpga_version = sim::fpga::FPGA_STANDARD; }
    AlgoCreator Creator() override { return &AlgoCreate; }
    StdNand& Nand() { return *dynamic_cast<StdNand*>(LinkedTest::Alg()); }
    BadBlockMgr& Scheme() { return *Nand().m_bb_mgr_p; }

    // Factory bad blocks of DUT `dut`; takes effect at the next StartJob.
    void BadBlocks(int dut, Blocks blocks) { config.nand.duts[dut].faults.bad_blocks = std::move(blocks); }

    // A fresh programmer with the sockets as configured now: scheme `id`, the
    // partitions (the rest of the 16 all ones; "... Attribute" 0 for each when
    // `attributes`), the other settings, an image of `image_blocks` blocks,
    // then Initialize and PowerUp, both of which must pass.
    void StartJob(uint32_t id, const std::vector<Part>& parts, uint32_t image_blocks,
                  const std::map<std::string, uint32_t>& settings = {}, bool attributes = false) {
        Configure(id, parts, image_blocks, settings, attributes);
        auto error = HostErrorOf([&] {
            Nand().Initialize();
            ASSERT_EQ(Nand().PowerUp(), ALG_OK);
        });
        ASSERT_FALSE(error) << error->what();
    }

    // StartJob without Initialize and PowerUp.
    void Configure(uint32_t id, const std::vector<Part>& parts, uint32_t image_blocks,
                   const std::map<std::string, uint32_t>& settings = {}, bool attributes = false) {
        TearDown();
        SetUp();
        Host().SetSetting("Bad block handling type", id);
        bbtest::SetQmpPartitions([&](const std::string& name, uint32_t value) { Host().SetSetting(name, value); },
                                 parts, attributes);
        for (const auto& [name, value] : settings) Host().SetSetting(name, value);
        SetImage(image_blocks);
    }

    // A pseudo-random image whose mark words (spare word 0 of pages 0 and 1)
    // read 0xFFFF; the host's program list stops at its end.
    void SetImage(uint32_t blocks) {
        m_image.assign(size_t{blocks} * BLOCK_BYTES, 0);
        std::mt19937_64 rng(7);
        for (auto& byte : m_image) byte = static_cast<uint8_t>(rng());
        for (uint32_t b = 0; b < blocks; ++b)
            for (uint32_t page : {0u, 1u}) std::fill_n(m_image.begin() + Offset(b, page) + MAIN_BYTES, 2, 0xFF);
        PutImage();
        for (uint32_t b = blocks; b < Prog().Device(0).Geometry().blocks; ++b) Host().BlockEnableSet(BLOCK_PROGRAM, b, 0);
        Host().BlockEnableCommit();
    }
    Bytes& Image() { return m_image; }
    // Hands an edited Image() to the host.
    void PutImage() { Host().SetImage(m_image); }

    // Program or verify the image, `window_blocks` blocks per call, as the host walks it.
    int Windows(bool program, uint32_t window_blocks = 5) {
        const uint32_t blocks = static_cast<uint32_t>(m_image.size() / BLOCK_BYTES);
        Host().SetCurrentOp(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
        for (uint32_t first = 0; first < blocks; first += window_blocks) {
            const uint32_t count = std::min(window_blocks, blocks - first);
            Bytes window(m_image.begin() + Offset(first, 0), m_image.begin() + Offset(first + count, 0));
            ImagePageInfo impi{};
            impi.beg_data_p = window.data();
            impi.end_data_p = window.data() + window.size() - 1;
            impi.beg_offset = first * BLOCK_BYTES;
            impi.beg_offset64 = impi.beg_offset;
            impi.first_blk = first;
            impi.num_blks = count;
            impi.image_source = ImagePageInfo::IMAGE_SOURCE_MEMORY;
            const int result = program ? Nand().Program(impi) : Nand().Verify(impi);
            if (result != ALG_OK) return result;
        }
        return ALG_OK;
    }

    void EraseProgramVerify() {
        ASSERT_EQ(Nand().Erase(), ALG_OK);
        ASSERT_EQ(Windows(true), ALG_OK);
        ASSERT_EQ(Windows(false), ALG_OK);
    }

    Bytes ImagePage(uint32_t block, uint32_t page) const {
        const auto at = m_image.begin() + Offset(block, page);
        return Bytes(at, at + PAGE_BYTES);
    }
    Bytes DevicePage(int dut, uint32_t block, uint32_t page) { return Prog().Device(dut).PageBytes(block, page); }

    // DUT `dut`'s block `phys` holds image block `logical` from page `first_page` on.
    void ExpectBlock(int dut, uint32_t phys, uint32_t logical, uint32_t first_page = 0) {
        for (uint32_t page = first_page; page < PAGES; ++page)
            ASSERT_EQ(DevicePage(dut, phys, page), ImagePage(logical, page))
                << "DUT " << dut << " block " << phys << " page " << page << " should hold image block " << logical;
    }
    void ExpectErased(int dut, uint32_t phys) {
        for (uint32_t page = 0; page < PAGES; ++page)
            ASSERT_TRUE(Prog().Device(dut).PageErased(phys, page)) << "DUT " << dut << " block " << phys << " page " << page;
    }

    static size_t Offset(uint32_t block, uint32_t page) { return size_t{block} * BLOCK_BYTES + size_t{page} * PAGE_BYTES; }

private:
    Bytes m_image;
};

}  // namespace test
