// A scheme in a job on the simulated programmer, on this build's device
// (x16, 1024 blocks of 64 pages of 1024 + 32 words) or any device file
// (UseDevice): the module's own set-up, power-up scan, erase, program and
// verify, and the flash of each socket to look at afterwards. The devices
// keep their contents across power-ups, so a second PowerUp reads back what
// the first job wrote; NextJobPowerUp runs a fresh job on the same flash.
//
//   class MyTest : public test::SchemeJobTest {};
//   TEST_F(MyTest, WritesItsTable) {
//       BadBlocks(1, {5});
//       Begin(237, {{"QMP Partition 1 Start", 0}, ...});
//       SetImage(RandomImage(8));
//       ASSERT_FALSE(InitializeError());
//       ASSERT_EQ(Alg().PowerUp(), ALG_OK);
//       ASSERT_EQ(EraseProgramVerify({{0, 8}}), ALG_OK);
//       EXPECT_EQ(Flash(1, 0, 0)[0], 0xBA);
//   }
//
// The whole road on any device, and the flash stated block by block:
//
//   TEST_F(MyTest, SkipsBadBlocksOnTheSmallPageDevice) {
//       UseDevice("X8_512_16");
//       BadBlocks(2, {3});
//       Begin(1);
//       SetImage(DeviceImage(8));
//       ASSERT_EQ(Road(), "");                                // Initialize .. PowerDown, Read included
//       ExpectFlash(2, {{0, 0}, {1, 1}, {2, 2}, {3, 4}, ...}); // logical -> physical, all else erased
//       ExpectFlash(1, ImagePlacement(1, 8), {{{9, 0}, page}});    // the scheme's own placement, a generated page
//       EXPECT_EQ(ReadBack(), Image());
//       ASSERT_EQ(NextJobPowerUp(), "");                      // a new job on the programmed devices
//       EXPECT_EQ(ListedBad(2), (Blocks{3}));
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/host/HostException.h"
#include "stdnand/StdNand.h"
#include "stdnand/devices/DeviceFiles.h"
#include "support/ProgrammerFixture.h"

namespace test {

using Settings = std::map<std::string, uint32_t>;

// One partition of the "QMP Partition N" settings, in device blocks.
struct QmpPart {
    uint32_t start, end, length;
    uint32_t attribute = 0;
};
// "QMP Partition 1 Start" .. "QMP Partition 16 Length" (and "... Attribute"
// when `attributes`): the parts given, every other partition all ones (unused).
Settings QmpPartitions(const std::vector<QmpPart>& parts, bool attributes = false, uint32_t count = 16);
// "SMP Partition Number" and "SMP Partition 1 Start" .. for the parts given,
// in pages of this build's device (an End on the block's last page).
Settings SmpPartitionPages(const std::vector<QmpPart>& parts);
// "QMP Max Partitions", "QMP Data Offset" (a header of `header_blocks` whole
// blocks of this build's device) and "QMP Partition 0 Start" .. for the parts given.
Settings Qmp21Partitions(const std::vector<QmpPart>& parts, uint32_t header_blocks);
// The settings of both, the later winning.
Settings operator+(Settings a, const Settings& b);

class SchemeJobTest : public LinkedTest {
public:
    using Bytes = std::vector<uint8_t>;
    using Blocks = std::vector<uint32_t>;
    // Logical blocks first .. first + count - 1.
    using BlockRun = std::pair<uint32_t, uint32_t>;
    // Where image blocks lie on one DUT: logical block -> physical block.
    using BlockPlacement = std::map<uint32_t, uint32_t>;
    // Pages by (physical block, page): main and spare area in the image's byte order.
    using PageMap = std::map<std::pair<uint32_t, uint32_t>, Bytes>;

    // This build's device (what the static helpers and constants describe).
    static constexpr uint32_t PAGES = 64;
    static constexpr uint32_t PAGE_BYTES = 2112;
    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
    static constexpr uint32_t DEV_BLOCKS = 1024;

    // `blocks` pseudo-random blocks whose mark words (spare word 0 of pages 0
    // and 1) read 0xFFFF.
    static Bytes RandomImage(uint32_t blocks, uint64_t seed = 7);
    static size_t Offset(uint32_t block, uint32_t page) { return size_t{block} * BLOCK_BYTES + size_t{page} * PAGE_BYTES; }

protected:
    SchemeJobTest();
    AlgoCreator Creator() override;
    StdNand& Alg();
    BadBlockMgr& Scheme() { return *Alg().m_bb_mgr_p; }

    // ---- the device ----
    // The device file of the next Begin (this build's until a test names
    // another): the module's records and every socket's device. Call it in
    // the fixture's constructor or before Begin.
    void UseDevice(const std::string& name);
    const DeviceFileEntry& Device() const { return *m_device; }
    uint32_t Pages() const { return m_device->Pages(); }
    uint32_t PageBytes() const { return m_device->PageBytes(); }
    uint32_t MainBytes() const { return m_device->MainWords() * m_device->WordBytes(); }
    uint32_t BlockBytes() const { return Pages() * PageBytes(); }
    uint32_t DevBlocks() const { return m_device->Blocks(); }
    // Image offset of a page on the chosen device.
    size_t At(uint32_t block, uint32_t page) const { return (size_t{block} * Pages() + page) * PageBytes(); }
    // RandomImage for the chosen device: its mark words (pages 0 and 1) read erased.
    Bytes DeviceImage(uint32_t blocks, uint64_t seed = 7) const;

