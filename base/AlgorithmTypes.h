// Enumerations, operation results and error codes shared by the module and
// the host programming interface.
#pragma once

#include <cstdint>

struct AlgorithmTypes {
    // The device operation in failure reports and waits.
    enum DEV_OP_E {
        IDCHECK = 0,
        BLANKCHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        VERIFY = 5,
        READ = 6,
        BBSCAN = 7,
        NO_DEV_OP = 23,
    };

    enum ALGO_TYPE_E : uint32_t {
        ALGO_TYPE_BASE = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_3 = 3,
        ALGO_TYPE_4 = 4,
        ALGO_TYPE_STDNAND = 5,
        ALGO_TYPE_6 = 6,
        ALGO_TYPE_8 = 8,
        ALGO_TYPE_9 = 9,
    };
    // Bit 31 of the stored type word: the object lives in the aligned buffer pool.
    static constexpr uint32_t ALGO_TYPE_ALIGNED_BUF = 0x80000000u;

    enum ALG_SUPPORT_QUERY_E {
        ALG_SUPPORT_IMAGE_PAGING = 0,
        ALG_SUPPORT_QZ = 2,
    };

    // Oscillator frequency code, written unchanged into the pin mode register.
    enum OSC_FREQ_E : uint32_t {};
};

enum PROG_API_TYPE_E {
    PROG_API_BASE = 1,
    PROG_API_FLASH = 2,
};

// Operation results returned to the host.
enum ALG_RESULT_E {
    ALG_OK = 0,
    ALG_ABORTED = 1,
    ALG_NOT_SUPPORTED = 2,
    ALG_BLANKCHECK_FAIL = 3,
    ALG_PROGRAM_FAIL = 6,
    ALG_ERASE_FAIL = 10,
    ALG_VERIFY_FAIL = 11,
    ALG_READ_FAIL = 12,
};

// Error codes passed to the host's ExceptionThrow.
enum ERR_CODE_E : uint32_t {
    ERR_ALIGNED_BUF = 31,
    ERR_INTERNAL = 32,
    ERR_NOT_SUPPORTED = 33,
    ERR_BOARD_UNKNOWN = 37,
    ERR_ARG_RANGE = 39,
    ERR_ADDR_RANGE = 40,
    ERR_IMAGE_SIZE = 41,
    ERR_WORKSPACE = 545,
    ERR_ALG_USAGE = 552,
    ERR_ALG_FAILURE = 553,
    ERR_QZ_STREAM = 689,
};

constexpr int MAX_SOCKET_NUM = 4;
