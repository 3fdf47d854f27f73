#include "sim/nand/NandPageStore.h"

#include <algorithm>

namespace sim {

namespace {

// About this much memory per slab: few allocations, and a device that is
// programmed in a corner only reserves a slab or two.
constexpr size_t SLAB_BYTES = size_t{8} << 20;

uint32_t RowsPerSlab(const NandGeometry& g) {
    const size_t block_bytes = size_t{g.pages_per_block} * g.PageWords() * sizeof(uint16_t);
    const size_t blocks = std::max<size_t>(1, SLAB_BYTES / block_bytes);
    return static_cast<uint32_t>(std::min<size_t>(blocks, g.blocks) * g.pages_per_block);
}

}  // namespace

NandPageStore::NandPageStore(const NandGeometry& g)
    : m_page_words(g.PageWords()),
      m_rows_per_slab(RowsPerSlab(g)),
      m_ones(g.WordMask()),
      m_slabs((g.Rows() + m_rows_per_slab - 1) / m_rows_per_slab),
      m_stored(g.Rows(), 0) {}

bool NandPageStore::AllOnes(const uint16_t* data) const {
    return std::all_of(data, data + m_page_words, [this](uint16_t w) { return w == m_ones; });
}

// Copies and checks in one pass; the words of a page left all ones are never
// read, as it stays a flag.
bool NandPageStore::CopyUnlessAllOnes(const uint16_t* data, uint16_t* words) const {
    uint16_t zeros = 0;
    for (uint32_t i = 0; i < m_page_words; ++i) {
        words[i] = data[i];
        zeros |= static_cast<uint16_t>(data[i] ^ m_ones);
    }
    return zeros != 0;
}

uint16_t* NandPageStore::Words(uint32_t row) {
    const size_t index = row / m_rows_per_slab;
    LargePageArray<uint16_t>& slab = m_slabs[index];
    // Left uninitialised: a page's words are written when it is first stored.
    if (!slab) {
        const bool in_order = index > 0 && m_slabs[index - 1];
        slab = MakeLargePageArray<uint16_t>(size_t{m_rows_per_slab} * m_page_words, in_order);
    }
    return slab.get() + size_t{row % m_rows_per_slab} * m_page_words;
}

const uint16_t* NandPageStore::Find(uint32_t row) const {
    if (!Stored(row)) return nullptr;
    return m_slabs[row / m_rows_per_slab].get() + size_t{row % m_rows_per_slab} * m_page_words;
}

void NandPageStore::Program(uint32_t row, const uint16_t* data) {
    if (Stored(row)) {
        uint16_t* words = Words(row);
        for (uint32_t i = 0; i < m_page_words; ++i) words[i] &= data[i];
        return;
    }
    if (!m_slabs[row / m_rows_per_slab]) {
        if (AllOnes(data)) return;  // no slab is taken for a page that stays erased
        std::copy(data, data + m_page_words, Words(row));
    } else if (!CopyUnlessAllOnes(data, Words(row))) {
        return;
    }
    m_stored[row] = 1;
    ++m_count;
}

void NandPageStore::Set(uint32_t row, const uint16_t* data) {
    Erase(row);
    Program(row, data);
}

void NandPageStore::Erase(uint32_t row) {
    if (!Stored(row)) return;
    m_stored[row] = 0;
    --m_count;
}

}  // namespace sim
