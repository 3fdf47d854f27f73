// StdNand: the four-socket NAND algorithm that the host drives, and the NAND
// record types of a build's device file.
//
// Where each operation lives:
//   StdNand.cpp             construction, factories, destructor, small answers
//   StdNand_Setup.cpp       Initialize, InitAPIParams
//   StdNand_Bus.cpp         command/address set-up, busy wait, resets, dies,
//                           block translation, socket switching, MisCompare
//   StdNand_Power.cpp       PowerUp, IDCheck, IDCheckLoop, PowerDown,
//                           PreProgVeriBlocksFlagRestore
//   StdNand_BadBlocks.cpp   initial bad-block detection and the mark pages
//   StdNand_PageProgram.cpp SpecialBBmarkCompare, PageProgramDut/Gang/Set
//   StdNand_Erase.cpp       Erase, EraseFullDevice, EraseUsingBBM, EraseBlock
//   StdNand_Program.cpp     Program and its block and status routines
//   StdNand_PageChecks.cpp  the image's bad-block marks, free pages
//   StdNand_PreProgram.cpp  new marks, zero fill, large-page marks, pre-programmed blocks
//   StdNand_Verify.cpp      Verify and the bit-error limits
//   StdNand_BlankCheck.cpp  BlankCheck, pseudo image windows
//   StdNand_Read.cpp        Read
//   StdNand_Stream.cpp      PV_QZ, QZ_Seek
//   StdNand_OTP.cpp         the OTP operations
//   SAM_K521Hxxx_BGA.cpp    this build's device records and AlgoCreate
//
// Sockets: DUT index i (0..3) is operator socket 4 - i; masks use bit i for DUT i.
// Device address word in failure reports: block << 12 | page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "base/AlgorithmTypes.h"
#include "frame/FlashAlg64.h"
#include "nandapi/NANDHardwareAPI.h"
#include "platform/hwio.h"
#include "platform/progapi.h"

// NAND geometry, timing, pins and scheme setting of a device file.
struct StdNandParamsPins {
    uint32_t dev_blocks;            // blocks of the device
    uint32_t img_blocks;            // image blocks handed to the scheme
    uint32_t pages_per_blk;
    uint32_t max_bad_blks;          // most bad blocks a device may have
    uint32_t main_words;            // main-area bus words per page
    uint32_t spare_words;           // spare-area bus words per page
    uint32_t ale_style;             // address style 0..7 (column and row cycles)
    uint32_t read_timeout;          // busy polls after a page read command
    uint32_t reset_timeout;         // busy polls after a reset command
    PIN_NAME_E pin_we;
    PIN_NAME_E pin_oe;
    PIN_NAME_E pin_ale;
    PIN_NAME_E pin_cle;
    PIN_NAME_E pin_ce;
    PIN_NAME_E pin_se;              // 0 = none
    const char* bbm_setting_name;   // setting holding the scheme ID; NULL = "Bad block handling type"
    uint32_t host_blk_offset;       // added to block numbers asked of the host's block lists
    uint8_t reserved68;
    uint8_t fpga_wait_states;       // FPGA wait states for the page sequencer
    uint8_t reserved70[2];
};

// The obsolete record: geometry and timing only, the pins fixed by the legacy wiring.
struct StdNandParams {
    uint32_t dev_blocks;
    uint32_t img_blocks;
    uint32_t pages_per_blk;
    uint32_t max_bad_blks;
    uint32_t main_words;
    uint32_t spare_words;
    uint32_t ale_style;
    uint32_t read_timeout;
    uint32_t reset_timeout;
};

// One die of a multi-die device, indexed by die number.
struct NandDieInfo {
    uint32_t dev_id;     // device ID byte this die answers
    PIN_NAME_E pin_ce;   // CE pin of the die
    uint32_t first_blk;  // first device block of the die
    uint32_t last_blk;   // last device block of the die (inclusive)
    uint32_t reserved[4];
};

