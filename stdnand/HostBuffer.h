// A host heap block held for the length of one operation: it goes back to
// the host on every way out of the operation, also when an error raised
// through the host unwinds it.
#pragma once

#include <cstdint>

#include "platform/progapi.h"

class HostBuffer {
public:
    HostBuffer(FlashProgAPI* host, uint32_t bytes) : m_host(host), m_p(static_cast<uint8_t*>(host->Malloc(bytes))) {}
    ~HostBuffer() {
        if (m_p != nullptr) m_host->Free(m_p);
    }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    // NULL when the host had no memory.
    uint8_t* Data() const { return m_p; }

private:
    FlashProgAPI* m_host;
    uint8_t* m_p;
};
