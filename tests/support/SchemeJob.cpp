#include "support/SchemeJob.h"

#include <algorithm>

#include "sim/host/ImageWindow.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "support/HostErrors.h"
#include "support/JobImage.h"

namespace test {

Settings QmpPartitions(const std::vector<QmpPart>& parts, bool attributes, uint32_t count) {
    Settings settings;
    for (uint32_t n = 0; n < count; ++n) {
        const QmpPart p = n < parts.size() ? parts[n] : QmpPart{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        const std::string prefix = "QMP Partition " + std::to_string(n + 1);
        settings[prefix + " Start"] = p.start;
        settings[prefix + " End"] = p.end;
        settings[prefix + " Length"] = p.length;
        if (attributes) settings[prefix + " Attribute"] = p.attribute;
    }
    return settings;
}

Settings operator+(Settings a, const Settings& b) {
    for (const auto& [name, value] : b) a[name] = value;
    return a;
}

SchemeJobTest::SchemeJobTest() { config.fpga_version = sim::fpga::FPGA_STANDARD; }

AlgoCreator SchemeJobTest::Creator() { return &AlgoCreate; }

StdNand& SchemeJobTest::Alg() { return *dynamic_cast<StdNand*>(LinkedTest::Alg()); }

SchemeJobTest::Bytes SchemeJobTest::RandomImage(uint32_t blocks, uint64_t seed) {
    return RandomJobImage(blocks, seed);
}

void SchemeJobTest::BadBlocks(int dut, Blocks blocks) { config.nand.duts[dut].faults.bad_blocks = std::move(blocks); }

void SchemeJobTest::Begin(uint32_t id, const Settings& settings) {
    TearDown();
    SetUp();
    Host().SetSetting("Bad block handling type", id);
    for (const auto& [name, value] : settings) Host().SetSetting(name, value);
}

void SchemeJobTest::SetImage(Bytes image) {
    m_image = std::move(image);
    Host().SetImage(m_image);
}

std::optional<sim::HostException> SchemeJobTest::InitializeError() {
    return HostErrorOf([&] { Alg().Initialize(); });
}

int SchemeJobTest::PowerUp() {
    int result = -1;
    m_last_error = HostErrorOf([&] { result = Alg().PowerUp(); });
    return result;
}

int SchemeJobTest::Windows(bool program, const std::vector<BlockRun>& runs, uint32_t window_blocks) {
    Host().SetCurrentOp(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
    for (const auto& [run_first, run_count] : runs) {
        for (uint32_t first = run_first; first < run_first + run_count; first += window_blocks) {
            const uint32_t count = std::min(window_blocks, run_first + run_count - first);
            Bytes window = sim::ImageBytes(m_image, Offset(first, 0), size_t{count} * BLOCK_BYTES);
            ImagePageInfo impi = sim::WindowInfo(window, Offset(first, 0), first, count);
            int result = -1;
            m_last_error = HostErrorOf([&] { result = program ? Alg().Program(impi) : Alg().Verify(impi); });
            if (result != ALG_OK) return result;
        }
    }
    return ALG_OK;
}

int SchemeJobTest::ReadWindows(const std::vector<BlockRun>& runs, uint32_t window_blocks) {
    Host().SetCurrentOp(HOST_OP_VERIFY);
    m_read_back.assign(m_image.size(), 0xFF);
    for (const auto& [run_first, run_count] : runs) {
        for (uint32_t first = run_first; first < run_first + run_count; first += window_blocks) {
            const uint32_t count = std::min(window_blocks, run_first + run_count - first);
            Bytes window(size_t{count} * BLOCK_BYTES, 0xFF);
            ImagePageInfo impi = sim::WindowInfo(window, Offset(first, 0), first, count);
            int result = -1;
            m_last_error = HostErrorOf([&] { result = Alg().Read(impi); });
            const size_t from = Offset(first, 0);
            if (from < m_read_back.size())
                std::copy_n(window.begin(), std::min(window.size(), m_read_back.size() - from), m_read_back.begin() + from);
            if (result != ALG_OK) return result;
        }
    }
    return ALG_OK;
}

int SchemeJobTest::Call(int (StdNand::*operation)()) {
    int result = -1;
    m_last_error = HostErrorOf([&] { result = (Alg().*operation)(); });
    return result;
}

int SchemeJobTest::BlankCheck() { return Call(&StdNand::BlankCheck); }

int SchemeJobTest::PowerDown() { return Call(&StdNand::PowerDown); }

int SchemeJobTest::EraseProgramVerify(const std::vector<BlockRun>& runs, uint32_t window_blocks) {
    int result = Call(&StdNand::Erase);
    if (result != ALG_OK) return result;
    if ((result = BlankCheck()) != ALG_OK) return result;
    if ((result = Windows(true, runs, window_blocks)) != ALG_OK) return result;
    if ((result = Windows(false, runs, window_blocks)) != ALG_OK) return result;
    if ((result = ReadWindows(runs, window_blocks)) != ALG_OK) return result;
    return PowerDown();
}

SchemeJobTest::Bytes SchemeJobTest::ImagePage(uint32_t block, uint32_t page) const {
    Bytes bytes(PAGE_BYTES, 0xFF);
    const size_t from = Offset(block, page);
    if (from < m_image.size()) std::copy_n(m_image.begin() + from, PAGE_BYTES, bytes.begin());
    return bytes;
}

SchemeJobTest::Bytes SchemeJobTest::Flash(int dut, uint32_t block, uint32_t page) {
    return Prog().Device(dut).PageBytes(block, page);
}

bool SchemeJobTest::Erased(int dut, uint32_t block, uint32_t page) { return Prog().Device(dut).PageErased(block, page); }

void SchemeJobTest::WriteFlash(int dut, uint32_t block, uint32_t page, const Bytes& bytes) {
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t j = 0; j < words.size(); ++j)
        words[j] = static_cast<uint16_t>(bytes[2 * j] << 8 | bytes[2 * j + 1]);
    Prog().Device(dut).SetPageWords(block, page, words);
}

SchemeJobTest::Blocks SchemeJobTest::ListedBad(int dut) {
    Blocks blocks;
    BadBlockMgr& s = Scheme();
    for (uint32_t k = 0; k < s.m_bad_blk_listed[dut]; ++k) blocks.push_back(s.m_bad_blk_table[dut][k].bad_blk);
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

}  // namespace test
