// The image that Read returns, on its way to the file that --read names.
//
// Read fills the image window by window. Each window is written out as soon
// as Read has filled it, into a file beside the named one that takes the
// name only when the read-back is committed: the image read back is never
// held in memory whole, and a Read that fails leaves the named file as it was.
// Where a rename would change what the name is (a device, a pipe, a link, a
// file with other links or another owner) or no file can be made beside it,
// the windows are kept in memory and the named file written at the commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/LargePages.h"

namespace sim {

class ReadBackFile {
public:
    // For an image read back of `bytes` bytes, to go to `path`.
    ReadBackFile(std::string path, size_t bytes);
    // Without a commit the named file stays as it was.
    ~ReadBackFile();
    ReadBackFile(const ReadBackFile&) = delete;
    ReadBackFile& operator=(const ReadBackFile&) = delete;

    // The memory Read fills with the `bytes` bytes from image offset
    // `offset`, erased (0xFF); windows come in order and do not overlap.
    uint8_t* Window(size_t offset, size_t bytes);
    // Read has filled the window last given.
    void Filled();
    // The named file holds the image read back; false when it cannot be written.
    bool Commit();

private:
    bool Streams() const { return m_fd >= 0; }
    bool OpenBeside();
    void Discard();

    std::string m_path;
    size_t m_bytes;
    std::string m_partial;  // the file beside the named one while it streams
    int m_fd = -1;
    bool m_write_failed = false;
    std::vector<uint8_t> m_window;     // the window given, while it streams
    LargePageArray<uint8_t> m_memory;  // the whole image, when it does not
    size_t m_offset = 0;               // of the window given
    size_t m_window_bytes = 0;
};

}  // namespace sim
