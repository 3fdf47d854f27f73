// A small algorithm of the tests' own, derived from FlashAlg64 as a device
// algorithm is: it overrides nothing but its kind, so every flash operation is
// a default, and it counts its destructions.
#pragma once

#include <new>

#include "frame/FlashAlg64.h"

namespace test {

class TinyAlg : public FlashAlg64 {
public:
    explicit TinyAlg(AlgorithmTypes::ALGO_TYPE_E kind = AlgorithmTypes::ALGO_TYPE_STDNAND);
    ~TinyAlg() override;

    uint32_t AlgoTypeGet() override { return m_algo_type & ALGO_KIND_MASK; }
    uint32_t StoredTypeWord() const { return m_algo_type; }
    void MarkInPool() { m_algo_type |= AlgorithmTypes::ALGO_TYPE_ALIGNED_BUF; }
    FlashProgAPI* FlashApi() const { return m_flash_api_p; }
    const uint32_t* HostAddrs() const { return m_host_addrs; }

    // Built in the aligned buffer pool, as a device file builds its algorithm.
    static TinyAlg* CreateInPool(AlgorithmTypes::ALGO_TYPE_E kind = AlgorithmTypes::ALGO_TYPE_STDNAND);

    static DEVPARMS parms;
    static DEVPINS pins[2];
    static DEVSECTORS sects[1];
    static int destructions;
};

// Creators for the module's process.
CVAlgorithm* CreateTinyAlgInPool();
CVAlgorithm* CreateNothing();

}  // namespace test
