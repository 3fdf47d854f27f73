// Placeholders for the operations whose own source files are not in the
// module yet: each reports "not supported". They are weak, so the real
// operation replaces its placeholder at link time; remove an entry once its
// operation exists.
#include "frame/LM_Phapi.h"
#include "stdnand/StdNand.h"

namespace {

int NotYet(uint16_t line) {
    LM_Phapi::ExceptionThrow(ERR_NOT_SUPPORTED, line, __FILE_NAME__, nullptr);
    return ALG_NOT_SUPPORTED;
}

}  // namespace

#define STDNAND_PENDING __attribute__((weak))

STDNAND_PENDING int StdNand::Program(ImagePageInfo&) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::Verify(ImagePageInfo&) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::Read(ImagePageInfo&) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::BlankCheck() { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::ProgStatusCheck() { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::PreProgVeriBlocks() { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::BlankCheckOTP() { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::ProgramOTP(ImagePageInfo&) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::VerifyOTP(ImagePageInfo&) { return NotYet(__LINE__); }
STDNAND_PENDING int StdNand::ReadOTP(ImagePageInfo&) { return NotYet(__LINE__); }
