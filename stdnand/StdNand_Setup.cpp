// StdNand::Initialize: the host's first call after the link. Allocates the
// bad-block arrays, builds the hardware layer and the bad-block scheme, reads
// every job setting of the algorithm with its checks, and decides which data
// paths (processor-driven, page sequencer, streaming) may be used.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

constexpr uint32_t kMaxErrBitsPerPage = 14;
constexpr int kJobProgram = 1;
constexpr uint32_t kBusyPollUnitUs = 50;

// The x16 small-page template as the module loads it: the mark word at
// spare word 0 (OR-judged, mask 0x0000), five words read unjudged, end.
constexpr uint16_t kSmallPageTemplateAtLoad[StdNand::SMALL_PAGE_TEMPLATE_LEN] = {
    SBM_OR_0000, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_END,
};

// Codes of the small-page template for the mask setting "BB: mark mask".
bool TemplateCodesForMask(uint32_t mask, uint16_t& and_code, uint16_t& or_code) {
    switch (mask) {
        case 0x0000: and_code = SBM_AND_0000; or_code = SBM_OR_0000; return true;
        case 0xFF00: and_code = SBM_AND_FF00; or_code = SBM_OR_FF00; return true;
        case 0x00FF: and_code = SBM_AND_00FF; or_code = SBM_OR_00FF; return true;
    }
    return false;
}

bool IsAndCode(uint16_t code) { return code == SBM_AND_0000 || code == SBM_AND_FF00 || code == SBM_AND_00FF; }
bool IsOrCode(uint16_t code) { return code == SBM_OR_0000 || code == SBM_OR_FF00 || code == SBM_OR_00FF; }

}  // namespace

uint16_t StdNand::default_BBmark_16bitsmallpage[SMALL_PAGE_TEMPLATE_LEN] = {
    SBM_OR_0000, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_END,
};

void StdNand::ResetSmallPageTemplate() {
    std::memcpy(default_BBmark_16bitsmallpage, kSmallPageTemplateAtLoad, sizeof default_BBmark_16bitsmallpage);
}

int StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    if (Host() == nullptr) {
        LM_Phapi::ExceptionThrow(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Initialize before the host link");
        return ALG_OK;
    }
    AllocBadBlockArrays();
    FlashAlg64::Initialize();
    CreateHardwareLayer();
    ReadMarkSettings();
    SetUpBusyPollDelay();
    SetUpSequencer();
    Nand().InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    BadBlockMgr::GetAllBBSchemes();
    BuildScheme();
    if (!m_bBBMgrReady) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Initialization failed");
    Host()->InfoStringGet(19);
    ReadJobSettings();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        m_DutDataReg[i].Bind(Host()->RegAddrGet(static_cast<HW_RES_ID_E>(HWREG_DUT0_DATA + i)));
    m_ReadyBitMask = 0x40;
    const uint32_t cmd_flags = Parms().cmd_flags;
    if ((cmd_flags & nand_flags::CMD_READY_BIT_GIVEN) != 0) {
        m_ReadyBitMask = static_cast<uint16_t>(
            1u << ((cmd_flags & nand_flags::CMD_READY_BIT_NUM) >> nand_flags::CMD_READY_BIT_SHIFT));
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBitMask);
    }
    ReadVerifySettings();
    if (m_MarkPageBuf == nullptr) {
        m_MarkPageBuf = HostAlloc(m_PageBytes);
        if (m_MarkPageBuf == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory m_MarkPageBuf");
    }
    std::memset(m_MarkPageBuf, 0xFF, m_PageBytes);
    SetUpFreePageRecords();
    ReadDetectionStyle();
    SetUpDieTable();
    LogConfiguration();
    SetUpPreProgFlags();
    Host()->EvtLogPost("While an addressed error report, The address is formatted as:\n");
    Host()->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
    uint32_t value = 0;
    m_bNoSafetyIDCheck = SettingGet("forcely close safety ID check", value) && value != 0;
    if (m_bNoSafetyIDCheck)
        Host()->EvtLogPost(
            "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
            "forcely closed, NOT recommend!\n");
    value = 0;
    SettingGet("Hardware ECC", value);
    m_bHardwareECC = value == 1;
    DecideStreaming();
    ReadExtraIDs();
    return ALG_OK;
}

