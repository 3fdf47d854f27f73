// The array of one NAND device: every page's main and spare words, in place.
//
// Storage is laid out block by block as the device's geometry gives it, in
// slabs of several blocks, each taken (untouched) the first time one of its
// pages is programmed. A slab taken after the one below it, as a device
// programmed block after block takes them, is on large pages where the
// system has them: a whole device then costs the kernel far less to touch
// and give back, while a device programmed here and there keeps the small
// pages that only its programmed pages take.
// A page that is erased is only a flag: its words are never read, and a
// device that is mostly erased takes few slabs and no time. Programming
// ANDs the data into the page where it lies (bits only go from 1 to 0); an
// erased page that a program leaves all ones stays erased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/LargePages.h"
#include "sim/nand/NandGeometry.h"

namespace sim {

class NandPageStore {
public:
    explicit NandPageStore(const NandGeometry& geometry);

    // The row's words, or null while it is erased (all ones).
    const uint16_t* Find(uint32_t row) const;
    bool Stored(uint32_t row) const { return m_stored[row] != 0; }
    // How many rows hold data.
    size_t Count() const { return m_count; }

    // ANDs `data` (a page of words) into the row.
    void Program(uint32_t row, const uint16_t* data);
    // The row holds exactly `data` from now on (erased when all ones).
    void Set(uint32_t row, const uint16_t* data);
    void Erase(uint32_t row);

private:
    bool AllOnes(const uint16_t* data) const;
    // Copies `data` to `words`; false when it is all ones.
    bool CopyUnlessAllOnes(const uint16_t* data, uint16_t* words) const;
    uint16_t* Words(uint32_t row);

    uint32_t m_page_words;
    uint32_t m_rows_per_slab;
    uint16_t m_ones;
    std::vector<LargePageArray<uint16_t>> m_slabs;  // null until a page of it is programmed
    std::vector<uint8_t> m_stored;                  // by row
    size_t m_count = 0;
};

}  // namespace sim
