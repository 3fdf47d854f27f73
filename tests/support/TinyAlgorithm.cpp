/*
 * Supplies the fixed device tables that every TinyAlg hands to FlashAlg64, and two creators, of
 * which CreateTinyAlgInPool goes through CreateInPool to build the object by placement new in a
 * buffer from LM_Phapi.
 */
#include "support/TinyAlgorithm.h"

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace test {

DEVPARMS TinyAlg::parms = [] {
    DEVPARMS p{};
    p.mfr_id = 0xEC;
    p.dev_id = 0xB1;
    p.data_width = 16;
    p.num_sectors = 1024;
    p.supply_a = 330;
    p.supply_b = 180;
    p.supply_c = 0;
    return p;
}();
DEVPINS TinyAlg::pins[2] = {{187, 1}, {31, 0}};
DEVSECTORS TinyAlg::sects[1] = {{0, 0x107FF}};
int TinyAlg::destructions = 0;

TinyAlg::TinyAlg(AlgorithmTypes::ALGO_TYPE_E kind) : FlashAlg64(&parms, pins, sects, nullptr, nullptr, kind) {}

TinyAlg::~TinyAlg() {
    ++destructions;
    dbgprintf("TinyAlg: dtor\n");
}

TinyAlg* TinyAlg::CreateInPool(AlgorithmTypes::ALGO_TYPE_E kind) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(TinyAlg));
    // Without a buffer nothing is constructed or marked.
    if (mem == nullptr) return nullptr;
    TinyAlg* alg = new (mem) TinyAlg(kind);
    // ORed into m_algo_type, so the kind's bits stay set.
    alg->MarkInPool();
    return alg;
}

CVAlgorithm* CreateTinyAlgInPool() { return TinyAlg::CreateInPool()->View(); }

CVAlgorithm* CreateNothing() { return nullptr; }

}  // namespace test
