// The class an algorithm derives from: image-window operations, flash
// operations and 64-bit descriptions in one object. Its FlashAlg part is the
// CVAlgorithm view handed to the host. Defaults are inline in include/FlashAlg64.h.
#pragma once

#include "frame/Alg64.h"
#include "frame/AlgImagePaging.h"
#include "frame/FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    // Image-window operations.
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& info) override;
    virtual int ReadSecProt();
    // The flash operations without a window stay FlashAlg's.
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    int PowerUp() override;
    int PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    int Function1(void* arg, int n) override;
    int Function2(void* arg, int n) override;
    int Function3(void* arg, int n) override;
    int Op1(void* arg, int n) override;
    int Op2(void* arg, int n) override;
    int Op3(void* arg, int n) override;
    int EraseBlock(int block) override;
    int ProgramBlock(int block) override;
    int ProtectBlock(int block) override;
    ~FlashAlg64() override = default;

    // The host's view of this object.
    CVAlgorithm* View() { return static_cast<FlashAlg*>(this); }

protected:
    // The algorithm's constructors build the three parts.
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
               AlgorithmTypes::ALGO_TYPE_E algo_type)
        : FlashAlg(parms, pins, sects, algo_type, PROG_API_FLASH), Alg64(groups, parms64) {}
};

#include "include/FlashAlg64.h"
