// Device file of this build: the records of one NAND device and AlgoCreate,
// which the module's process calls to build the algorithm.
#include "stdnand/SAM_K521Hxxx_BGA.h"

#include "frame/LmAlgMain.h"
#include "frame/ModuleLoad.h"

namespace SAM_K521Hxxx_BGA {

namespace {

constexpr uint32_t BLOCKS = 1024;
constexpr uint32_t PAGES_PER_BLOCK = 64;
constexpr uint32_t PAGE_WORDS = 1024 + 32;
static_assert(BLOCKS * PAGES_PER_BLOCK * PAGE_WORDS == 0x4200000, "dev_size of this build");

constexpr DEVPARMS kParms = {
    1,                                      // host word
    ADAPTER_NO,                             // adapter_no
    0x6400,                                 // host half
    0xEC,                                   // mfr_id
    0xB1,                                   // dev_id
    16,                                     // data_width
    0,
    BLOCKS * PAGES_PER_BLOCK * PAGE_WORDS,  // dev_size in words
    BLOCKS,                                 // num_sectors
    NUM_PINS,                               // host half: entries of _pins
    180,                                    // supply_a
    800,                                    // supply_b
    175,                                    // supply_c
    0,
    3000,                                   // erase_polls
    500,                                    // prog_timeout
    3,                                      // host word
    0x8000,                                 // bbmark_offset: offset 0, given explicitly
    0x1,                                    // cmd_flags: two-cycle read
    0x1,                                    // timing_flags: reset before every program command
    0x0,                                    // layout_flags: one die, marks on pages 0 and 1
    {0, 0, 0, 0, 0},
};

// Used entries of the pin table; every other entry holds no pin.
struct UsedPin {
    int index;
    DEVPINS pin;
};
constexpr UsedPin kUsedPins[] = {
    {2, {187, 1}},   {3, {189, 1}},   {4, {1, 10}},    {5, {8, 1}},     {6, {10, 1}},    {12, {12, 1}},
    {13, {188, 1}},  {14, {3, 11}},   {104, {35, 4}},  {105, {37, 4}},  {106, {102, 4}}, {107, {39, 4}},
    {110, {32, 4}},  {111, {33, 4}},  {112, {34, 4}},  {113, {98, 4}},  {114, {1, 10}},  {115, {38, 4}},
    {116, {101, 4}}, {117, {103, 4}}, {121, {96, 4}},  {122, {97, 4}},  {123, {99, 4}},  {124, {100, 4}},
    {125, {3, 11}},  {126, {36, 4}},
};
constexpr DEVPINS kNoPin = {31, 0};

}  // namespace

DEVPARMS _parms = kParms;
DEVPINS _pins[NUM_PINS];

// The first and the last block (1056 x 64 = 0x10800 words each).
DEVSECTORS _sects[NUM_SECTS] = {
    {0x0, 0x107FF},
    {0x41EF800, 0x41FFFFF},
};

StdNandParamsPins alg_params = {
    BLOCKS,                        // dev_blocks
    BLOCKS,                        // img_blocks
    PAGES_PER_BLOCK,               // pages_per_blk
    20,                            // max_bad_blks
    1024,                          // main_words
    32,                            // spare_words
    2,                             // ale_style: two column and two row cycles
    500,                           // read_timeout
    500,                           // reset_timeout
    static_cast<PIN_NAME_E>(10),   // pin_we
    static_cast<PIN_NAME_E>(187),  // pin_oe
    static_cast<PIN_NAME_E>(188),  // pin_ale
    static_cast<PIN_NAME_E>(189),  // pin_cle
    static_cast<PIN_NAME_E>(8),    // pin_ce
    PIN_NONE,                      // pin_se
    nullptr,                       // bbm_setting_name: "Bad block handling type"
    0,                             // host_blk_offset
    0,
    0,                             // fpga_wait_states
    {0, 0},
};

const DEVPARMS& LoadTimeParms() { return kParms; }

// The records as the module loads them (the algorithm writes dev_id of _parms).
void LoadRecords() {
    _parms = kParms;
    for (auto& e : _pins) e = kNoPin;
    for (const UsedPin& u : kUsedPins) _pins[u.index] = u.pin;
}

namespace {

struct RecordsAtLoad {
    RecordsAtLoad() { LoadRecords(); }
} s_records_at_load;

const LmLoadReset s_reset(&LoadRecords);

}  // namespace

}  // namespace SAM_K521Hxxx_BGA

CVAlgorithm* AlgoCreate() {
    using namespace SAM_K521Hxxx_BGA;
    StdNand* alg = StdNand::CreateObj(&_parms, _pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
    return alg != nullptr ? alg->View() : nullptr;
}
