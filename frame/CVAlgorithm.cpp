#include "frame/CVAlgorithm.h"

#include "frame/FlashAlg64.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

enum HostAddrSlot { BASE_1, GANG_1, BASE_2, GANG_2, BASE_3, GANG_3, COMPARE, COMPARE_MASK };

}  // namespace

CVAlgorithm::CVAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : CVAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_BASE, PROG_API_BASE) {}

CVAlgorithm::CVAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E algo_type,
                         PROG_API_TYPE_E api_type)
    : m_prog_api_p(nullptr),
      m_dev_parms_p(parms),
      m_dev_pins_p(pins),
      m_algo_type(algo_type),
      m_api_type(api_type),
      m_host_addrs{} {
    dbgprintf("CVAlgorithm Constructed\n");
}

void CVAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_prog_api_p = api;
    // The host object is the full FlashProgAPI; the module registers it unchanged.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

int CVAlgorithm::Initialize() {
    if (m_prog_api_p == nullptr) return ALG_OK;
    uint32_t base = m_prog_api_p->BaseAddrGet();
    uint32_t gang = m_prog_api_p->GangSktBaseAddrGet();
    m_host_addrs[BASE_1] = m_host_addrs[BASE_2] = m_host_addrs[BASE_3] = base;
    m_host_addrs[GANG_1] = m_host_addrs[GANG_2] = m_host_addrs[GANG_3] = gang;
    m_host_addrs[COMPARE] = m_prog_api_p->CompareAddrGet();
    m_host_addrs[COMPARE_MASK] = m_prog_api_p->AuxPortAddrGet();
    dbgprintf("CVAlgorithm Initialized\n");
    return ALG_OK;
}

DEVPARMS* CVAlgorithm::GetDevParms() { return m_dev_parms_p; }
DEVPINS* CVAlgorithm::GetDevPins() { return m_dev_pins_p; }
uint32_t CVAlgorithm::AlgoTypeGet() { return m_algo_type; }
PROG_API_TYPE_E CVAlgorithm::APITypeGet() { return m_api_type; }

int CVAlgorithm::PowerUp() {
    if (m_prog_api_p == nullptr || m_dev_parms_p == nullptr) return ALG_OK;
    m_prog_api_p->SupplyASet(m_dev_parms_p->supply_a, 1);
    m_prog_api_p->SupplyBSet(m_dev_parms_p->supply_b, 1);
    m_prog_api_p->SupplyCSet(m_dev_parms_p->supply_c, 1);
    return ALG_OK;
}

int CVAlgorithm::PowerDown() {
    if (m_prog_api_p == nullptr) return ALG_OK;
    m_prog_api_p->SupplyASet(0, 1);
    m_prog_api_p->SupplyBSet(0, 1);
    m_prog_api_p->SupplyCSet(0, 1);
    return ALG_OK;
}

void CVAlgorithm::AlgorithmDestruct(CVAlgorithm* alg) {
    if (alg == nullptr) return;
    uint32_t stored = alg->m_algo_type;
    switch (alg->AlgoTypeGet() & ALGO_KIND_MASK) {
        case AlgorithmTypes::ALGO_TYPE_3:
        case AlgorithmTypes::ALGO_TYPE_4:
            delete alg;
            break;
        case AlgorithmTypes::ALGO_TYPE_STDNAND:
        case AlgorithmTypes::ALGO_TYPE_8:
        case AlgorithmTypes::ALGO_TYPE_9: {
            FlashAlg64* full = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));
            if ((stored & AlgorithmTypes::ALGO_TYPE_ALIGNED_BUF) != 0) {
                dbgprintf("CVAlg Destruct: manual delete from LM_Phapi buffer\n");
                full->~FlashAlg64();
                LM_Phapi::AlignedBufFree(full);
            } else {
                delete full;
            }
            break;
        }
        case AlgorithmTypes::ALGO_TYPE_6:
            delete static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));
            break;
        default:
            break;
    }
}

// --- FlashAlg ------------------------------------------------------------------

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects)
    : FlashAlg(parms, pins, sects, AlgorithmTypes::ALGO_TYPE_FLASH, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, AlgorithmTypes::ALGO_TYPE_E algo_type,
                   PROG_API_TYPE_E api_type)
    : CVAlgorithm(parms, pins, algo_type, api_type), m_flash_api_p(nullptr), m_unused_words{}, m_dev_sectors_p(sects) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    CVAlgorithm::ProgApiPtrSet(api);
    m_flash_api_p = static_cast<FlashProgAPI*>(api);
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_dev_sectors_p; }

uint32_t FlashAlg::GetNumSectors() { return m_dev_parms_p != nullptr ? m_dev_parms_p->num_sectors : 0; }

namespace {

const char* const kNotSupported = "operation not supported by this algorithm";

}  // namespace

void FlashAlg::NotSupported(uint16_t line, const char* file) {
    if (m_flash_api_p != nullptr) m_flash_api_p->ExceptionThrow(ERR_NOT_SUPPORTED, line, file, kNotSupported);
    // Not linked yet: the facade prints the error to the debug output.
    LM_Phapi::ExceptionThrow(ERR_NOT_SUPPORTED, line, file, kNotSupported);
}

// --- AlgImagePaging --------------------------------------------------------------

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
}