// One OTP area: the host sector that holds its image data and where it lies.
struct NandOtpArea {
    uint32_t sector;
    uint32_t block;
    uint32_t page;
    uint32_t column;
};

// The device's OTP areas and the commands that reach them.
struct NAND_OTP_Info {
    static constexpr uint8_t OTP_READ_CONFIRM = 0x01;  // confirm_cmd after a read-type access's address
    static constexpr uint8_t OTP_PROG_CONFIRM = 0x02;  // prog_confirm_cmd after an OTP page's data

    uint32_t otp_count;
    uint8_t entry_len;       // command bytes that enter OTP mode (0..14)
    uint8_t entry_cmds[14];
    uint8_t otp_flags;
    uint8_t confirm_cmd;
    uint8_t prog_confirm_cmd;
    uint8_t reserved22[14];
    NandOtpArea* otp_areas;  // otp_count entries
};

// Bits of the DEVPARMS option words as StdNand reads them.
namespace nand_flags {
// cmd_flags
constexpr uint32_t CMD_TWO_CYCLE_READ = 0x01;         // page read confirmed with 0x30 (also bit 4)
constexpr uint32_t CMD_READ_RESUME_AND_MASK_X8 = 0x10;  // 0x00/0x30 resume after a poll; x8 bursts masked
constexpr uint32_t CMD_TWO_CYCLE_READ_ANY = CMD_TWO_CYCLE_READ | CMD_READ_RESUME_AND_MASK_X8;
constexpr uint32_t CMD_MASK_ADDR_CYCLES = 0x100;     // interrupts masked around each address cycle
constexpr uint32_t CMD_STATUS_EVERY_PAGE = 0x1000;   // status checked after every page program
constexpr uint32_t CMD_CE_PULSE_AFTER_CMD = 0x10000; // CE high, low after each command cycle
constexpr uint32_t CMD_CE_PULSE_BEFORE_SCAN_ID = 0x20000;
constexpr uint32_t CMD_READY_BIT_SHIFT = 20;         // bits 20-22: ready bit number
constexpr uint32_t CMD_READY_BIT_NUM = 0x700000;
constexpr uint32_t CMD_READY_BIT_GIVEN = 0x800000;
// timing_flags
constexpr uint32_t TIM_RESET_BEFORE_PROGRAM = 0x01;
constexpr uint32_t TIM_RESET_EACH_ID_ROUND = 0x02;
constexpr uint32_t TIM_RESET_BEFORE_READ = 0x04;
constexpr uint32_t TIM_RESET_DEVICE_AFTER_ERASE = 0x08;
constexpr uint32_t TIM_RESET_AFTER_VERIFY_BLOCK = 0x10;
constexpr uint32_t TIM_FF_BEFORE_DUT_SWITCH = 0x20;
constexpr uint32_t TIM_RESET_BEFORE_MARK_READ = 0x40;
constexpr uint32_t TIM_BUSY_POLL_DELAY_SHIFT = 8;    // bits 8-11: k, delay 50 x (2^k - 1) us
constexpr uint32_t TIM_BUSY_POLL_DELAY = 0xF00;
// layout_flags
constexpr uint32_t LAY_ERASE_THROUGH_SCHEME = 0x01;
constexpr uint32_t LAY_STATUS_EVERY_POLL = 0x02;     // also: ID twice, scan skips an ID check after a bad page
constexpr uint32_t LAY_PROCESSOR_ONLY = 0x04;
constexpr uint32_t LAY_MARK_LAST_PAGE = 0x10;
constexpr uint32_t LAY_MARK_LAST_BUT_ONE = 0x20;
constexpr uint32_t LAY_MARK_FIRST_PAGE = 0x40;
constexpr uint32_t LAY_MARK_PAGES = 0x70;
constexpr uint32_t LAY_MARK_00_IS_BAD = 0x80;
constexpr uint32_t LAY_DIES_SHIFT = 8;               // bits 8-11: dies - 1
constexpr uint32_t LAY_DIES = 0xF00;
constexpr uint32_t LAY_DIE_RELATIVE_BLOCKS = 0x1000;
constexpr uint32_t LAY_MASK_VERIFY_READ = 0x40000000;
constexpr uint32_t LAY_SUPPLY_C_FIRST = 0x80000000;
// DEVPARMS bbmark_offset
constexpr uint32_t BBMARK_OFFSET_GIVEN = 0x8000;
constexpr uint32_t BBMARK_OFFSET_VALUE = 0x7FFF;
}  // namespace nand_flags

