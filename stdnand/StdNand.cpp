// StdNand: construction in the aligned buffer pool, the destructor and the
// small answers of the algorithm object.
#include "stdnand/StdNand.h"

#include <cstring>
#include <new>

#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "platform/ose.h"

namespace {

// Adapters whose NAND bus is wired the legacy way (CE, CLE, ALE, WE, OE on
// fixed FPGA pins). The maker's adapter models; K317 is one of them.
constexpr uint32_t kLegacyWiredAdapters[24] = {
    101, 102, 103, 104, 105, 106, 107, 108, 110, 111, 112, 113,
    114, 115, 116, 117, 120, 121, 122, 123, 124, 125, 126, StdNand::ADAPTER_K317,
};

// SE pin that adapter K317 must use (A9).
constexpr PIN_NAME_E kK317SEPin = static_cast<PIN_NAME_E>(169);

// Pins of the legacy wiring, used by the obsolete record.
constexpr PIN_NAME_E kLegacyCE = static_cast<PIN_NAME_E>(8);
constexpr PIN_NAME_E kLegacyWE = static_cast<PIN_NAME_E>(166);
constexpr PIN_NAME_E kLegacyOE = static_cast<PIN_NAME_E>(167);
constexpr PIN_NAME_E kLegacyALE = static_cast<PIN_NAME_E>(165);
constexpr PIN_NAME_E kLegacyCLE = static_cast<PIN_NAME_E>(164);
// Same number as kK317SEPin, so an obsolete record on adapter K317 ends up with the SE pin that
// CheckAdapterSEPin demands, although the obsolete constructor never calls that check.
constexpr PIN_NAME_E kLegacySE = static_cast<PIN_NAME_E>(169);

// A linear search is enough for 24 entries. The answer lands in m_bLegacyNandWiring and decides
// whether the obsolete constructor accepts the adapter.
bool IsLegacyWiredAdapter(uint32_t adapter) {
    for (uint32_t a : kLegacyWiredAdapters)
        if (a == adapter) return true;
    return false;
}

// The obsolete record in the form the other constructors take; the pins are
// set by the obsolete constructor itself.
StdNandParamsPins FromObsolete(const StdNandParams* p) {
    // Value-initialised, so whatever the obsolete record cannot supply stays zero or null: no FPGA
    // wait states, no host block offset, and a null setting name, which stands for the default
    // scheme setting.
    StdNandParamsPins r{};
    r.dev_blocks = p->dev_blocks;
    r.img_blocks = p->img_blocks;
    r.pages_per_blk = p->pages_per_blk;
    r.max_bad_blks = p->max_bad_blks;
    r.main_words = p->main_words;
    r.spare_words = p->spare_words;
    r.ale_style = p->ale_style;
    r.read_timeout = p->read_timeout;
    r.reset_timeout = p->reset_timeout;
    return r;
}

// Places a StdNand in the aligned buffer pool. A constructor that refused the
// records leaves an object that must not be used: it is destroyed again and
// the creation fails.
template <typename... Args>
StdNand* CreateInPool(Args... args) {
    // The storage comes from the pool and not from the heap, so every failure path below has to
    // give it back with AlignedBufFree. The arguments are pointers and numbers taken by value; the
    // records they point to are not duplicated here.
    void* where = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (where == nullptr) return nullptr;
    StdNand* obj = nullptr;
    try {
        obj = new (where) StdNand(args...);
    } catch (...) {
        // A constructor that throws leaves no object, so no destructor may run. Only the storage
        // is returned before the exception goes on to the caller; CtorFail has already released
        // its arrays by then.
        LM_Phapi::AlignedBufFree(where);
        throw;
    }
    // Covers a refusal whose report returned instead of throwing. The object is then fully
    // constructed, so it needs its destructor first and the pool release second; the other order
    // would run the destructor on storage already given back.
    if (obj->CtorFailed()) {
        obj->~StdNand();
        LM_Phapi::AlignedBufFree(where);
        return nullptr;
    }
    return obj;
}

// Registered during static initialisation, so the class's static state can be reset without any
// StdNand object existing.
const LmLoadReset s_reset(&StdNand::ResetForNewLoad);

}  // namespace

bool StdNand::bDisable_QZ = false;
uint32_t StdNand::s_LastScannedBlock = 0;

