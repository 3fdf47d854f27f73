// Faults of one NAND device, as configuration: a test or a job file fills this
// plain record per socket and the device model behaves accordingly from then on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct NandPageRef {
    uint32_t block = 0;
    uint32_t page = 0;
};

// One bit that reads inverted on every read of its page (the array keeps it).
struct NandBitFlip {
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t word = 0;  // bus word in the page, main area first, then spare
    unsigned bit = 0;
};

// One factory mark word of a mark page: the page's bus word (main area first,
// then spare; bytes on x8 devices) and the value it holds.
struct NandMark {
    uint32_t word = 0;
    uint16_t value = 0x0000;
};

struct NandFaults {
    bool absent = false;        // no device in the socket: nothing answers, the bus floats
    bool write_protect = false; // program and erase do nothing; status bit 7 reads 0
    bool stuck_busy = false;    // the first operation that makes the device busy never ends

    // Factory bad blocks: the mark word of each mark page holds `bad_mark_value`
    // in the delivered array. The mark is spare word `bad_mark_word` (default:
    // 0 on x16 devices, 5 on x8 devices, where the module looks by default).
    std::vector<uint32_t> bad_blocks;
    std::optional<uint32_t> bad_mark_word;
    std::vector<uint32_t> bad_mark_pages = {0, 1};
    uint16_t bad_mark_value = 0x0000;
    // When given, the marks each mark page of a factory bad block carries
    // instead of the one mark word: anywhere on the page, spare or main area.
    std::vector<NandMark> bad_marks;

    std::vector<uint32_t> fail_erase;          // blocks whose erase sets the fail bit and leaves them as they were
    std::vector<NandPageRef> fail_program;     // pages whose program sets the fail bit and leaves them as they were
    std::vector<NandBitFlip> bitflips;         // fixed flips, on every read
    uint32_t random_flips_per_read = 0;        // random flips in every page read, from `random_seed`
    uint64_t random_seed = 1;
    std::optional<std::vector<uint16_t>> id;   // the ID words answered instead of the device's own
};

}  // namespace sim
