// "MPF MECC" (ID 234): the i.MX35 table scheme with the 24-bit Hamming code
// on the table's two sectors instead of Reed-Solomon.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

const NfcBbtFamily kBBMgr_MPF_MECC = {
    "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d",
    NfcBbtFamily::DEBUG_ONCE,
    /*bbt_switch=*/true,
    /*checks_unused=*/false,
    "Partition length exceeds partition size.",
    /*needs_table_room=*/false,
    NfcBbtFamily::PROGRAM_LAST_FROM_END,
    NfcBbtFamily::SKIP_BY_SWITCH,
    NfcBbtFamily::PLACE_TOP_OF_LAST,
    /*table_blocks=*/2,
    /*preprog_blocks=*/1,
    "PreProgram (BB-table) Block # %d ",
    /*short_texts=*/false,
    /*logs_mapping_always=*/true,
    /*logs_mapped_blocks=*/true,
    /*marks_unmoved_not_used=*/false,
    /*accepts_mirror=*/false,
    NfcBbtFamily::OWN_ENABLE_IF_DEBUG,
    NfcBbtFamily::INTERLEAVED,
    NfcBbtFamily::CODE_HAMMING_V1,
    linuxbbt::MapPlacement::TwoSectors,
    "BBMgr_MPF_MECC-",
    /*details_to_event_log=*/true,
    /*own_template=*/false,
};

}  // namespace

using BBMgr_MPF_MECC = BBMgr_NfcBbtMember<kBBMgr_MPF_MECC>;

BB_REGISTER_SCHEME("MPF MECC", 234, ConstructIn<BBMgr_MPF_MECC>);
