// "Generic MPF NFC BBT ECC" (ID 220): the partitioned controller table scheme
// with main and mirror tables on the last partition's top good blocks, in the
// interleaved layout with the i.MX35 Reed-Solomon code on all four sectors;
// "BBT Enabled" not 0 takes the table blocks from the image instead.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

const NfcBbtFamily kBBMgr_GMPF_NFC_IMX35_BBT = {
    "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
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
    /*marks_unmoved_not_used=*/true,
    /*accepts_mirror=*/false,
    NfcBbtFamily::OWN_BY_LEVEL,
    NfcBbtFamily::INTERLEAVED,
    NfcBbtFamily::CODE_RS_IMX35,
    linuxbbt::MapPlacement::SkipSpares,
    "GMPF_NFC_BBT_ECC-",
    /*details_to_event_log=*/true,
    /*own_template=*/false,
};

}  // namespace

using BBMgr_GMPF_NFC_IMX35_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX35_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 220, ConstructIn<BBMgr_GMPF_NFC_IMX35_BBT>);