// Column and row address cycles of address style `ale_style` (0..7); false for another style.
bool AddressStyleCycles(uint32_t ale_style, unsigned& columns, unsigned& rows);

// NAND command bytes.
namespace nand_cmd {
constexpr uint8_t READ = 0x00;
constexpr uint8_t READ_CONFIRM = 0x30;
constexpr uint8_t READ_SPARE = 0x50;
constexpr uint8_t ERASE = 0x60;
constexpr uint8_t STATUS = 0x70;
constexpr uint8_t PROGRAM = 0x80;
constexpr uint8_t PROGRAM_CONFIRM = 0x10;
constexpr uint8_t READ_ID = 0x90;
constexpr uint8_t ERASE_CONFIRM = 0xD0;
constexpr uint8_t RESET = 0xFF;
}  // namespace nand_cmd

class StdNand : public FlashAlg64 {
public:
    using DEV_OP_E = AlgorithmTypes::DEV_OP_E;
    using DATA_MODE_E = BadBlockMgr::DATA_MODE_E;

    static constexpr int MAX_EXTRA_IDS = 10;
    static constexpr int SMALL_PAGE_TEMPLATE_LEN = 33;
    static constexpr uint8_t FIRST_PROGRAM_PENDING = 0x01;  // m_FirstOpFlags
    static constexpr uint8_t FIRST_VERIFY_PENDING = 0x02;
    static constexpr uint8_t CHIP_ECC_UNKNOWN = 0xF0;
    static constexpr uint32_t ADAPTER_K317 = 317;  // adapter whose SE pin must be A9 (169)