// ---- factories ----

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* nand, bool mark8) {
    return CreateInPool(parms, pins, sects, nand, mark8);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                            uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                            uint32_t whole_max_size, bool mark8) {
    return CreateInPool(parms, pins, sects, nand, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                        mark8);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, uint32_t die_start, uint32_t die_img_start, uint32_t die_end,
                            uint32_t die_img_end, uint32_t whole_max_size, bool mark8) {
    return CreateInPool(parms, pins, sects, nand, otp, die_start, die_img_start, die_end, die_img_end,
                        whole_max_size, mark8);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t die_start, uint32_t die_img_start,
                            uint32_t die_end, uint32_t die_img_end, uint32_t whole_max_size, bool mark8) {
    return CreateInPool(parms, pins, sects, nand, otp, dies, die_start, die_img_start, die_end, die_img_end,
                        whole_max_size, mark8);
}

// The one factory that takes sector groups instead of a sector list, 64-bit die ranges and an
// algorithm type chosen by the caller; the others fix the type to ALGO_TYPE_STDNAND.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E algo_type, uint64_t die_start, uint64_t die_img_start,
                            uint64_t die_end, uint64_t die_img_end, uint64_t whole_max_size, bool mark8) {
    return CreateInPool(parms, pins, groups, nand, otp, dies, parms64, algo_type, die_start, die_img_start, die_end,
                        die_img_end, whole_max_size, mark8);
}

// ---- constructors ----

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* nand, bool mark8)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND) {
    // A local is sufficient because CopyRecords takes the values out of it and keeps no pointer to
    // the record itself.
    StdNandParamsPins full = FromObsolete(nand);
    CopyRecords(&full, nullptr, nullptr, 0, 0, 0, 0, 0, mark8);
    // Set after CopyRecords, which would overwrite these with the empty pins of the converted
    // record. Until the adapter is known to be a legacy one, only CE has a pin.
    m_pinCE = kLegacyCE;
    m_pinWE = m_pinOE = m_pinALE = m_pinCLE = m_pinSE = PIN_NONE;
    CtorInit();
    // Must follow CtorInit: CopyRecords clears this flag and CtorInit sets it from the adapter
    // number.
    if (m_bLegacyNandWiring) {
        m_pinWE = kLegacyWE;
        m_pinOE = kLegacyOE;
        m_pinALE = kLegacyALE;
        m_pinCLE = kLegacyCLE;
        m_pinSE = kLegacySE;
    } else {
        CtorFail(__LINE__, "Obsolete ctor used; please use Parameterset with Pins");
    }
}

// Forwards to the constructor with OTP and die records, passing null for both. The full sequence
// of copy, initialise and check therefore exists once for the sector-list form.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, uint32_t die_start,
                 uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end, uint32_t whole_max_size, bool mark8)
    : StdNand(parms, pins, sects, nand, nullptr, nullptr, die_start, die_img_start, die_end, die_img_end,
              whole_max_size, mark8) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, NAND_OTP_Info* otp,
                 uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                 uint32_t whole_max_size, bool mark8)
    : StdNand(parms, pins, sects, nand, otp, nullptr, die_start, die_img_start, die_end, die_img_end, whole_max_size,
              mark8) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, NAND_OTP_Info* otp,
                 NandDieInfo* dies, uint32_t die_start, uint32_t die_img_start, uint32_t die_end,
                 uint32_t die_img_end, uint32_t whole_max_size, bool mark8)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND) {
    // The order matters: CopyRecords fills the data width, the geometry and the mark style that
    // CtorInit computes with, and clears the members that CtorInit then sets. The SE check comes
    // last because it needs the copied pin.
    CopyRecords(nand, otp, dies, die_start, die_img_start, die_end, die_img_end, whole_max_size, mark8);
    CtorInit();
    CheckAdapterSEPin();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E algo_type,
                 uint64_t die_start, uint64_t die_img_start, uint64_t die_end, uint64_t die_img_end,
                 uint64_t whole_max_size, bool mark8)
    : FlashAlg64(parms, pins, nullptr, groups, parms64, algo_type) {
    CopyRecords(nand, otp, dies, die_start, die_img_start, die_end, die_img_end, whole_max_size, mark8);
    CtorInit();
    CheckAdapterSEPin();
}

