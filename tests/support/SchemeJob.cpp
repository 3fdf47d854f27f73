#include "support/SchemeJob.h"

#include <algorithm>
#include <array>

#include "sim/host/DeviceModels.h"
#include "sim/host/ImageWindow.h"
#include "sim/host/Job.h"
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

Settings SmpPartitionPages(const std::vector<QmpPart>& parts) {
    const uint32_t pages = SchemeJobTest::PAGES;
    Settings s{{"SMP Partition Number", static_cast<uint32_t>(parts.size())}};
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::string prefix = "SMP Partition " + std::to_string(n + 1);
        s[prefix + " Start"] = parts[n].start * pages;
        s[prefix + " End"] = parts[n].end * pages + pages - 1;
        s[prefix + " Length"] = parts[n].length * pages;
    }
    return s;
}

Settings Qmp21Partitions(const std::vector<QmpPart>& parts, uint32_t header_blocks) {
    const uint32_t block_words = SchemeJobTest::BLOCK_BYTES / 2;  // x16: the spare areas included
    Settings s{{"QMP Max Partitions", static_cast<uint32_t>(parts.size())},
               {"QMP Data Offset", header_blocks * block_words}};
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::string prefix = "QMP Partition " + std::to_string(n);
        s[prefix + " Start"] = parts[n].start;
        s[prefix + " End"] = parts[n].end;
        s[prefix + " Length"] = parts[n].length;
    }
    return s;
}

Settings operator+(Settings a, const Settings& b) {
    for (const auto& [name, value] : b) a[name] = value;
    return a;
}

SchemeJobTest::SchemeJobTest() { config.fpga_version = sim::fpga::FPGA_STANDARD; }

AlgoCreator SchemeJobTest::Creator() { return m_device->create; }

void SchemeJobTest::UseDevice(const std::string& name) {
    m_device = FindDeviceFile(name);
    m_device_chosen = true;
    if (m_device == nullptr) {
        ADD_FAILURE() << "no device file " << name;
        m_device = &BuildDeviceFile();
    }
    sim::UseDeviceFile(config.nand, *m_device);
}

SchemeJobTest::Bytes SchemeJobTest::DeviceImage(uint32_t blocks, uint64_t seed) const {
    return RandomJobImage(blocks, seed, *m_device);
}

StdNand& SchemeJobTest::Alg() { return *dynamic_cast<StdNand*>(LinkedTest::Alg()); }

SchemeJobTest::Bytes SchemeJobTest::RandomImage(uint32_t blocks, uint64_t seed) {
    return RandomJobImage(blocks, seed);
}

void SchemeJobTest::BadBlocks(int dut, Blocks blocks) { config.nand.duts[dut].faults.bad_blocks = std::move(blocks); }

void SchemeJobTest::Begin(uint32_t id, const Settings& settings) {
    TearDown();
    // Without UseDevice the sockets keep what the test configured (this build's device by default).
    if (m_device_chosen) sim::UseDeviceFile(config.nand, *m_device);
    SetUp();
    m_scheme_id = id;
    m_settings = settings;
    Host().SetSetting("Bad block handling type", id);
    for (const auto& [name, value] : settings) Host().SetSetting(name, value);
}

void SchemeJobTest::SetImage(Bytes image) {
    m_image = std::move(image);
    Host().SetImage(m_image);
}

std::string SchemeJobTest::Step(const char* step, int result) const {
    if (result == ALG_OK) return "";
    std::string text = std::string(step) + ": ";
    if (!m_last_error) return text + sim::ResultName(result);
    return text + "error " + std::to_string(m_last_error->code) + " at " + m_last_error->file + ":" +
           std::to_string(m_last_error->line) + ": " + m_last_error->message;
}

