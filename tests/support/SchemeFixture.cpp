#include "support/SchemeFixture.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/host/ImageWindow.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/devices/DeviceFiles.h"

namespace bbtest {

namespace {

constexpr uint16_t ALL_DUTS = 0xF;

// Image byte at an image offset: a fixed pattern that differs from page to page.
uint8_t PatternByte(uint64_t offset) {
    uint64_t x = offset * 0x9E3779B97F4A7C15ull;
    return static_cast<uint8_t>(x >> 56 ^ x >> 24 ^ offset);
}

// Window buffers live as long as the fixture.
std::deque<std::vector<uint8_t>>& WindowBuffers() {
    static std::deque<std::vector<uint8_t>> buffers;
    return buffers;
}

}  // namespace

Geometry Geometry::Of(const std::string& device) {
    const DeviceFileEntry* file = FindDeviceFile(device);
    if (file == nullptr) {
        ADD_FAILURE() << "no device file " << device;
        return Geometry();
    }
    file->Load();
    return Geometry()
        .Bus(static_cast<uint8_t>(file->BusWidth()))
        .Page(file->MainWords(), file->SpareWords())
        .Pages(file->Pages())
        .Blocks(file->Blocks())
        .BadMax(file->MaxBadBlocks());
}

BadBlockMgr::BB_SCHEME_PARAMS Geometry::Params(FlashProgAPI* host) const {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.img_blocks = image_blocks;
    p.pages_per_blk = pages;
    p.blk_bad_max = bad_max;
    p.page_size = main_words;
    p.spare_size = spare_words;
    p.flash_api = host;
    p.data_width = bus_width;
    p.die_start = die_start;
    p.die_img_start = die_img_start;
    p.die_end = die_end;
    p.die_img_end = die_img_end;
    p.whole_max_size = whole_max_size;
    return p;
}

SchemeFixture::SchemeFixture() : m_programmer(std::make_unique<sim::SimProgrammer>()) {
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(&m_programmer->Host());
    ActiveDuts(ALL_DUTS);
}

SchemeFixture::~SchemeFixture() {
    WindowBuffers().clear();
    ResetModuleForNewLoad();
}

void SchemeFixture::TearDown() {
    if (m_scheme != nullptr) Destroy();
}

sim::SimHost& SchemeFixture::Host() { return m_programmer->Host(); }

void SchemeFixture::Setting(const std::string& name, uint32_t value) { Host().SetSetting(name, value); }

void SchemeFixture::Text(const std::string& name, const std::string& text) { Host().SetText(name, text); }

void SchemeFixture::ActiveDuts(uint16_t mask) {
    auto& fpga = m_programmer->Fpga();
    fpga.Set(sim::fpga::DUT_CTRL, (fpga.Get(sim::fpga::DUT_CTRL) & 0x0FFF) | uint32_t{mask} << 12);
}

BadBlockMgr* SchemeFixture::Construct(uint32_t id, const Geometry& geometry) {
    if (m_scheme != nullptr) Destroy();
    m_geometry = geometry;
    Setting(BadBlockMgr::m_spec_func_BB_type, id);
    m_params = geometry.Params(&Host());
    m_scheme = BadBlockMgr::Construct(&m_params, nullptr);
    return m_scheme;
}

BadBlockMgr* SchemeFixture::Build(uint32_t id, const Geometry& geometry) {
    Construct(id, geometry);
    m_scheme->Initialize();
    return m_scheme;
}

void SchemeFixture::Destroy() {
    BadBlockMgr* scheme = m_scheme;
    m_scheme = nullptr;
    if (scheme != nullptr) scheme->DeleteObj();  // nothing when construction failed
}

void SchemeFixture::ExpectNamedLifetime(uint32_t id, const std::string& name, const std::string& dtor_line) {
    ASSERT_NE(Construct(id), nullptr);
    EXPECT_EQ(EventLines("Bad blocking scheme = "), (std::vector<std::string>{"Bad blocking scheme = " + name}));
    ClearDebug();
    Destroy();
    const auto lines = DebugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), dtor_line);
    EXPECT_EQ(lines.back(), "BadBlockMgr: dtor");
}

bool SchemeFixture::ReportBadBlocks(const BadBlocksByDut& bad) {
    m_bad_info.assign(m_geometry.blocks, 0);
    for (const auto& [dut, blocks] : bad)
        for (uint32_t b : blocks)
            if (b < m_bad_info.size()) m_bad_info[b] |= static_cast<uint8_t>(1u << dut);
    m_scheme->NewDevicesNotify();
    for (uint32_t b = 0; b < m_bad_info.size(); ++b)
        if (m_bad_info[b] != 0) m_scheme->ReportBadBlock(m_bad_info[b], b);
    m_scheme->ReportBackBadBlock(m_bad_info.data());
    m_scheme->PostBadBlockInfo();
    return m_scheme->BadBlocksReadNotify();
}

