// The program road of StdNand on the simulated programmer: an image, the
// host's windows over it, and the check that each socket's flash holds the
// image laid out around that socket's bad blocks (the skip layout).
//
//   class MyTest : public RoadTest {};
//   TEST_F(MyTest, ...) {            // sockets and FPGA chosen in the constructor
//       StartJob(MakeImage(8));      // Initialize, PowerUp
//       EXPECT_EQ(Alg().Erase(), ALG_OK);
//       EXPECT_EQ(Windows(Op::Program), ALG_OK);
//       ExpectSkipLayout();
//   }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/fpga/FpgaKind.h"
#include "stdnand/StdNandFixture.h"

namespace stdnand_test {

// This build's device.
constexpr uint32_t PAGES = 64;
constexpr uint32_t PAGE_WORDS = 1056;
constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t MAIN_BYTES = 2048;
constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
constexpr uint16_t FPGA_STANDARD = 0x0010;
constexpr uint16_t FPGA_ACCELERATED = 0xF111;
constexpr uint16_t FPGA_ERR_RECORDS = 0xF116;
constexpr uint16_t FPGA_QZ = 0xF112;

constexpr int DutOf(int socket) { return MAX_SOCKET_NUM - socket; }

// An image of `blocks` blocks of pseudo-random bytes from `seed` whose
// bad-block mark words (spare word 0 of pages 0 and 1) hold 0xFFFF.
std::vector<uint8_t> MakeImage(uint32_t blocks, uint64_t seed = 1);

class RoadTest : public StdNandTest {
protected:
    enum class Op { Program, Verify, Read };

    // Before SetUp (in a fixture's constructor or a test's first lines via a subclass).
    sim::NandFaults& Faults(int socket) { return config.nand.Socket(socket).faults; }
    void UseFpga(uint16_t version, uint8_t revision = 6) {
        config.fpga_version = version;
        config.fpga_revision = revision;
    }

    // A fresh programmer with the configuration as it is now (faults set in a test's body).
    void Restart() {
        TearDown();
        SetUp();
    }
    // The image of the job (also the host's), then Initialize and PowerUp.
    void StartJob(std::vector<uint8_t> image);
    void SetJobImage(std::vector<uint8_t> image);
    const std::vector<uint8_t>& JobImage() const { return m_image; }

    // Program, Verify or Read over the image, `window_blocks` blocks per call,
    // as the host walks it; the first result that is not ALG_OK, else ALG_OK.
    int Windows(Op op, uint32_t window_blocks = 5, bool stream = false);
    // One call of the host over blocks first .. first + count - 1.
    int Window(Op op, uint32_t first, uint32_t count, bool stream = false);
    uint32_t ImageBlocks() const;
    // What the last Read stored, window by window.
    const std::vector<uint8_t>& ReadBack() const { return m_read_back; }
    std::vector<uint8_t> ReadBackPage(uint32_t block, uint32_t page) const;

    // The physical block of logical block `logical` on DUT `dut` under the skip layout.
    uint32_t SkipPhysical(int dut, uint32_t logical) const;
    // Every block of DUT `dut`: image blocks where the skip layout puts them,
    // factory marks kept on bad blocks, everything else erased.
    void ExpectSkipLayout(int dut);
    void ExpectSkipLayoutOnEverySocket();

    std::vector<uint8_t> FlashPage(int dut, uint32_t block, uint32_t page);
    std::vector<uint8_t> ImagePage(uint32_t block, uint32_t page) const;
    // Lines of the event log holding `part`.
    std::vector<std::string> EventLines(const std::string& part);

private:
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_read_back;
};

}  // namespace stdnand_test
