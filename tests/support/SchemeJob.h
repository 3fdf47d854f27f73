// A scheme in a job on the simulated programmer with this build's device
// (x16, 1024 blocks of 64 pages of 1024 + 32 words): the module's own set-up,
// power-up scan, erase, program and verify, and the flash of each socket to
// look at afterwards. The devices keep their contents across power-ups, so a
// second PowerUp reads back what the first job wrote.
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
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/host/HostException.h"
#include "stdnand/StdNand.h"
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
// The settings of both, the later winning.
Settings operator+(Settings a, const Settings& b);

class SchemeJobTest : public LinkedTest {
public:
    using Bytes = std::vector<uint8_t>;
    using Blocks = std::vector<uint32_t>;
    // Logical blocks first .. first + count - 1.
    using BlockRun = std::pair<uint32_t, uint32_t>;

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

    // Factory bad blocks of DUT `dut`; they take effect at the next Begin.
    void BadBlocks(int dut, Blocks blocks);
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

private:
    int Call(int (StdNand::*operation)());

    Bytes m_image;
    Bytes m_read_back;
    std::optional<sim::HostException> m_last_error;
};

}  // namespace test