// Numbers and pins are copied, but the OTP record, the die table and the setting name are kept as
// pointers, so they must outlive the object. Every member that CtorInit or the destructor may look
// at gets a defined value here, as the storage from the pool is not assumed to be zero.
void StdNand::CopyRecords(StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t die_start,
                          uint64_t die_img_start, uint64_t die_end, uint64_t die_img_end, uint64_t whole_max_size,
                          bool mark8) {
    m_bb_mgr_p = nullptr;
    m_nand_api_p = nullptr;
    m_AleStyle = nand->ale_style;
    m_DevBlocks = nand->dev_blocks;
    m_ImgBlocks = nand->img_blocks;
    m_BlkBadMax = nand->max_bad_blks;
    m_DieStart = die_start;
    m_DieImgStart = die_img_start;
    m_WholeMaxSize = whole_max_size;
    m_DieEnd = die_end;
    m_DieImgEnd = die_img_end;
    m_HostBlkOffset = nand->host_blk_offset;
    m_QZStreamPos = ~uint64_t{0};
    m_otp_info_p = otp;
    m_PagesPerBlk = nand->pages_per_blk;
    m_MainWords = nand->main_words;
    m_SpareWords = nand->spare_words;
    m_read_timeout = nand->read_timeout;
    m_reset_timeout = nand->reset_timeout;
    m_FPGAWaitStates = nand->fpga_wait_states;
    m_pinCE = nand->pin_ce;
    m_pinWE = nand->pin_we;
    m_pinOE = nand->pin_oe;
    m_pinALE = nand->pin_ale;
    m_pinCLE = nand->pin_cle;
    m_pinSE = nand->pin_se;
    m_bbm_setting_name = nand->bbm_setting_name;
    // The width comes from the device parameters, not from the NAND record; the base constructor
    // has linked those by now.
    m_DataWidth = Parms().data_width;
    m_VerifyStep = 1;
    m_bUse8BitBadBlockMarking = mark8;
    m_bLegacyNandWiring = false;
    m_bCheckBBMarkInImage = false;
    m_bBBMgrReady = false;
    m_bVerifyAfterProg = false;
    m_bResetBeforeProgram = false;
    m_bResetBeforeRead = false;
    m_bForceOTPBlankCheck = false;
    m_bUnused = false;
    m_bReadDone = false;
    m_bProgramPassed = false;
    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    m_die_info_p = dies;

    m_ErrBitsAllowed = 0;
    m_ErrBitsAllowedPerPage = 0;
    for (auto& left : m_BlkErrBitsLeft) left = ~uint32_t{0};
    m_DataCompareMask = 0;
    // Bit 6 of the status byte is the ready bit unless set-up chooses another one.
    m_ReadyBitMask = 0x40;
    m_BadBlkmarkOffset = 0;
    m_BBMarkCompMask = 0;
    m_MarkBadResult = 2;
    m_MarkBadCounts = nullptr;
    m_MarkBadLists = nullptr;
    m_MarkPageBuf = nullptr;
    m_MarkBadExtra = 0;
    m_SavedBadBlockInfo_p = nullptr;
    m_OffDutMask = 0;
    m_FirstOpFlags = 0;
    m_ExtraIDCount = 0;
    for (auto& id : m_ExtraID) id = 0xFFFF;
    m_own_die_info = NandDieInfo{};
    m_PowerUpResult = 0;
    // Cleared before any step that can refuse the records; clearing it later would hide a refusal
    // from CreateInPool.
    m_bCtorFailed = false;
}

void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    // Marks the object as living in the aligned buffer pool. The bit is internal: AlgoTypeGet
    // masks it out of its answer.
    m_algo_type |= AlgorithmTypes::ALGO_TYPE_ALIGNED_BUF;

    m_BBHandlingType = 0;
    m_bFill00ToInitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_bSkipFreePages = false;
    m_bSkipLastFreeSpace = false;
    m_BBMarkStyle = BBMARK_DEFAULT;
    m_BBDetection = 0;
    m_PreProgFlags_p = nullptr;
    m_bNoSafetyIDCheck = false;
    m_bHardwareECC = false;
    m_ExtraIDCount = 0;
    m_ChipECCState = CHIP_ECC_UNKNOWN;

    const DEVPARMS& parms = Parms();
    // The flag bit distinguishes an explicit offset 0 from no offset. With 0x8000 the flag is set
    // and 0x8000 & 0x7FFF gives 0. Without the flag an x8 device uses spare word 5, and an x16
    // device word 2 or 0 depending on the 8-bit marking choice.
    if ((parms.bbmark_offset & nand_flags::BBMARK_OFFSET_GIVEN) != 0)
        m_BadBlkmarkOffset = parms.bbmark_offset & nand_flags::BBMARK_OFFSET_VALUE;
    else if (m_DataWidth == 8)
        m_BadBlkmarkOffset = 5;
    else
        m_BadBlkmarkOffset = m_bUse8BitBadBlockMarking ? 2 : 0;
    // An x8 device carries data only in the low byte of a bus word, so the mask covers the upper
    // byte.
    m_DataCompareMask = m_DataWidth == 8 ? 0xFF00 : 0;

    // With timing_flags 0x1 this becomes true, while the read flag below tests 0x04 and stays
    // false.
    m_bResetBeforeProgram = (parms.timing_flags & nand_flags::TIM_RESET_BEFORE_PROGRAM) != 0;
    m_bResetBeforeRead = (parms.timing_flags & nand_flags::TIM_RESET_BEFORE_READ) != 0;
    // Adapter 1208, for example, is not in the table, so its pins come from the device record.
    m_bLegacyNandWiring = IsLegacyWiredAdapter(parms.adapter_no);

    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    m_ErrBitsAllowed = 0;
    m_ErrBitsAllowedPerPage = 0;
    // The trailing parentheses zero both arrays: counts start at 0 and list pointers at null. They
    // come from new[], so the destructor and CtorFail release them with delete[] and not through
    // the host.
    m_MarkBadCounts = new int[MAX_SOCKET_NUM]();
    m_MarkBadLists = new uint32_t*[MAX_SOCKET_NUM]();
    m_PageWords = m_MainWords + m_SpareWords;
    // For 1024 + 32 words on x16 this is 1056 x 2 = 2112 bytes; on x8 a word is one byte and both
    // sizes are equal.
    m_PageBytes = m_PageWords * (m_DataWidth / 8);
    m_bReadDone = false;
    m_SavedBadBlockInfo_p = nullptr;
    m_uSdelayBusyPoll = 0;
}