void StdNand::AllocBadBlockArrays() {
    if (m_PrimaryBadBlockInfo_p == nullptr) {
        m_PrimaryBadBlockInfo_p = HostAlloc(m_DevBlocks);
        if (m_PrimaryBadBlockInfo_p == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory m_PrimaryBadBlockInfo_p");
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (m_SecondaryBadBlockInfo_p == nullptr) {
        m_SecondaryBadBlockInfo_p = HostAlloc(m_DevBlocks);
        if (m_SecondaryBadBlockInfo_p == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory m_SecondaryBadBlockInfo_p");
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }
}

void StdNand::CreateHardwareLayer() {
    if (m_nand_api_p == nullptr) m_nand_api_p = NANDHardwareAPI::CreateObj();
    if (m_nand_api_p->Initialize(Host(), m_bLegacyNandWiring) != 0)
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "NandAPI initialize failed");
}

void StdNand::ReadMarkSettings() {
    const bool x16_small_page = m_DataWidth == 16 && m_MainWords < 1024;
    uint32_t value = m_BlkBadMax;
    if (SettingGet("BB: max allowed", value) && value < m_DevBlocks) m_BlkBadMax = value;

    value = m_BadBlkmarkOffset;
    if (SettingGet("BB: mark position", value) && value < m_SpareWords) {
        m_BadBlkmarkOffset = value;
        if (x16_small_page) {
            // The template holds positions 0 to 31 before its end code.
            if (value >= SMALL_PAGE_TEMPLATE_LEN - 1)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                            "BB: mark position lies beyond the bad block mark template (positions 0 to 31)");
            for (int i = 0; i < SMALL_PAGE_TEMPLATE_LEN - 1; ++i) default_BBmark_16bitsmallpage[i] = SBM_SKIP;
            default_BBmark_16bitsmallpage[SMALL_PAGE_TEMPLATE_LEN - 1] = SBM_END;
            default_BBmark_16bitsmallpage[value] = SBM_OR_0000;
        }
    }

    m_BBMarkCompMask = m_DataCompareMask;
    value = m_DataCompareMask;
    if (SettingGet("BB: mark mask", value) && value != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<uint16_t>(value);
        uint16_t and_code = 0;
        uint16_t or_code = 0;
        if (x16_small_page && TemplateCodesForMask(value, and_code, or_code)) {
            for (uint16_t& code : default_BBmark_16bitsmallpage) {
                if (IsAndCode(code)) code = and_code;
                else if (IsOrCode(code)) code = or_code;
            }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
              static_cast<int>(m_BadBlkmarkOffset), m_BBMarkCompMask);
}

void StdNand::SetUpBusyPollDelay() {
    uint32_t k = (Parms().timing_flags & nand_flags::TIM_BUSY_POLL_DELAY) >> nand_flags::TIM_BUSY_POLL_DELAY_SHIFT;
    m_uSdelayBusyPoll = kBusyPollUnitUs * ((1u << k) - 1);
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));
}

void StdNand::SetUpSequencer() {
    if (!Nand().SpeedUpInstalled()) return;
    NAND_API_PARMS parms;
    InitAPIParams(&parms);
    Nand().SetFPGADefaults();
    Nand().SM_InitNandParameters(&parms);
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
    std::memset(parms, 0, sizeof *parms);
    parms->PageSize = m_MainWords + m_SpareWords;
    switch (m_AleStyle) {
        case 0: parms->NumAddrBytes = 3; break;
        case 1: case 2: case 4: parms->NumAddrBytes = 4; break;
        case 3: case 5: case 6: case 7: parms->NumAddrBytes = 5; break;
        default: ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "m_AleStyle invalid");
    }
    parms->DataWidth = m_DataWidth;
    parms->WaitStates = m_FPGAWaitStates;
    parms->TwoByteReadCmd = TwoCycleRead() ? 1 : 0;
    parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::BuildScheme() {
    if (m_bb_mgr_p == nullptr) {
        BadBlockMgr::BB_SCHEME_PARAMS params{};
        params.dev_blocks = m_DevBlocks;
        params.img_blocks = m_ImgBlocks;
        params.pages_per_blk = m_PagesPerBlk;
        params.blk_bad_max = m_BlkBadMax;
        params.page_size = m_MainWords;
        params.spare_size = m_SpareWords;
        params.flash_api = Host();
        params.data_width = Parms().data_width;
        params.die_start = static_cast<uint32_t>(m_DieStart);
        params.die_img_start = static_cast<uint32_t>(m_DieImgStart);
        params.die_end = static_cast<uint32_t>(m_DieEnd);
        params.die_img_end = static_cast<uint32_t>(m_DieImgEnd);
        params.whole_max_size = static_cast<uint32_t>(m_WholeMaxSize);
        m_bb_mgr_p = BadBlockMgr::Construct(&params, m_bbm_setting_name);
        if (m_bb_mgr_p != nullptr) {
            uint32_t offset = m_bb_mgr_p->GetBadBlockMarkOffset();
            if (offset != 0) m_BadBlkmarkOffset = offset & 0xFF;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bBBMgrReady = true;
        }
    }
}

