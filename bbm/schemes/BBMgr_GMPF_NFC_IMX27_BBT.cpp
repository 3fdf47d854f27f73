// "Generic MPF IMX27 BBT" (ID 270): the partitioned controller table scheme
// with main and mirror tables on the first two good blocks of the device's
// last four, on blank pages in the map-first layout with the controller
// Hamming codes (only page 0 of the table blocks is programmed); every
// partition skipped; a mirror counts at read-back where no main table is.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

const NfcBbtFamily kBBMgr_GMPF_NFC_IMX27_BBT = {
    "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s",
    NfcBbtFamily::DEBUG_EACH_USE,
    /*bbt_switch=*/false,
    /*checks_unused=*/true,
    /*length_error=*/nullptr,
    /*needs_table_room=*/true,
    NfcBbtFamily::PROGRAM_DATA_AND_TOP,
    NfcBbtFamily::SKIP_ALL,
    NfcBbtFamily::PLACE_TOP_TWO,
    /*table_blocks=*/2,
    /*preprog_blocks=*/2,
    "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ",
    /*short_texts=*/false,
    /*logs_mapping_always=*/false,
    /*logs_mapped_blocks=*/false,
    /*marks_unmoved_not_used=*/false,
    /*accepts_mirror=*/true,
    NfcBbtFamily::OWN_BY_LEVEL,
    NfcBbtFamily::MAP_FIRST,
    NfcBbtFamily::CODE_HAMMING_3BYTE,
    linuxbbt::MapPlacement::Contiguous,
    "GMPF_NFC_IMX_ECC-",
    /*details_to_event_log=*/true,
    /*own_template=*/false,
};

}  // namespace

using BBMgr_GMPF_NFC_IMX27_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX27_BBT>;

BB_REGISTER_SCHEME("Generic MPF IMX27 BBT", 270, ConstructIn<BBMgr_GMPF_NFC_IMX27_BBT>);
