// "Generic MPF IMX27 BBT" (ID 270): the partitioned controller table scheme
// with main and mirror tables on the first two good blocks of the device's
// last four, on blank pages in the map-first layout with the controller
// Hamming codes (only page 0 of the table blocks is programmed); every
// partition skipped; a mirror counts at read-back where no main table is.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

constexpr NfcBbtFamily kBBMgr_GMPF_NFC_IMX27_BBT = [] {
    NfcBbtFamily family;
    family.startup_format = "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s";
    family.checks_unused = true;
    family.needs_table_room = true;
    family.program = NfcBbtFamily::PROGRAM_DATA_AND_TOP;
    family.skip = NfcBbtFamily::SKIP_ALL;
    family.placement = NfcBbtFamily::PLACE_TOP_TWO;
    family.preprog_blocks = 2;
    family.preprog_format = "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ";
    family.accepts_mirror = true;
    family.search_prefix = "GMPF_NFC_IMX_ECC-";
    family.details_to_event_log = true;
    return family;
}();

}  // namespace

using BBMgr_GMPF_NFC_IMX27_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX27_BBT>;

BB_REGISTER_SCHEME("Generic MPF IMX27 BBT", 270, ConstructIn<BBMgr_GMPF_NFC_IMX27_BBT>);
