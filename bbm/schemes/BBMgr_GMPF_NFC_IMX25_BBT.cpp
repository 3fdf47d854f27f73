// "Generic MPF NFC IMX25 BBT" (ID 252): the partitioned controller table
// scheme whose last four logical blocks go onto the top good blocks (at most
// four down), with main and mirror tables on the top two in the interleaved
// layout and the i.MX25 Reed-Solomon code; pages 1 and up of the table blocks
// are programmed erased. It logs to the debug output only.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

const NfcBbtFamily kBBMgr_GMPF_NFC_IMX25_BBT = {
    nullptr,
    NfcBbtFamily::DEBUG_NEVER,
    /*bbt_switch=*/false,
    /*checks_unused=*/false,
    "Partition length exceeds part size.",
    /*needs_table_room=*/false,
    NfcBbtFamily::PROGRAM_LAST_TOP_FOUR,
    NfcBbtFamily::SKIP_ALL_BUT_LAST,
    NfcBbtFamily::PLACE_TOP_FOUR,
    /*table_blocks=*/2,
    /*preprog_blocks=*/0,
    "PreProgram (BB-table) Block # %d ",
    /*short_texts=*/true,
    /*logs_mapping_always=*/false,
    /*logs_mapped_blocks=*/false,
    /*marks_unmoved_not_used=*/false,
    /*accepts_mirror=*/false,
    NfcBbtFamily::OWN_ENABLE_READ_BLOCK,
    NfcBbtFamily::INTERLEAVED,
    NfcBbtFamily::CODE_RS_IMX25,
    linuxbbt::MapPlacement::TwoSectors,
    "GMPF_NFC_IMX25-",
    /*details_to_event_log=*/false,
    /*own_template=*/true,
};

}  // namespace

using BBMgr_GMPF_NFC_IMX25_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX25_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC IMX25 BBT", 252, ConstructIn<BBMgr_GMPF_NFC_IMX25_BBT>);
