// "MPF - Davinci" (ID 284): up to 16 partitions from "QMP Partition 1 Start"
// .. "QMP Partition 16 Length" for DaVinci boot loaders. Partitions 0 and 1
// are the boot area: its blocks keep their places and a bad one is simply
// not written. Partitions 2 and up skip their bad blocks. Page 0 of image
// block 1 (the boot loader's first page) must carry the boot signature
// ED AC A1 at bytes 1 to 3. After each power-up every active socket's
// partition table is posted to the event log.
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_BootAreaMPF.h"
#include "bbm/SchemePages.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kKernelBlock = "Kernel Block #";
const char* const kDebugMessages = "Debug Messages in Eventlog";
const char* const kMallocFailed = "Malloc is not successful.";

constexpr uint32_t kDefaultKernelBlock = 50;
constexpr uint32_t kBootLoaderBlock = 1;    // image block whose page 0 carries the signature
constexpr uint8_t kBootSignature[3] = {0xED, 0xAC, 0xA1};  // bytes 1 to 3 of that page

}  // namespace

class BBMgr_MPF_DaVinci : public BBMgr_BootAreaMPF {
public:
    using BBMgr_BootAreaMPF::BBMgr_BootAreaMPF;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    ~BBMgr_MPF_DaVinci() override;

    uint32_t m_kernel_block = kDefaultKernelBlock;  // image blocks below it belong to the boot loaders

private:
    void CheckBootSignature(const uint8_t* page) const;
    void Log(const char* text) { m_flashapi_p->EvtLogPost(text); }

    SchemePages m_page_bufs;   // per socket one page; kept for the layout's footprint
    SchemePages m_block_bytes; // one byte per device block; kept likewise
};

void BBMgr_MPF_DaVinci::Initialize() {
    m_flashapi_p->SFValueGet(kKernelBlock, &m_kernel_block);
    m_flashapi_p->SFValueGet(kDebugMessages, &m_debug_level);
    EvtLogf("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
            static_cast<int>(m_kernel_block), static_cast<int>(m_debug_level));

    BadBlockMgr::Initialize();
    m_page_bufs.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kMallocFailed);
    m_block_bytes.Allocate(m_flashapi_p, 1, m_dev_blocks, 0x00, kMallocFailed);

    ReadBootAreaLayout();
    KeepOnlyDataBlocks(true);
    m_maps.Allocate();
    BuildBootAreaTemplate();
}

// ---------------------------------------------------------------- page data

void BBMgr_MPF_DaVinci::CheckBootSignature(const uint8_t* page) const {
    if (std::memcmp(page + 1, kBootSignature, sizeof kBootSignature) == 0) return;
    // An erased page is what the blank check's socket selection asks with, not an image.
    bool erased = true;
    for (uint32_t k = 0; k < m_mainarea_sz_bytes && erased; ++k) erased = page[k] == 0xFF;
    if (erased) return;
    EvtLogf("Image does not have proper Signature- %2X %2X %2X %2X!", page[1], page[2], page[3], page[4]);
    ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Signature missing in image.");
}

void BBMgr_MPF_DaVinci::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == kBootLoaderBlock && page == 0 && block < m_kernel_block) CheckBootSignature(data[0]);
    // A block that lands on a bad block (the boot area keeps its blocks in
    // place) is not written on that socket.
    WithholdBadBlocks(block, page, mode, data, "Device bad block igored DUT %x block#: %x");
}

BBMgr_MPF_DaVinci::~BBMgr_MPF_DaVinci() {
    dbgprintf("BBMgr_MPF_DaVinci: dtor\n");
    m_page_bufs.Release(m_flashapi_p);
    m_block_bytes.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("MPF - Davinci", 284, ConstructIn<BBMgr_MPF_DaVinci>);
