/*
 * Drives Program, Verify and Read over a job image the way a host does and compares the flash with
 * a skip layout worked out independently from the configured faults. StartJob has to come first,
 * since the image it stores sets the block count, the window contents and the expected pages.
 * Windows splits the image into calls of Window, and Read results gather in one buffer with the
 * image's block layout. The layout checks read the simulated devices directly, not through the
 * module.
 */
#include "stdnand/RoadFixture.h"

#include <algorithm>
#include <cstring>

#include "sim/host/ImageWindow.h"
#include "support/JobImage.h"

namespace stdnand_test {

std::vector<uint8_t> MakeImage(uint32_t blocks, uint64_t seed) {
    return test::RandomJobImage(blocks, seed);
}

void RoadTest::SetJobImage(std::vector<uint8_t> image) {
    m_image = std::move(image);
    // Passes the member, because the parameter has been moved from by now.
    Host().SetImage(m_image);
}

// A failed assertion in here ends only this function, so the test body still runs on unless it
// checks for fatal failures.
void RoadTest::StartJob(std::vector<uint8_t> image) {
    SetJobImage(std::move(image));
    // The host's program list holds the image's blocks only.
    const uint32_t blocks = static_cast<uint32_t>((m_image.size() + BLOCK_BYTES - 1) / BLOCK_BYTES);
    // The list has to be cut and committed before Initialize and PowerUp run. DUT 0's geometry
    // stands for every socket.
    for (uint32_t b = blocks; b < Prog().Device(0).Geometry().blocks; ++b) Host().BlockEnableSet(BLOCK_PROGRAM, b, 0);
    Host().BlockEnableCommit();
    InitOk();
    auto error = HostErrorOf([&] { Alg().PowerUp(); });
    ASSERT_FALSE(error) << error->what();
}

int RoadTest::Windows(Op op, uint32_t window_blocks, bool stream) {
    const uint32_t blocks = ImageBlocks();
    // Filled up front so that windows never reached after an early return read as erased.
    if (op == Op::Read) m_read_back.assign(static_cast<size_t>(blocks) * BLOCK_BYTES, 0xFF);
    for (uint32_t first = 0; first < blocks; first += window_blocks) {
        // The last window is cut to what is left: 8 blocks in windows of 5 give calls of 5 and 3.
        // window_blocks must not be 0, or the loop would not advance.
        const int result = Window(op, first, std::min(window_blocks, blocks - first), stream);
        if (result != ALG_OK) return result;
    }
    return ALG_OK;
}

int RoadTest::Window(Op op, uint32_t first, uint32_t count, bool stream) {
    Host().SetCurrentOp(op == Op::Program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
    // Lets a test call Window directly. A buffer that already has the right size is kept, so
    // single reads add up in it.
    if (op == Op::Read && m_read_back.size() != static_cast<size_t>(ImageBlocks()) * BLOCK_BYTES)
        m_read_back.assign(static_cast<size_t>(ImageBlocks()) * BLOCK_BYTES, 0xFF);
    const size_t offset = static_cast<size_t>(first) * BLOCK_BYTES;
    const size_t bytes = static_cast<size_t>(count) * BLOCK_BYTES;
    // Read hands over an erased window for the module to fill.
    std::vector<uint8_t> window = op == Op::Read ? std::vector<uint8_t>(bytes, 0xFF) : sim::ImageBytes(m_image, offset, bytes);
    ImagePageInfo impi = sim::WindowInfo(window, offset, first, count, stream);
    int result;
    try {
        result = op == Op::Program ? Alg().Program(impi) : op == Op::Verify ? Alg().Verify(impi) : Alg().Read(impi);
    } catch (...) {
        // What a failed Read left in its window shows too.
        if (op == Op::Read) std::memcpy(m_read_back.data() + offset, window.data(), bytes);
        throw;
    }
    if (op == Op::Read) std::memcpy(m_read_back.data() + offset, window.data(), bytes);
    return result;
}

// Rounds up, so a partly filled last block counts as a whole one.
uint32_t RoadTest::ImageBlocks() const {
    return static_cast<uint32_t>((m_image.size() + BLOCK_BYTES - 1) / BLOCK_BYTES);
}

// Walks the physical blocks and counts the good ones. With bad blocks 3 and 700, logical 2 stays
// at 2, logical 3 moves to 4 and logical 699 to 701. The logical number must be below the DUT's
// count of good blocks, as the walk has no other end.
uint32_t RoadTest::SkipPhysical(int dut, uint32_t logical) const {
    const auto& bad = config.nand.duts[dut].faults.bad_blocks;
    uint32_t p = 0;
    for (uint32_t good = 0;; ++p) {
        if (std::find(bad.begin(), bad.end(), p) != bad.end()) continue;
        if (good++ == logical) return p;
    }
}

// Needs an earlier Read, and a page inside the image's blocks.
std::vector<uint8_t> RoadTest::ReadBackPage(uint32_t block, uint32_t page) const {
    const size_t at = static_cast<size_t>(block) * BLOCK_BYTES + static_cast<size_t>(page) * PAGE_BYTES;
    return std::vector<uint8_t>(m_read_back.begin() + at, m_read_back.begin() + at + PAGE_BYTES);
}

std::vector<uint8_t> RoadTest::FlashPage(int dut, uint32_t block, uint32_t page) {
    return Prog().Device(dut).PageBytes(block, page);
}

std::vector<uint8_t> RoadTest::ImagePage(uint32_t block, uint32_t page) const {
    const size_t at = static_cast<size_t>(block) * BLOCK_BYTES + static_cast<size_t>(page) * PAGE_BYTES;
    // Bytes past the image's end stay 0xFF, like erased flash: for an image of 3000 bytes, page 1
    // takes 888 bytes from it and pads the rest.
    std::vector<uint8_t> bytes(PAGE_BYTES, 0xFF);
    if (at < m_image.size())
        std::copy(m_image.begin() + at, m_image.begin() + std::min(at + PAGE_BYTES, m_image.size()), bytes.begin());
    return bytes;
}

void RoadTest::ExpectSkipLayout(int dut) {
    const auto& faults = config.nand.duts[dut].faults;
    const uint32_t image_blocks = static_cast<uint32_t>((m_image.size() + BLOCK_BYTES - 1) / BLOCK_BYTES);
    const std::vector<uint8_t> erased(PAGE_BYTES, 0xFF);
    uint32_t logical = 0;
    const uint32_t blocks = Prog().Device(dut).Geometry().blocks;
    for (uint32_t p = 0; p < blocks; ++p) {
        const bool bad = std::find(faults.bad_blocks.begin(), faults.bad_blocks.end(), p) != faults.bad_blocks.end();
        if (bad) {
            for (uint32_t page : faults.bad_mark_pages) {
                // Word 1024 is the first spare word, right after the 2048 main bytes. Only the
                // configured mark pages of a bad block are compared.
                const auto words = Prog().Device(dut).PageWords(p, page);
                EXPECT_EQ(words[1024], faults.bad_mark_value) << "mark of bad block " << p << " on DUT " << dut;
            }
            continue;
        }
        for (uint32_t page = 0; page < PAGES; ++page) {
            if (logical < image_blocks) {
                if (FlashPage(dut, p, page) != ImagePage(logical, page)) {
                    ADD_FAILURE() << "DUT " << dut << " block " << p << " page " << page << " is not image block "
                                  << logical;
                    // Stops at the first wrong page, since one shifted block would make nearly
                    // every later page fail too.
                    return;
                }
            } else if (!Prog().Device(dut).PageErased(p, page) && FlashPage(dut, p, page) != erased) {
                ADD_FAILURE() << "DUT " << dut << " block " << p << " page " << page << " is not erased";
                return;
            }
        }
        // Reached by good blocks only, which is what shifts the image past each bad one.
        ++logical;
    }
}

void RoadTest::ExpectSkipLayoutOnEverySocket() {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectSkipLayout(dut);
}

std::vector<std::string> RoadTest::EventLines(const std::string& part) {
    std::vector<std::string> lines;
    for (const auto& line : Host().EventLog())
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

}  // namespace stdnand_test
