// "Generic MPF NFC BBT ECC" (ID 220): the partitioned controller table scheme
// with main and mirror tables on the last partition's top good blocks, in the
// interleaved layout with the i.MX35 Reed-Solomon code on all four sectors;
// "BBT Enabled" not 0 takes the table blocks from the image instead.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

constexpr NfcBbtFamily kBBMgr_GMPF_NFC_IMX35_BBT = [] {
    NfcBbtFamily family;
    family.startup_format = "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d";
    family.debug = NfcBbtFamily::DEBUG_ONCE;
    family.bbt_switch = true;
    family.length_error = "Partition length exceeds partition size.";
    family.program = NfcBbtFamily::PROGRAM_LAST_FROM_END;
    family.skip = NfcBbtFamily::SKIP_BY_SWITCH;
    family.preprog_blocks = 1;
    family.preprog_format = "PreProgram (BB-table) Block # %d ";
    family.logs_mapping_always = true;
    family.logs_mapped_blocks = true;
    family.marks_unmoved_not_used = true;
    family.layout = NfcBbtFamily::INTERLEAVED;
    family.code = NfcBbtFamily::CODE_RS_IMX35;
    family.map_placement = linuxbbt::MapPlacement::SkipSpares;
    family.search_prefix = "GMPF_NFC_BBT_ECC-";
    family.details_to_event_log = true;
    return family;
}();

}  // namespace

using BBMgr_GMPF_NFC_IMX35_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX35_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 220, ConstructIn<BBMgr_GMPF_NFC_IMX35_BBT>);