Blocks SchemeFixture::Translate(uint32_t logical) {
    uint32_t phys[MAX_SOCKET_NUM] = {};
    m_scheme->BlockNumTranslate(logical, phys);
    return Blocks(phys, phys + MAX_SOCKET_NUM);
}

Blocks SchemeFixture::Translation(int dut, uint32_t first, uint32_t count) {
    Blocks result;
    for (uint32_t l = first; l < first + count; ++l) result.push_back(Translate(l)[dut]);
    return result;
}

std::string SchemeFixture::TranslationTable(uint32_t first, uint32_t count) {
    std::string table;
    for (uint32_t l = first; l < first + count; ++l) {
        Blocks phys = Translate(l);
        char line[96];
        std::snprintf(line, sizeof line, "%u: %u %u %u %u\n", l, phys[0], phys[1], phys[2], phys[3]);
        table += line;
    }
    return table;
}

std::vector<uint8_t>& SchemeFixture::Image() {
    if (m_image.empty()) {
        m_image.resize(size_t{m_geometry.image_blocks} * m_geometry.BlockBytes());
        for (size_t i = 0; i < m_image.size(); ++i) m_image[i] = PatternByte(i);
        Host().SetImage(m_image);
    }
    return m_image;
}

void SchemeFixture::SetImage(std::vector<uint8_t> image) {
    m_image = std::move(image);
    Host().SetImage(m_image);
}

ImagePageInfo SchemeFixture::Window(uint32_t first, uint32_t count) {
    const uint64_t block_bytes = m_geometry.BlockBytes();
    count = std::min<uint64_t>(count, m_geometry.image_blocks > first ? m_geometry.image_blocks - first : 0);
    std::vector<uint8_t>& buffer = WindowBuffers().emplace_back(std::max<uint64_t>(count * block_bytes, 1), 0xFF);
    const uint64_t begin = first * block_bytes;
    for (size_t i = 0; i < count * block_bytes; ++i)
        buffer[i] = m_image.empty() ? PatternByte(begin + i) : (begin + i < m_image.size() ? m_image[begin + i] : 0xFF);
    return sim::WindowInfo(buffer, begin, first, count);
}

PageData SchemeFixture::Page(uint32_t block, uint32_t page, ImagePageInfo& window) {
    PageData result{};
    m_scheme->PageDataGet(block, page, result.mode, result.data, window);
    return result;
}

PageData SchemeFixture::Page(uint32_t block, uint32_t page) {
    ImagePageInfo window = Window(block, 1);
    return Page(block, page, window);
}

std::vector<uint8_t> SchemeFixture::PageBytes(int dut, uint32_t block, uint32_t page) {
    PageData data = Page(block, page);
    const uint8_t* p = data.For(dut);
    if (p == nullptr) return {};
    const size_t bytes = size_t{m_scheme->NumWordsProgPerPageGet(block, page)} * m_geometry.WordBytes();
    return std::vector<uint8_t>(p, p + bytes);
}

std::vector<uint8_t> SchemeFixture::ImagePage(uint32_t block, uint32_t page) {
    const uint64_t begin = (uint64_t{block} * m_geometry.pages + page) * m_geometry.PageBytes();
    std::vector<uint8_t> bytes(m_geometry.PageBytes());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = m_image.empty() ? PatternByte(begin + i) : m_image.at(begin + i);
    return bytes;
}

Blocks SchemeFixture::ProgramList() {
    Blocks blocks;
    for (uint32_t b = 0; b < m_geometry.blocks; ++b)
        if (Host().BlockEnabled(BLOCK_PROGRAM, b)) blocks.push_back(b);
    return blocks;
}

Blocks SchemeFixture::EraseList() {
    Blocks blocks;
    for (uint32_t b = 0; b < m_geometry.blocks; ++b)
        if (Host().BlockEnabled(BLOCK_ERASE, b)) blocks.push_back(b);
    return blocks;
}

Blocks SchemeFixture::ProgrammedBlocks(int dut) {
    Blocks blocks;
    const uint32_t count = m_scheme->NumBlocksProgGet();
    for (uint32_t l = 0; l < count; ++l)
        if (Host().BlockEnabled(BLOCK_PROGRAM, l)) blocks.push_back(Translate(l)[dut]);
    return blocks;
}

const std::vector<std::string>& SchemeFixture::EventLog() { return Host().EventLog(); }

std::vector<std::string> SchemeFixture::EventLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const auto& line : EventLog())
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

const std::vector<sim::SocketFailure>& SchemeFixture::SocketFailures() { return Host().SocketFailures(); }

std::optional<sim::HostException> SchemeFixture::ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const sim::HostException& e) {
        return e;
    }
    return std::nullopt;
}

std::vector<std::string> SchemeFixture::DebugLines() { return m_programmer->Kernel().DebugLines(); }

void SchemeFixture::ClearDebug() { m_programmer->Kernel().ClearDebug(); }

int SchemeFixture::PoolBlocks() { return LM_Phapi::AlignedBufCount(); }

}  // namespace bbtest
