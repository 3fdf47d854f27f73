// The signals of the host link. Every signal starts with its number; on the
// target they are 8 bytes (link) and 4 bytes (destroy) with 32-bit pointers,
// here the pointers are native and the buffers sizeof each layout.
#pragma once

#include "platform/ose.h"
#include "platform/progapi.h"

class CVAlgorithm;

constexpr SIGSELECT LM_ALG_LINK_SIG = 3;
constexpr SIGSELECT LM_ALG_DESTRUCT_SIG = 4;

// Host to module: the host programming interface.
struct LmAlgLinkRequest {
    SIGSELECT sigNo;
    ProgAPI* prog_api;
};

// Module to host: the algorithm as its CVAlgorithm part.
struct LmAlgLinkReply {
    SIGSELECT sigNo;
    CVAlgorithm* algorithm;
};

// Host to module, and the module's answer.
struct LmAlgDestructSig {
    SIGSELECT sigNo;
};

union SIGNAL {
    SIGSELECT sigNo;
    LmAlgLinkRequest link_request;
    LmAlgLinkReply link_reply;
    LmAlgDestructSig destruct;
};
