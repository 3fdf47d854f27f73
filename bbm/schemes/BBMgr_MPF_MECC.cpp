// "MPF MECC" (ID 234): the i.MX35 table scheme with the 24-bit Hamming code
// on the table's two sectors instead of Reed-Solomon.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

constexpr NfcBbtFamily kBBMgr_MPF_MECC = [] {
    NfcBbtFamily family;
    family.startup_format = "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d";
    family.debug = NfcBbtFamily::DEBUG_ONCE;
    family.bbt_switch = true;
    family.length_error = "Partition length exceeds partition size.";
    family.program = NfcBbtFamily::PROGRAM_LAST_FROM_END;
    family.skip = NfcBbtFamily::SKIP_BY_SWITCH;
    family.preprog_blocks = 1;
    family.preprog_format = "PreProgram (BB-table) Block # %d ";
    family.logs_mapping_always = true;
    family.logs_mapped_blocks = true;
    family.own_mark = NfcBbtFamily::OWN_ENABLE_IF_DEBUG;
    family.layout = NfcBbtFamily::INTERLEAVED;
    family.code = NfcBbtFamily::CODE_HAMMING_V1;
    family.map_placement = linuxbbt::MapPlacement::TwoSectors;
    family.search_prefix = "BBMgr_MPF_MECC-";
    family.details_to_event_log = true;
    return family;
}();

}  // namespace

using BBMgr_MPF_MECC = BBMgr_NfcBbtMember<kBBMgr_MPF_MECC>;

BB_REGISTER_SCHEME("MPF MECC", 234, ConstructIn<BBMgr_MPF_MECC>);