std::string SchemeJobTest::Road(const std::vector<BlockRun>& runs, uint32_t window_blocks) {
    std::vector<BlockRun> all = runs;
    if (all.empty()) all = {{0, static_cast<uint32_t>((m_image.size() + BlockBytes() - 1) / BlockBytes())}};
    std::string failed;
    m_last_error = InitializeError();
    if (!(failed = Step("Initialize", m_last_error ? -1 : ALG_OK)).empty()) return failed;
    if (!(failed = Step("PowerUp", PowerUp())).empty()) return failed;
    if (!(failed = Step("Erase", Call(&StdNand::Erase))).empty()) return failed;
    if (!(failed = Step("BlankCheck", BlankCheck())).empty()) return failed;
    if (!(failed = Step("Program", Windows(true, all, window_blocks))).empty()) return failed;
    if (!(failed = Step("Verify", Windows(false, all, window_blocks))).empty()) return failed;
    if (!(failed = Step("Read", ReadWindows(all, window_blocks))).empty()) return failed;
    return Step("PowerDown", PowerDown());
}

std::string SchemeJobTest::NextJobPowerUp() {
    // Every page the devices hold, with the factory marks among them.
    std::array<std::vector<std::pair<uint32_t, std::vector<uint16_t>>>, MAX_SOCKET_NUM> kept;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        const sim::NandDevice& device = Prog().Device(dut);
        const sim::NandGeometry& g = device.Geometry();
        for (uint32_t b = 0; b < g.blocks; ++b)
            for (uint32_t p = 0; p < g.pages_per_block; ++p)
                if (!device.PageErased(b, p)) kept[dut].emplace_back(g.Row(b, p), device.PageWords(b, p));
    }
    const Bytes image = m_image;
    const Settings settings = m_settings;
    Begin(m_scheme_id, settings);
    SetImage(image);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        sim::NandDevice& device = Prog().Device(dut);
        // Pages the new device carries and the old one no longer did (a mark erased on purpose) go back to erased.
        const sim::NandGeometry& g = device.Geometry();
        for (uint32_t b : Faults(dut).bad_blocks)
            for (uint32_t p = 0; b < g.blocks && p < g.pages_per_block; ++p)
                if (!device.PageErased(b, p)) device.SetPageWords(b, p, std::vector<uint16_t>(g.PageWords(), 0xFFFF));
        for (const auto& [row, words] : kept[dut])
            device.SetPageWords(row / g.pages_per_block, row % g.pages_per_block, words);
    }
    m_last_error = InitializeError();
    std::string failed = Step("Initialize", m_last_error ? -1 : ALG_OK);
    return failed.empty() ? Step("PowerUp", PowerUp()) : failed;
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
            Bytes window = sim::ImageBytes(m_image, At(first, 0), size_t{count} * BlockBytes());
            ImagePageInfo impi = sim::WindowInfo(window, At(first, 0), first, count);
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
            Bytes window(size_t{count} * BlockBytes(), 0xFF);
            ImagePageInfo impi = sim::WindowInfo(window, At(first, 0), first, count);
            int result = -1;
            m_last_error = HostErrorOf([&] { result = Alg().Read(impi); });
            const size_t from = At(first, 0);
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
    Bytes bytes(PageBytes(), 0xFF);
    const size_t from = At(block, page);
    if (from < m_image.size())
        std::copy_n(m_image.begin() + from, std::min<size_t>(PageBytes(), m_image.size() - from), bytes.begin());
    return bytes;
}

SchemeJobTest::Bytes SchemeJobTest::Flash(int dut, uint32_t block, uint32_t page) {
    return Prog().Device(dut).PageBytes(block, page);
}

bool SchemeJobTest::Erased(int dut, uint32_t block, uint32_t page) { return Prog().Device(dut).PageErased(block, page); }

void SchemeJobTest::WriteFlash(int dut, uint32_t block, uint32_t page, const Bytes& bytes) {
    const uint32_t word_bytes = m_device->WordBytes();
    std::vector<uint16_t> words(bytes.size() / word_bytes);
    for (size_t j = 0; j < words.size(); ++j)
        words[j] = word_bytes == 2 ? static_cast<uint16_t>(bytes[2 * j] << 8 | bytes[2 * j + 1]) : bytes[j];
    Prog().Device(dut).SetPageWords(block, page, words);
}

