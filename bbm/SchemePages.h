// Pages that a scheme generates itself (bad-block lists, tables, headers,
// marker pages): buffers from the host heap that the scheme builds and hands
// to StdNand, one per DUT or one for all sockets. A generated page never
// overwrites the host's image window.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class SchemePages {
public:
    // Allocates buffers 0 to count - 1 that are still missing, `bytes` each,
    // filled with `fill`; existing buffers stay as they are. A refused host
    // allocation is error 553 with `failure_text`.
    void Allocate(FlashProgAPI* host, int count, uint32_t bytes, uint8_t fill,
                  const char* failure_text = "Host memory for the scheme's pages not available");
    // Returns every buffer to the host heap.
    void Release(FlashProgAPI* host);

    uint8_t* operator[](int i) const { return m_page[i]; }
    uint32_t Bytes() const { return m_bytes; }
    void Fill(int i, uint8_t value) const;

    // Buffer i serves DUT i.
    void HandOutPerDut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const;
    // Buffer i serves every socket.
    void HandOutCommon(int i, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const;

private:
    uint8_t* m_page[MAX_SOCKET_NUM] = {};
    uint32_t m_bytes = 0;
};

// Error 553: the host heap cannot supply a scheme's tables (`text`, or a text of ours).
[[noreturn]] void FailAllocation(const char* text = nullptr);

// One array of `T` per DUT from the host heap (per-socket block maps and the
// like), returned with Release.
template <class T>
class DutArrays {
public:
    // Allocates the arrays still missing, `count` entries each, every entry `fill`;
    // a refused host allocation is error 553 (with `failure_text` when given).
    void Allocate(FlashProgAPI* host, uint32_t count, T fill, const char* failure_text = nullptr) {
        for (auto& array : m_array) {
            if (array == nullptr) array = static_cast<T*>(host->Malloc(static_cast<uint32_t>(count * sizeof(T))));
            if (array == nullptr) FailAllocation(failure_text);
        }
        m_count = count;
        Fill(fill);
    }
    void Release(FlashProgAPI* host) {
        for (auto& array : m_array) {
            if (array != nullptr) host->Free(array);
            array = nullptr;
        }
    }
    void Fill(T value) const {
        for (T* array : m_array)
            for (uint32_t k = 0; k < m_count; ++k) array[k] = value;
    }
    T* operator[](int dut) const { return m_array[dut]; }

private:
    T* m_array[MAX_SOCKET_NUM] = {};
    uint32_t m_count = 0;
};

// Switches off in the host's program list every enabled block below `count`
// that no DUT's map places (`unmapped` on all four), so that no image block
// is sent to a block of the translation's choosing; commits when it changed
// any. Returns the number switched off.
uint32_t SwitchOffUnplacedBlocks(FlashProgAPI* host, const DutArrays<uint32_t>& map, uint32_t count,
                                 uint32_t unmapped);

// The host work space when it holds at least `need` bytes; otherwise error 545
// "Work Space not large enough, check Database !!!".
uint8_t* WorkSpaceOfAtLeast(FlashProgAPI* host, uint32_t need);