    // Factory bad blocks of DUT `dut`; they take effect at the next Begin.
    void BadBlocks(int dut, Blocks blocks);
    // All faults of DUT `dut` (bad blocks, their marks, failing pages ...); they take effect at the next Begin.
    sim::NandFaults& Faults(int dut) { return config.nand.duts[dut].faults; }
    // A fresh programmer with the sockets as configured, "Bad block handling
    // type" = id and the settings.
    void Begin(uint32_t id, const Settings& settings = {});
    // The host's image (also what the windows hand over; blocks beyond it read 0xFF).
    void SetImage(Bytes image);
    const Bytes& Image() const { return m_image; }
    // Initialize; the error it raised, if any.
    std::optional<sim::HostException> InitializeError();
    // PowerUp; its result, or -1 when it raised an error (kept in LastError()).
    int PowerUp();
    const std::optional<sim::HostException>& LastError() const { return m_last_error; }
    // The last error's text, for failure messages ("" when none).
    std::string LastErrorText() const { return m_last_error ? m_last_error->what() : ""; }

    // Program (or verify) the runs of logical blocks, `window_blocks` per call, as the host walks them.
    int Windows(bool program, const std::vector<BlockRun>& runs, uint32_t window_blocks = 3);
    // Read the runs of logical blocks, `window_blocks` per call, into ReadBack().
    int ReadWindows(const std::vector<BlockRun>& runs, uint32_t window_blocks = 3);
    // What the last Read handed back, as long as the image (blocks not read stay 0xFF).
    const Bytes& ReadBack() const { return m_read_back; }
    int BlankCheck();
    int PowerDown();
    // The road after power-up: erase, blank check, program, verify, read and
    // power down; the first result that is not ALG_OK.
    int EraseProgramVerify(const std::vector<BlockRun>& runs, uint32_t window_blocks = 3);

    Bytes ImagePage(uint32_t block, uint32_t page) const;
    Bytes Flash(int dut, uint32_t block, uint32_t page);
    bool Erased(int dut, uint32_t block, uint32_t page);
    // Writes a page straight into DUT `dut`'s array (bytes in the image's order).
    void WriteFlash(int dut, uint32_t block, uint32_t page, const Bytes& bytes);
    // The scheme's listed bad blocks of DUT `dut`, ascending.
    Blocks ListedBad(int dut);

    // ---- the whole road ----
    // Initialize, PowerUp, Erase, BlankCheck, Program and Verify over `runs`
    // (none: every image block), Read over the same runs into ReadBack(), and
    // PowerDown, `window_blocks` per call, as the host runs a job. "" when
    // every step gave ALG_OK; else the step that did not, with its result or
    // error ("Verify: ALG_VERIFY_FAIL", "PowerUp: error 553 at F.cpp:12: text"),
    // and the road stops there.
    std::string Road(const std::vector<BlockRun>& runs = {}, uint32_t window_blocks = 3);
    // A new job on the programmed devices: a fresh programmer and module with
    // the same device, scheme, settings, image and sockets, every page the
    // devices hold now carried over; Initialize and PowerUp ("" when both went well, as Road).
    std::string NextJobPowerUp();

    // ---- what the scheme and the flash hold ----
    // The scheme's translation of a logical block, per DUT.
    Blocks Translate(uint32_t logical);
    // DUT `dut`'s placement of logical blocks first .. first + count - 1 by the scheme's translation.
    BlockPlacement ImagePlacement(int dut, uint32_t count, uint32_t first = 0);
    // The skip placement: logical block L on the L-th good block from `start` (blocks below it in place).
    BlockPlacement SkipPlacement(int dut, uint32_t count, uint32_t start = 0) const;
    // What the last Read handed back of the logical blocks of `runs` is DUT
    // `dut`'s flash where the scheme's translation puts each block (the words
    // the scheme reads of every page); `landing` names the image block at
    // which a logical block's pages land instead of its own.
    void ExpectReadIsFlash(int dut, const std::vector<BlockRun>& runs, const std::map<uint32_t, uint32_t>& landing = {});
    // DUT `dut`'s flash holds exactly this: every page of each placed image
    // block as the image has it (erased beyond the image's end), each
    // generated page, and every other page erased; the factory bad blocks
    // are not looked at. The first differences are reported.
    void ExpectFlash(int dut, const BlockPlacement& image_blocks, const PageMap& generated = {});

private:
    int Call(int (StdNand::*operation)());
    // "" for ALG_OK, else "<step>: <result or error>".
    std::string Step(const char* step, int result) const;

    const DeviceFileEntry* m_device = &BuildDeviceFile();
    bool m_device_chosen = false;
    uint32_t m_scheme_id = 0;
    Settings m_settings;
    Bytes m_image;
    Bytes m_read_back;
    std::optional<sim::HostException> m_last_error;
};

}  // namespace test