void StdNand::ReadJobSettings() {
    uint32_t value = 1;
    SettingGet("Check BB Marker In DataFile", value);
    m_bCheckBBMarkInImage = value != 0;

    value = 0;
    if (SettingGet("Error bits allowed in one page", value)) {
        EvtLogf("Error bits allowed in one page=%d", static_cast<int>(value));
        if (value > kMaxErrBitsPerPage)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error bits allowed in one page exceeds maximum of 16");
    }
    m_ErrBitsAllowed = m_ErrBitsAllowedPerPage = value;

    value = 0;
    SettingGet("Force OTP Blank Check", value);
    m_bForceOTPBlankCheck = value != 0;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    value = 1;
    SettingGet("Bad block handling type", value);
    m_BBHandlingType = value;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    value = 0;
    SettingGet("Fill00 to Initial BB", value);
    if (value != 0 && Host()->JobTypeGet() != kJobProgram)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "\"Fill00 to Initial BB\" can only be used in Program Job");
    m_bFill00ToInitialBB = value != 0;
    if (m_bFill00ToInitialBB)
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
}

void StdNand::ReadVerifySettings() {
    static const char kVerifyAfter[] = "Verify After Programming";
    static const char kVerifyLevel[] = "Verify Level";
    uint32_t value = m_bVerifyAfterProg ? 1 : 0;
    if (SettingGet(kVerifyAfter, value)) {
        EvtLogf("%s=%d", kVerifyAfter, static_cast<int>(value));
        if (value > 1) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unexpected setting for %s", kVerifyAfter);
        m_bVerifyAfterProg = value == 1;
    }
    value = 100;
    if (SettingGet(kVerifyLevel, value)) {
        EvtLogf("%s=%d", kVerifyLevel, static_cast<int>(value));
        switch (value) {
            case 10: m_VerifyStep = 10; break;
            case 25: m_VerifyStep = 4; break;
            case 50: m_VerifyStep = 2; break;
            case 100: m_VerifyStep = 1; break;
            default: Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unexpected setting for %s", kVerifyLevel);
        }
    } else {
        m_VerifyStep = 1;
    }
}