// Other adapters may use any SE pin, or none. A mismatch makes the constructor refuse the records.
void StdNand::CheckAdapterSEPin() {
    if (Parms().adapter_no == ADAPTER_K317 && m_pinSE != kK317SEPin)
        CtorFail(__LINE__, "m_pinSE must be A9 on adapter K317");
}

void StdNand::CtorFail(uint16_t line, const char* message) {
    // Set before the report, because the report may return, and CreateInPool then learns of the
    // refusal only from this flag.
    m_bCtorFailed = true;
    // With a host linked the report raises its exception out of the
    // constructor, so the destructor never runs: release what it would.
    delete[] m_MarkBadLists;
    delete[] m_MarkBadCounts;
    // When the report returns, the destructor still runs and deletes these again; null makes that
    // a no-op.
    m_MarkBadLists = nullptr;
    m_MarkBadCounts = nullptr;
    LM_Phapi::ExceptionThrow(ERR_ALG_USAGE, line, __FILE_NAME__, message);
}

// Releases what the object owns but not its own storage, which CreateInPool took from the pool.
// The hardware layer and the scheme are still null if set-up never ran, hence the checks.
StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    if (m_nand_api_p != nullptr) m_nand_api_p->DeleteObj();
    m_nand_api_p = nullptr;
    if (m_bb_mgr_p != nullptr) m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;

    HostFree(m_PrimaryBadBlockInfo_p);
    HostFree(m_SecondaryBadBlockInfo_p);
    HostFree(m_MarkPageBuf);
    HostFree(m_pPageFreeStatus);
    HostFree(m_pBlockLastFreeSpaceBgnPage);
    HostFree(m_PreProgFlags_p);
    // A job destroyed between power-up and power-down still holds the copy.
    HostFree(m_SavedBadBlockInfo_p);
    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = m_MarkPageBuf = nullptr;
    m_pPageFreeStatus = m_PreProgFlags_p = m_SavedBadBlockInfo_p = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    delete[] m_MarkBadLists;
    delete[] m_MarkBadCounts;
    m_MarkBadLists = nullptr;
    m_MarkBadCounts = nullptr;
    // The OTP record belongs to the device file, so the pointer is dropped and nothing is freed.
    m_otp_info_p = nullptr;
}

// ---- small answers ----

uint32_t StdNand::AlgoTypeGet() { return m_algo_type & ~AlgorithmTypes::ALGO_TYPE_ALIGNED_BUF; }

// Image paging is supported unconditionally, streaming depends on the hardware layer, and any
// other query falls through to false. The out pointer is optional and is only ever set to null.
bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    switch (query) {
        case AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING:
            return true;
        case AlgorithmTypes::ALG_SUPPORT_QZ:
            // The answer comes from the hardware layer, which does not exist right after
            // construction, so asking too early is reported as a usage error.
            if (m_nand_api_p == nullptr) {
                LM_Phapi::ExceptionThrow(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "QZ support asked before Initialize");
                return false;
            }
            return m_nand_api_p->IsQZSupported() && !bDisable_QZ;
    }
    return false;
}

int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    // No protection command is sent here: the operation selects die 0 and reports success, as do
    // VerifySecProt and ReadSecProt.
    SwitchToDie(0, nullptr);
    return ALG_OK;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return ALG_OK;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return ALG_OK;
}

// These statics outlive any single object, so a constructor does not reset them. A new static with
// a load-time value has to be restored here too, or it would carry over into the next load.
void StdNand::ResetForNewLoad() {
    bDisable_QZ = false;
    s_LastScannedBlock = 0;
    ResetSmallPageTemplate();
    ResetMarkPageCount();
}
