#include "bbm/schemes/BBMgr_QOJ_PKGV4C.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "ecc/Hamming512.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

BB_REGISTER_SCHEME("QOJ File System for PKGV4C", 146, ConstructIn<BBMgr_QOJ_PKGV4C>);

namespace {

constexpr uint32_t SECTOR_BYTES = 512;
constexpr uint32_t SECTORS = 4;
constexpr uint32_t CODE_BYTES = 3;
constexpr uint32_t FIRST_CODE_SPARE_BYTE = 11;
constexpr uint32_t SWAPPED_SPARE_BYTES = 64;

}  // namespace

BBMgr_QOJ_PKGV4C::~BBMgr_QOJ_PKGV4C() { dbgprintf("BBMgr_QOJ_PKGV4C:\tdtor\n"); }

void BBMgr_QOJ_PKGV4C::Initialize() {
    BadBlockMgr::Initialize();
    if (m_special_bbmark.Exists()) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device\tdata width specified niether 16\tnor\t8!?");
    // Spare positions 0, 1 and 5 judged by AND with compare mask 0xFF00, on x8 and x16 alike.
    m_special_bbmark.Create(m_flashapi_p, TEMPLATE_ENTRIES);
    for (uint32_t position : {0u, 1u, 5u}) m_special_bbmark.Set(position, SBM_AND_FF00);
    m_special_bbmark.Set(6, SBM_END);
}

bool BBMgr_QOJ_PKGV4C::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const uint32_t block = m_bad_blk_table[i][k].bad_blk;
            if (block != MBBS_BLOCK && block != IFBS_BLOCK) continue;
            // The DUT number here is the 1-based DUT index.
            if (FailSocketAtF(i, 0, 0, "\t%s block of DUT%d\tis bad\n", block == MBBS_BLOCK ? "MBBS" : "IFBS", i + 1))
                stop = true;
        }
    }
    return stop;
}

void BBMgr_QOJ_PKGV4C::SwapBuff(uint8_t* buffer, uint32_t length) {
    for (uint32_t k = 0; k + 1 < length; k += 2) std::swap(buffer[k], buffer[k + 1]);
}

void BBMgr_QOJ_PKGV4C::LLCalculateECC512(const uint8_t* data, uint8_t* code) { EccGen_S(data, code); }

bool BBMgr_QOJ_PKGV4C::CompareSpareValue(const uint8_t* page, const uint8_t* spare) {
    if (m_mainarea_sz_bytes < SECTORS * SECTOR_BYTES || m_spare_sz_bytes < SWAPPED_SPARE_BYTES)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "QOJ sector codes do not fit this device's page");
    // Work on copies: the caller's page stays as it is.
    uint8_t spare_bytes[SWAPPED_SPARE_BYTES];
    std::memcpy(spare_bytes, spare, sizeof spare_bytes);
    if (m_dev_word_size == 2) SwapBuff(spare_bytes, sizeof spare_bytes);
    for (uint32_t i = 0; i < SECTORS; ++i) {
        uint8_t sector[SECTOR_BYTES];
        std::memcpy(sector, page + i * SECTOR_BYTES, sizeof sector);
        if (m_dev_word_size == 2) SwapBuff(sector, sizeof sector);
        uint8_t code[CODE_BYTES];
        LLCalculateECC512(sector, code);
        if (std::memcmp(code, spare_bytes + FIRST_CODE_SPARE_BYTE + CODE_BYTES * i, CODE_BYTES) != 0) return false;
    }
    return true;
}
