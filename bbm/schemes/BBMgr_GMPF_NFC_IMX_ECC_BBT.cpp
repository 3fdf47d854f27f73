// "Generic MPF NFC_IMX_ECC & BBT" (ID 173): the partitioned controller table
// scheme with one main table on the last partition's top good block, built on
// the image's page (which must carry the "Bbt0" template) in the map-first
// layout with the controller Hamming codes; all partitions but the last skipped.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

const NfcBbtFamily kBBMgr_GMPF_NFC_IMX_ECC_BBT = {
    "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s",
    NfcBbtFamily::DEBUG_EACH_USE,
    /*bbt_switch=*/false,
    /*checks_unused=*/true,
    /*length_error=*/nullptr,
    /*needs_table_room=*/false,
    NfcBbtFamily::PROGRAM_DATA,
    NfcBbtFamily::SKIP_ALL_BUT_LAST,
    NfcBbtFamily::PLACE_TOP_OF_LAST,
    /*table_blocks=*/1,
    /*preprog_blocks=*/1,
    "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ",
    /*short_texts=*/false,
    /*logs_mapping_always=*/false,
    /*logs_mapped_blocks=*/true,
    /*marks_unmoved_not_used=*/false,
    /*accepts_mirror=*/false,
    NfcBbtFamily::OWN_BY_LEVEL,
    NfcBbtFamily::MAP_FIRST,
    NfcBbtFamily::CODE_HAMMING_3BYTE,
    linuxbbt::MapPlacement::Contiguous,
    "GMPF_NFC_IMX_ECC-",
    /*details_to_event_log=*/true,
    /*own_template=*/false,
};

}  // namespace

using BBMgr_GMPF_NFC_IMX_ECC_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX_ECC_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC_IMX_ECC & BBT", 173, ConstructIn<BBMgr_GMPF_NFC_IMX_ECC_BBT>);
