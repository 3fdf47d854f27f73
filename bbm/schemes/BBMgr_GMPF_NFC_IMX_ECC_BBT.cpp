// "Generic MPF NFC_IMX_ECC & BBT" (ID 173): the partitioned controller table
// scheme with one main table on the last partition's top good block, built on
// the image's page (which must carry the "Bbt0" template) in the map-first
// layout with the controller Hamming codes; all partitions but the last skipped.
#include "bbm/families/BBMgr_NfcBbtMPF.h"

namespace {

constexpr NfcBbtFamily kBBMgr_GMPF_NFC_IMX_ECC_BBT = [] {
    NfcBbtFamily family;
    family.startup_format = "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s";
    family.checks_unused = true;
    family.table_blocks = 1;
    family.preprog_blocks = 1;
    family.preprog_format = "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ";
    family.logs_mapped_blocks = true;
    family.search_prefix = "GMPF_NFC_IMX_ECC-";
    family.details_to_event_log = true;
    return family;
}();

}  // namespace

using BBMgr_GMPF_NFC_IMX_ECC_BBT = BBMgr_NfcBbtMember<kBBMgr_GMPF_NFC_IMX_ECC_BBT>;

BB_REGISTER_SCHEME("Generic MPF NFC_IMX_ECC & BBT", 173, ConstructIn<BBMgr_GMPF_NFC_IMX_ECC_BBT>);
