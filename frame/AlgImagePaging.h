// Operations on an image window: program, verify and read take the part of the
// image that the host holds in memory for the call.
#pragma once

#include <cstdint>

#include "base/AlgorithmTypes.h"
#include "frame/DeviceRecords.h"

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;
    virtual int Program(ImagePageInfo& info) = 0;
    virtual int Verify(ImagePageInfo& info) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& info) = 0;
    // True only for ALG_SUPPORT_IMAGE_PAGING; *out is set to NULL when given.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out);

protected:
    uint32_t m_unused_word = 0;  // host's; neither set nor read here
};