SchemeJobTest::Blocks SchemeJobTest::ListedBad(int dut) {
    Blocks blocks;
    BadBlockMgr& s = Scheme();
    for (uint32_t k = 0; k < s.m_bad_blk_listed[dut]; ++k) blocks.push_back(s.m_bad_blk_table[dut][k].bad_blk);
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

SchemeJobTest::Blocks SchemeJobTest::Translate(uint32_t logical) {
    uint32_t phys[MAX_SOCKET_NUM] = {};
    m_last_error = HostErrorOf([&] { Scheme().BlockNumTranslate(logical, phys); });
    EXPECT_FALSE(m_last_error) << "translation of logical block " << logical << ": " << LastErrorText();
    return Blocks(phys, phys + MAX_SOCKET_NUM);
}

void SchemeJobTest::ExpectReadIsFlash(int dut, const std::vector<BlockRun>& runs,
                                      const std::map<uint32_t, uint32_t>& landing) {
    for (const auto& [first, count] : runs) {
        for (uint32_t l = first; l < first + count; ++l) {
            const uint32_t phys = Translate(l)[dut];
            const uint32_t at_block = landing.count(l) != 0 ? landing.at(l) : l;
            for (uint32_t p = 0; p < Pages(); ++p) {
                const size_t bytes = size_t{Scheme().NumWordsReadPerPageGet(l, p)} * m_device->WordBytes();
                const size_t at = At(at_block, p);
                ASSERT_LE(at + bytes, m_read_back.size()) << "logical block " << l;
                const Bytes flash = Flash(dut, phys, p);
                ASSERT_TRUE(std::equal(flash.begin(), flash.begin() + bytes, m_read_back.begin() + at))
                    << "logical block " << l << " (block " << phys << " of DUT " << dut << "), page " << p
                    << ", read back at image block " << at_block;
            }
        }
    }
}

SchemeJobTest::BlockPlacement SchemeJobTest::ImagePlacement(int dut, uint32_t count, uint32_t first) {
    BlockPlacement placement;
    for (uint32_t l = first; l < first + count; ++l) placement[l] = Translate(l)[dut];
    return placement;
}

SchemeJobTest::BlockPlacement SchemeJobTest::SkipPlacement(int dut, uint32_t count, uint32_t start) const {
    const Blocks& bad = config.nand.duts[dut].faults.bad_blocks;
    BlockPlacement placement;
    uint32_t phys = start;
    for (uint32_t l = 0; l < start && l < count; ++l) placement[l] = l;
    for (uint32_t l = start; l < count; ++l, ++phys) {
        while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
        placement[l] = phys;
    }
    return placement;
}

void SchemeJobTest::ExpectFlash(int dut, const BlockPlacement& image_blocks, const PageMap& generated) {
    const Blocks& bad = config.nand.duts[dut].faults.bad_blocks;
    std::map<uint32_t, uint32_t> logical_at;  // physical -> logical
    for (const auto& [logical, phys] : image_blocks) {
        if (!logical_at.emplace(phys, logical).second)
            ADD_FAILURE() << "DUT " << dut << ": logical blocks " << logical_at[phys] << " and " << logical
                          << " placed on one block " << phys;
    }
    int differences = 0;
    constexpr int kReported = 5;
    for (uint32_t b = 0; b < DevBlocks() && differences < kReported; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        const auto placed = logical_at.find(b);
        for (uint32_t p = 0; p < Pages() && differences < kReported; ++p) {
            const auto gen = generated.find({b, p});
            std::string what;
            bool same;
            if (gen != generated.end()) {
                what = "the generated page";
                same = Flash(dut, b, p) == gen->second;
            } else if (placed != logical_at.end()) {
                what = "page " + std::to_string(p) + " of image block " + std::to_string(placed->second);
                same = Flash(dut, b, p) == ImagePage(placed->second, p);
            } else {
                what = "erased";
                same = Erased(dut, b, p);
            }
            if (!same) {
                ++differences;
                ADD_FAILURE() << "DUT " << dut << " block " << b << " page " << p << " should hold " << what;
            }
        }
    }
    for (const auto& [at, bytes] : generated)
        if (std::find(bad.begin(), bad.end(), at.first) != bad.end() && Flash(dut, at.first, at.second) != bytes)
            ADD_FAILURE() << "DUT " << dut << " bad block " << at.first << " page " << at.second
                          << " should hold the generated page";
}

}  // namespace test
