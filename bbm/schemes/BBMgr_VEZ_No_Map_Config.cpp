// "VEZ No Map Config style" (ID 169): the VEZ boot area whose bad-block
// allowance is the setting "# of Allowable Bad Blocks in Boot Area" (default
// the reserve R), counting only the bad blocks inside the boot area.
#include "bbm/schemes/BBMgr_VEZ_No_Map.h"

namespace {

const VezAllowance kBootArea = {"BBMgrVEZ_No_Map_Config: dtor\n", "# of Allowable Bad Blocks in Boot Area", true,
                                "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)"};

}  // namespace

class BBMgrVEZ_No_Map_Config : public BBMgrVEZ_No_Map {
public:
    BBMgrVEZ_No_Map_Config(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                           uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                           uint32_t whole_max_size, uint32_t bb_mark_offset)
        : BBMgrVEZ_No_Map(kBootArea, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                          flash_api, data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                          bb_mark_offset) {}

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgrVEZ_No_Map_Config>(params); }
};

BB_REGISTER_SCHEME("VEZ No Map Config style", 169, BBMgrVEZ_No_Map_Config::Construct);
