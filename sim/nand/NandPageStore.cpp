#include "sim/nand/NandPageStore.h"

#include <algorithm>

namespace sim {

NandPageStore::NandPageStore(const NandGeometry& g)
    : m_page_words(g.PageWords()),
      m_pages_per_block(g.pages_per_block),
      m_ones(g.WordMask()),
      m_blocks(g.blocks),
      m_stored(g.Rows(), 0) {}

bool NandPageStore::AllOnes(const uint16_t* data) const {
    return std::all_of(data, data + m_page_words, [this](uint16_t w) { return w == m_ones; });
}

uint16_t* NandPageStore::Words(uint32_t row) {
    std::unique_ptr<uint16_t[]>& block = m_blocks[row / m_pages_per_block];
    // Left uninitialised: a page's words are written when it is first stored.
    if (!block) block.reset(new uint16_t[size_t{m_pages_per_block} * m_page_words]);
    return block.get() + size_t{row % m_pages_per_block} * m_page_words;
}

const uint16_t* NandPageStore::Find(uint32_t row) const {
    if (!Stored(row)) return nullptr;
    return m_blocks[row / m_pages_per_block].get() + size_t{row % m_pages_per_block} * m_page_words;
}

void NandPageStore::Program(uint32_t row, const uint16_t* data) {
    if (Stored(row)) {
        uint16_t* words = Words(row);
        for (uint32_t i = 0; i < m_page_words; ++i) words[i] &= data[i];
        return;
    }
    if (AllOnes(data)) return;
    std::copy(data, data + m_page_words, Words(row));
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
