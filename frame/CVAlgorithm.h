// Base of every algorithm: the host link, the device records, the algorithm
// and interface kinds, and the default power operations. The host holds a
// pointer to this part of the algorithm object and calls its operations.
#pragma once

#include <cstdint>

#include "base/AlgorithmTypes.h"
#include "frame/DeviceRecords.h"
#include "platform/progapi.h"

class CVAlgorithm {
public:
    static constexpr int NUM_HOST_ADDRS = 8;
    static constexpr uint32_t ALGO_KIND_MASK = 0xFFFF;

    CVAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    CVAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E algo_type, PROG_API_TYPE_E api_type);

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual int Initialize();
    virtual DEVPARMS* GetDevParms();
    virtual DEVPINS* GetDevPins();
    virtual uint32_t AlgoTypeGet();
    virtual PROG_API_TYPE_E APITypeGet();
    virtual int PowerUp();
    virtual int PowerDown();
    // Virtual so that an algorithm can be destroyed through this view.
    virtual ~CVAlgorithm() = default;

    // Destroys an algorithm by its kind (called by the module's process).
    static void AlgorithmDestruct(CVAlgorithm* alg);

protected:
    ProgAPI* m_prog_api_p;
    DEVPARMS* m_dev_parms_p;
    DEVPINS* m_dev_pins_p;
    uint32_t m_algo_type;  // ALGO_TYPE_E in bits 0-15, ALGO_TYPE_ALIGNED_BUF in bit 31
    PROG_API_TYPE_E m_api_type;
    // Base, gang port, base, gang port, base, gang port, compare register, compare-mask register.
    uint32_t m_host_addrs[NUM_HOST_ADDRS];
};
