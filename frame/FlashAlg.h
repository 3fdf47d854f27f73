// The flash operations of an algorithm. Every operation that an algorithm does
// not override reports "not supported" (error 33) to the host; those defaults
// are inline in include/FlashAlg.h.
#pragma once

#include <cstdint>

#include "frame/CVAlgorithm.h"

class FlashAlg : public CVAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects);

    void ProgApiPtrSet(ProgAPI* api) override;
    int PowerUp() override;
    int PowerDown() override;
    virtual bool IDCheck();
    virtual int BlankCheck();
    virtual int Erase();
    virtual int Program();
    virtual int Protect();
    virtual int Verify();
    virtual DEVSECTORS* GetDevSectors();
    virtual uint32_t GetNumSectors();
    virtual int Read();
    virtual int Function1(void* arg, int n);
    virtual int Function2(void* arg, int n);
    virtual int Function3(void* arg, int n);
    virtual int Op1(void* arg, int n);
    virtual int Op2(void* arg, int n);
    virtual int Op3(void* arg, int n);
    virtual int EraseBlock(int block);
    virtual int ProgramBlock(int block);
    virtual int ProtectBlock(int block);
    ~FlashAlg() override = default;

protected:
    // For algorithms of their own kind (StdNand builds its bases this way).
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, AlgorithmTypes::ALGO_TYPE_E algo_type,
             PROG_API_TYPE_E api_type);
    // Reports error 33 for a default operation at its line of the defaults file.
    void NotSupported(uint16_t line, const char* file);

    FlashProgAPI* m_flash_api_p;
    uint32_t m_unused_words[6];  // host's; neither set nor read here
    DEVSECTORS* m_dev_sectors_p;
};

#include "include/FlashAlg.h"