void StdNand::SetUpFreePageRecords() {
    uint32_t value = 0;
    SettingGet("Skip Free Pages", value);
    m_bSkipFreePages = value != 0;
    value = 0;
    SettingGet("Skip Last Free Space", value);
    m_bSkipLastFreeSpace = value != 0;
    if (m_bSkipFreePages) dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
        dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;
    if (m_pPageFreeStatus == nullptr) {
        const uint32_t bytes = m_ImgBlocks * m_PagesPerBlk / 8;
        m_pPageFreeStatus = HostAlloc(bytes);
        if (m_pPageFreeStatus == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough space for m_pPageFreeStatus");
        std::memset(m_pPageFreeStatus, 0, bytes);
    }
    if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
        void* p = Host()->Malloc(m_ImgBlocks * 2);
        if (p == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
        m_pBlockLastFreeSpaceBgnPage = static_cast<uint16_t*>(p);
        for (uint32_t i = 0; i < m_ImgBlocks; ++i) m_pBlockLastFreeSpaceBgnPage[i] = 0xFFFF;
    }
}

void StdNand::ReadDetectionStyle() {
    m_BBMarkStyle = BBMARK_DEFAULT;
    uint32_t value = 0;
    SettingGet("bad block detection", value);
    m_BBDetection = value;
    if (m_BBDetection == 0) return;
    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    Host()->EvtLogPost("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    Host()->EvtLogPost("Please NOT put on programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
        case BBMARK_DEFAULT:
            Host()->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n");
            if ((Parms().layout_flags & nand_flags::LAY_MARK_00_IS_BAD) != 0)
                Host()->EvtLogPost("value 0x00 of BB mark means bad block, otherwise good block\n");
            break;
        case BBMARK_PAGECHECK:
            Host()->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n");
            break;
        case BBMARK_TABLE:
            Host()->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n");
            break;
        default:
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error: Unknown BB MARK STYLE");
    }
}

void StdNand::SetUpDieTable() {
    if (m_die_info_p != nullptr) return;
    if (NumDies() > 1) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error: No die info while die numbers > 1");
    m_own_die_info = NandDieInfo{};
    m_own_die_info.dev_id = Parms().dev_id;
    m_own_die_info.pin_ce = m_pinCE;
    m_own_die_info.first_blk = 0;
    m_own_die_info.last_blk = m_DevBlocks - 1;
    m_die_info_p = &m_own_die_info;
}

void StdNand::LogConfiguration() {
    const uint32_t layout = Parms().layout_flags;
    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(NumDies()));
    if ((layout & nand_flags::LAY_DIE_RELATIVE_BLOCKS) != 0)
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if ((layout & nand_flags::LAY_PROCESSOR_ONLY) != 0) dbgprintf("Force VPEII to use std mode\n");
    if (m_PageBytes % 4 != 0) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
                  "supportted!\n");
}

void StdNand::SetUpPreProgFlags() {
    const uint32_t n = m_bb_mgr_p->GetNumBlocksPreProg();
    if (static_cast<int32_t>(n) <= 0) return;
    HostFree(m_PreProgFlags_p);
    m_PreProgFlagsLen = 0;
    m_PreProgFlags_p = HostAlloc(n + 5);
    if (m_PreProgFlags_p == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory m_PreProgFlags_p");
    std::memset(m_PreProgFlags_p, 0, n + 5);
    m_PreProgFlagsLen = n + 5;
    dbgprintf("#%d blocks needs to be pre-programmed!\n", static_cast<int>(n));
}

void StdNand::DecideStreaming() {
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        bDisable_QZ = true;
        Host()->EvtLogPost("Disable QZ as Skip Free Pages enabled.\n");
    }
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    for (uint32_t i = 0; i < n; ++i) {
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, static_cast<uint32_t>(i + m_HostBlkOffset)) != 0 &&
            QueryExpOnChipECCState(static_cast<int>(i)) != 0) {
            bDisable_QZ = true;
            Host()->EvtLogPost("Disable QZ as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (NumDies() > 1) {
        bDisable_QZ = true;
        Host()->EvtLogPost("Disable QZ as Multi-Dies not supported yet\n");
    }
    uint32_t value = 0;
    if (SettingGet("Disable Hastrel", value) && value != 0) {
        bDisable_QZ = true;
        Host()->EvtLogPost("Disable QZ as special feature disabled it\n");
    }
    if (IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr)) {
        Host()->EvtLogPost("WARNNING: Hastrel can't fully support checking BB mark within data file\n");
        Host()->EvtLogPost("Hastrel can be disabled via speical feature [Disable Hastrel]\n");
    }
}

void StdNand::ReadExtraIDs() {
    uint32_t count = 0;
    if (!SettingGet("extra ID: check extra IDs", count)) return;
    m_ExtraIDCount = (count >= 1 && count <= MAX_EXTRA_IDS) ? count : 0;
    char line[256];
    std::snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_ExtraIDCount));
    std::string text = line;
    for (uint32_t i = 1; i <= m_ExtraIDCount; ++i) {
        m_ExtraID[i - 1] = 0xFFFF;
        char name[64];
        std::snprintf(name, sizeof name, "extra ID: %dth ID value", static_cast<int>(i));
        uint32_t value = 0xFFFF;
        if (SettingGet(name, value)) m_ExtraID[i - 1] = static_cast<uint16_t>(value);
        std::snprintf(line, sizeof line, "_0x%X", m_ExtraID[i - 1]);
        text += line;
    }
    if (m_ExtraIDCount > 0) Host()->EvtLogPost(text.c_str());
}
