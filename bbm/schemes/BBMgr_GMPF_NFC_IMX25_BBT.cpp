// "Generic MPF NFC IMX25 BBT" (ID 252): the partitioned controller table
// scheme whose last four logical blocks go onto the top good blocks (at most
// four down), with main and mirror tables on the top two in the interleaved
// layout and the i.MX25 Reed-Solomon code; pages 1 and up of the table blocks
// are programmed erased. It logs to the debug output only.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

constexpr NfcBbtFamily kBBMgr_GMPF_NFC_IMX25_BBT = [] {
    NfcBbtFamily family;
    family.debug = NfcBbtFamily::DEBUG_NEVER;
    family.length_error = "Partition length exceeds part size.";
    family.program = NfcBbtFamily::PROGRAM_LAST_TOP_FOUR;
    family.placement = NfcBbtFamily::PLACE_TOP_FOUR;
    family.preprog_format = "PreProgram (BB-table) Block # %d ";
    family.short_texts = true;
    family.own_mark = NfcBbtFamily::OWN_ENABLE_READ_BLOCK;
    family.layout = NfcBbtFamily::INTERLEAVED;
    family.code = NfcBbtFamily::CODE_RS_IMX25;
    family.map_placement = linuxbbt::MapPlacement::TwoSectors;
    family.search_prefix = "GMPF_NFC_IMX25-";
    family.own_template = true;
    return family;
}();

}  // namespace

using BBMgr_GMPF_NFC_IMX25_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX25_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC IMX25 BBT", 252, ConstructIn<BBMgr_GMPF_NFC_IMX25_BBT>);
