// This build's device: a 16-bit NAND with maker 0xEC and device 0xB1, 1024
// blocks of 64 pages of 1024 + 32 words, at most 20 bad blocks, four address
// cycles, a two-cycle read and a reset before every program command.
#pragma once

#include "frame/DeviceRecords.h"
#include "stdnand/StdNand.h"

class CVAlgorithm;

namespace SAM_K521Hxxx_BGA {

constexpr int NUM_PINS = 130;
constexpr int NUM_SECTS = 2;

extern DEVPARMS _parms;
extern DEVPINS _pins[NUM_PINS];
extern DEVSECTORS _sects[NUM_SECTS];
extern StdNandParamsPins alg_params;

// The socket adapter this device file was made for.
constexpr uint32_t ADAPTER_NO = 1208;

// Brings the records back to their load-time values.
void LoadRecords();
// The device parameters as the module loads them.
const DEVPARMS& LoadTimeParms();

}  // namespace SAM_K521Hxxx_BGA

// The module's algorithm: StdNand built from this build's records, as its
// CVAlgorithm view; NULL when it cannot be created.
CVAlgorithm* AlgoCreate();