    // ---- factories: the object in the aligned buffer pool ----
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* nand, bool mark8);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                              uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                              uint32_t whole_max_size, bool mark8);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                              NAND_OTP_Info* otp, uint32_t die_start, uint32_t die_img_start, uint32_t die_end,
                              uint32_t die_img_end, uint32_t whole_max_size, bool mark8);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand,
                              NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t die_start, uint32_t die_img_start,
                              uint32_t die_end, uint32_t die_img_end, uint32_t whole_max_size, bool mark8);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E algo_type, uint64_t die_start, uint64_t die_img_start,
                              uint64_t die_end, uint64_t die_img_end, uint64_t whole_max_size, bool mark8);

    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* nand, bool mark8);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, uint32_t die_start,
            uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end, uint32_t whole_max_size, bool mark8);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, NAND_OTP_Info* otp,
            uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
            uint32_t whole_max_size, bool mark8);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* nand, NAND_OTP_Info* otp,
            NandDieInfo* dies, uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
            uint32_t whole_max_size, bool mark8);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E algo_type, uint64_t die_start,
            uint64_t die_img_start, uint64_t die_end, uint64_t die_img_end, uint64_t whole_max_size, bool mark8);
    StdNand(const StdNand&) = delete;
    StdNand& operator=(const StdNand&) = delete;

    static void* operator new(size_t size, void* where) noexcept { return (void)size, where; }
    static void operator delete(void*, void*) noexcept {}
    static void operator delete(void* p) noexcept { ::operator delete(p); }

    // ---- AlgImagePaging view (primary), in slot order ----
    ~StdNand() override;
    int Program(ImagePageInfo& impi) override;
    int Verify(ImagePageInfo& impi) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& impi) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(uint32_t block, uint32_t* die_blocks, uint32_t page);
    // GetProgResult for the pending page program, reported at that page's
    // address (block and page when none is pending).
    int CollectProgResult(uint32_t block, uint32_t* die_blocks, uint32_t page);
    void NoteProgramStarted(uint32_t block, uint32_t page) { m_ProgPending = {block, page, true}; }
    virtual int EraseBlock(uint32_t block, uint32_t* die_blocks, uint32_t* phys_blocks);
    virtual int ProgramBlock_Std(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks);
    virtual int ProgramBlock_SM(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks);
    virtual int VerifyBlock_Std(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks);
    virtual int VerifyBlock_SM(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks);
    virtual int PreProgVeriBlocks();
    virtual int PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& impi);
    virtual int VerifyOTP(ImagePageInfo& impi);
    virtual int ReadOTP(ImagePageInfo& impi);
    // A scheme's translation of all ones: the logical block has no block of the scheme's own.
    static constexpr uint32_t NO_SCHEME_BLOCK = 0xFFFFFFFF;
    // The scheme's physical blocks (NO_SCHEME_BLOCK: the block itself); error
    // 40 when one lies beyond the device on a socket that takes part.
    virtual int BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieblk, uint32_t* dies);
    virtual int MisCompare(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t data);
    virtual bool CheckDieExist(uint32_t die, uint32_t* dies);
    virtual bool SwitchToDie(uint32_t die, uint32_t* dies);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    // ---- FlashAlg view ----
    int Initialize() override;
    uint32_t AlgoTypeGet() override;
    int PowerUp() override;
    int PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    using FlashAlg64::EraseBlock;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;

    // ---- set-up ----
    void InitAPIParams(NAND_API_PARMS* parms);

    // ---- bus sequences and socket helpers ----
    int BlkAddSet(uint8_t cmd, bool resume, uint32_t blk, uint32_t block[MAX_SOCKET_NUM], uint32_t page,
                  uint32_t timeout, bool row_only);
    int BlkAddSet(uint8_t cmd, bool resume, uint32_t logical, uint32_t page, uint32_t timeout, bool row_only);
    static uint32_t DeviceAddrCompute(uint32_t block, uint32_t page) { return block << 12 | page; }
    void GenerateDevAddr(const uint32_t* die_blocks, uint32_t page, uint32_t record[5]);
    int BusyWait(int polls, DEV_OP_E op, int address, bool report);
    int ResetDie();
    int ResetDevice();
    bool SetDutsState(uint32_t mask);
    void DisableAllDutsExcept(int keep, bool was_on[MAX_SOCKET_NUM]);
    void EnableDutsExcept(int keep, bool was_on[MAX_SOCKET_NUM]);
    static int GetSocketEnumFromWord(uint16_t n) { return n <= 4 ? n : 0; }
    void GetDutsValue(uint16_t out[MAX_SOCKET_NUM]);
    void SetChipECC(uint8_t state) { m_ChipECCState = state; }
    uint8_t QueryExpOnChipECCState(int logical);

    // ---- power-up, identification, power-down ----
    bool IDCheckLoop(int rounds);

    // ---- initial bad-block detection ----
    int BadBlockMemUpdate(uint8_t* info);
    void AddNewBadBlocksToTable(uint8_t* info);
    bool IsBlockBad(uint32_t dut, uint32_t block);

    // ---- page-program and special-mark helpers ----
    uint16_t SpecialBBmarkCompare(uint16_t* bbmark);
    int PageProgramDut(int dut, uint32_t block, uint32_t* die_blocks, uint32_t page, const uint8_t* data,
                       uint32_t words);
    void PageProgramGang(const uint8_t* data, uint32_t words);
    void PageProgramSet(const uint8_t** data, uint32_t words);

    // ---- erase ----
    int EraseFullDevice();
    int EraseUsingBBM();
    void ForgetMarksErasedByScheme(const uint32_t phys[MAX_SOCKET_NUM]);

    // ---- program ----
    int Program_Std(ImagePageInfo& impi);
    int Program_SM(ImagePageInfo& impi);
    uint8_t CheckDutlife(DATA_MODE_E mode, const uint8_t** data);
    void CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t block, uint32_t page,
                              uint16_t* bbmark);
    int CheckBlockFreePages(ImagePageInfo& impi, uint32_t block);
    bool SkipPageAsFree(uint32_t block, uint32_t page);
    int CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words);

    // ---- bad-block fill, marking and pre-programmed blocks ----
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    void SetBadBlockMarks();

    // ---- verify ----
    int Verify_Std(ImagePageInfo& impi);
    int Verify_SM(ImagePageInfo& impi);
    int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words);
    int PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words);
    uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t mask, int* counts);

    // ---- blank check and read ----
    int BlankCheck_Std();
    int BlankCheck_SM();
    int CreatePseudoImagePageInfo(ImagePageInfo& impi, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& impi);

    // ---- streaming ----
    int PV_QZ(ImagePageInfo& impi, DEV_OP_E op);
    int QZ_Seek(uint64_t position, int& loaded, int& needed, int& spare, uint32_t& read);

    // ---- shared by program, verify, blank check, read, streaming and OTP ----
    // One page as the scheme hands it out.
    struct PageRequest {
        uint32_t words;
        DATA_MODE_E mode;
        uint8_t* data[MAX_SOCKET_NUM];  // DATA_MODE_COMMON: entry 0 only
    };
    // Asks the scheme for one page; returns the DUTs that have data for it (0xF all, 0 none).
    uint8_t PageRequestGet(ImagePageInfo& impi, uint32_t block, uint32_t page, PageRequest& req);
    // One past the last logical block of the window, at most count.
    static uint32_t WindowEnd(const ImagePageInfo& impi, uint32_t count);
    // The page read command; 0 done, 2 address phase or busy wait stopped.
    // confirm_again: 0x30 once more after the resume when cmd_flags bit 4 asks.
    int PageReadCommand(uint32_t block, uint32_t* die_blocks, uint32_t page, bool mask_interrupts, bool confirm_again);
    // A per-DUT page programmed by the processor on the sequencer paths.
    void ProgramPagePerDut(const PageRequest& req, uint32_t block, uint32_t* die_blocks, uint32_t page);
    // Blocks a verify covers: the read count for the host's read-verify, else the program count.
    uint32_t VerifyBlockCount();
    // m_ErrBitsAllowed for one block.
    void VerifyLimitsLoad(uint32_t block);
    // Words of the single-socket read port into a buffer, in memory order.
    void ReadPortToBuffer(uint8_t* dest, uint32_t words);
    // First device word and size in words of a host sector; error 40 when the
    // device's sector table has no such sector.
    void DevSectorRangeGet(uint32_t sector, uint64_t& start, uint64_t& size);
    // Free-page records back to "nothing scanned".
    void FreePageRecordsReset();

    // Brings the source files' statics back to their load-time state.
    static void ResetForNewLoad();
    // A constructor refused the records; CreateObj then gives no object.
    bool CtorFailed() const { return m_bCtorFailed; }

    // ---- static state of the source files ----
    // Mark template of x16 small-page devices when the scheme has none.
    static uint16_t default_BBmark_16bitsmallpage[SMALL_PAGE_TEMPLATE_LEN];
    // Streaming mode switched off for the life of the module.
    static bool bDisable_QZ;
    // The logical block whose pages were last scanned for free pages.
    static uint32_t s_LastScannedBlock;

    // ---- members, in declaration order ----
    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_nand_api_p;
    uint32_t m_AleStyle;
    uint32_t m_DevBlocks;
    uint32_t m_ImgBlocks;
    uint32_t m_BlkBadMax;
    uint64_t m_DieStart;
    uint64_t m_DieImgStart;
    uint64_t m_WholeMaxSize;
    uint64_t m_DieEnd;
    uint64_t m_DieImgEnd;
    uint64_t m_HostBlkOffset;
    uint64_t m_QZStreamPos;
    NAND_OTP_Info* m_otp_info_p;
    uint32_t m_PagesPerBlk;
    uint32_t m_MainWords;
    uint32_t m_SpareWords;
    uint32_t m_PageWords;
    uint32_t m_PageBytes;
    uint32_t m_read_timeout;
    uint32_t m_reset_timeout;
    uint32_t m_FPGAWaitStates;
    uint32_t m_ErrBitsAllowed;
    uint32_t m_ErrBitsAllowedPerPage;
    uint32_t m_BlkErrBitsLeft[MAX_SOCKET_NUM];
    PIN_NAME_E m_pinCE;
    PIN_NAME_E m_pinWE;
    PIN_NAME_E m_pinOE;
    PIN_NAME_E m_pinALE;
    PIN_NAME_E m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_bbm_setting_name;
    uint16_t m_DataCompareMask;
    uint16_t m_ReadyBitMask;
    uint8_t m_DataWidth;
    uint32_t m_BadBlkmarkOffset;
    uint16_t m_BBMarkCompMask;
    uint8_t m_VerifyStep;
    bool m_bUse8BitBadBlockMarking;
    bool m_bLegacyNandWiring;
    bool m_bCheckBBMarkInImage;
    bool m_bBBMgrReady;
    bool m_bVerifyAfterProg;
    bool m_bResetBeforeProgram;
    bool m_bResetBeforeRead;
    bool m_bForceOTPBlankCheck;
    bool m_bUnused;  // always false
    bool m_bReadDone;
    bool m_bProgramPassed;
    uint8_t* m_PrimaryBadBlockInfo_p;
    uint8_t* m_SecondaryBadBlockInfo_p;
    HwReg16 m_DutDataReg[MAX_SOCKET_NUM];
    int m_MarkBadResult;
    int* m_MarkBadCounts;
    uint32_t** m_MarkBadLists;
    uint8_t* m_MarkPageBuf;
    int m_MarkBadExtra;
    uint8_t* m_SavedBadBlockInfo_p;
    uint32_t m_OffDutMask;
    NandDieInfo* m_die_info_p;
    uint8_t m_FirstOpFlags;
    uint32_t m_BBHandlingType;
    bool m_bFill00ToInitialBB;
    uint8_t* m_pPageFreeStatus;
    uint16_t* m_pBlockLastFreeSpaceBgnPage;
    bool m_bSkipFreePages;
    bool m_bSkipLastFreeSpace;
    uint32_t m_uSdelayBusyPoll;
    // The page program whose status is still to be collected (the status of a
    // page is read before the next page starts, or at the end of the pass).
    struct PendingProgram {
        uint32_t block = 0, page = 0;
        bool pending = false;
    } m_ProgPending;
    BB_MARK_STYLE_E m_BBMarkStyle;
    uint32_t m_BBDetection;
    uint8_t* m_PreProgFlags_p;
    uint8_t m_ChipECCState;
    bool m_bHardwareECC;
    bool m_bNoSafetyIDCheck;
    uint32_t m_ExtraIDCount;
    uint16_t m_ExtraID[MAX_EXTRA_IDS];

    // Entries of m_PreProgFlags_p (the scheme's count at set-up plus five).
    uint32_t m_PreProgFlagsLen = 0;

    // ---- small shared helpers (bodies in StdNand_Bus.cpp unless inline) ----
    DEVPARMS& Parms() const { return *m_dev_parms_p; }
    FlashProgAPI* Host() const { return m_flash_api_p; }
    NANDHardwareAPI& Nand() const { return *m_nand_api_p; }
    uint32_t NumDies() const { return ((Parms().layout_flags & nand_flags::LAY_DIES) >> nand_flags::LAY_DIES_SHIFT) + 1; }
    bool TwoCycleRead() const { return (Parms().cmd_flags & nand_flags::CMD_TWO_CYCLE_READ_ANY) != 0; }
    bool ProcessorDrivenOnly() const;
    // The compare register and the compare-mask port (set bits are not compared).
    HwReg16 CompareReg() const { return HwReg16(m_host_addrs[6]); }
    HwReg16 CompareMaskReg() const { return HwReg16(m_host_addrs[7]); }
    // Loads the compare engine so that a gang read of the status byte gives
    // the DUTs that are busy or failed (ready, bit 7 and bit 0 compared).
    void LoadStatusCompare();
    // One command cycle on every enabled DUT.
    void CommandCycle(uint8_t cmd);
    // One address cycle with the same byte on every enabled DUT.
    void SameAddressCycle(uint8_t value);
    // One address cycle with bytes[i] on DUT i, masked when cmd_flags bit 8 asks for it.
    void AddressCycle(const uint16_t bytes[MAX_SOCKET_NUM]);
    void CEHigh();
    void CELow();
    void CEPulse();  // high, then low
    // Fails the current operation through the host with a formatted message (never returns).
    [[noreturn]] static void Failf(uint32_t code, uint16_t line, const char* file, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void EvtLogf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reads a setting by name into value (preset kept when missing); true when found.
    bool SettingGet(const char* name, uint32_t& value);
    uint8_t* HostAlloc(uint32_t bytes);
    void HostFree(void* p);

private:
    // Common tail of every constructor.
    void CtorInit();
    // Reports a constructor's refusal (no host is linked yet: the debug output).
    void CtorFail(uint16_t line, const char* message);
    static void ResetSmallPageTemplate();
    static void ResetMarkPageCount();
    // Copies the records' values into the members (the constructors' step 2).
    void CopyRecords(StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t die_start,
                     uint64_t die_img_start, uint64_t die_end, uint64_t die_img_end, uint64_t whole_max_size,
                     bool mark8);
    void CheckAdapterSEPin();

    // Set-up steps (StdNand_Setup.cpp).
    void AllocBadBlockArrays();
    void CreateHardwareLayer();
    void ReadMarkSettings();
    void SetUpBusyPollDelay();
    void SetUpSequencer();
    void BuildScheme();
    void ReadJobSettings();
    void ReadVerifySettings();
    void SetUpFreePageRecords();
    void ReadDetectionStyle();
    void SetUpDieTable();
    void LogConfiguration();
    void SetUpPreProgFlags();
    void DecideStreaming();
    void ReadExtraIDs();

    // Power and identification helpers (StdNand_Power.cpp).
    void SwitchSuppliesOn();
    void HandOverBadBlocks();
    // The ID command and maker-ID compare (twice when layout_flags bit 1 asks).
    void IssueReadID();
    uint16_t CheckIDBytes(uint16_t& expected);
    uint32_t CheckBadBlockConsistency();
    static std::string SocketListText(uint16_t duts);

    // Bad-block detection helpers (StdNand_BadBlocks.cpp).
    bool SafetyIDCheck(uint32_t block);
    int MarkPageRead(uint32_t block, uint32_t* die_blocks, uint32_t page, bool table_style);
    bool TableStyleScan();
    bool PageCheckStyleScan(uint32_t& pages_bad);
    int DefaultMarkScan(uint8_t* info);
    uint16_t JudgeMarkPage(uint16_t active);
    void FillInitialBadBlock(uint32_t block, uint16_t bad_duts);
    uint16_t MarkCompareMask();

    // Erase helpers (StdNand_Erase.cpp).
    int EraseFullDeviceBlock(uint32_t block);

    // The die table of a single-die device made by Initialize.
    NandDieInfo m_own_die_info;
    // What PowerUp returns: the pre-program flags' restore at its end.
    int m_PowerUpResult;
    bool m_bCtorFailed;
};

// Number of 512-byte units of `bytes`, rounded up.
int GetNum512bPages(int bytes);
// Flushes the data-cache lines covering the range (a platform call).
void _FLUSH_CACHE(uint32_t address, uint32_t length);
