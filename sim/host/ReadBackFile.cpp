#include "sim/host/ReadBackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sim {

namespace {

// Writes all of [data, data + n) at `offset`; false on an error.
bool WriteAt(int fd, const uint8_t* data, size_t n, size_t offset) {
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<size_t>(done);
    }
    return true;
}

// A name beside `path` that no other read-back of this process takes.
std::string PartialName(const std::string& path) {
    static std::atomic<unsigned> count{0};
    const std::filesystem::path p(path);
    const std::string name = "." + p.filename().string() + ".read-" + std::to_string(::getpid()) + "-" +
                             std::to_string(count++);
    return (p.parent_path() / name).string();
}

}  // namespace

ReadBackFile::ReadBackFile(std::string path, size_t bytes) : m_path(std::move(path)), m_bytes(bytes) {
    if (!OpenBeside()) m_memory = MakeLargePageArray<uint8_t>(m_bytes);  // untouched until windows fill it
}

ReadBackFile::~ReadBackFile() { Discard(); }

// A file beside the named one, where a rename can replace the named file by
// it as a plain write would have rewritten it: a regular file of ours with
// one link (whose mode the new file takes), or no file yet.
bool ReadBackFile::OpenBeside() {
    struct stat st {};
    mode_t mode = 0666;  // less the umask, as a new file gets
    bool existing = false;
    if (::lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) return false;
        mode = st.st_mode & 07777;
        existing = true;
    } else if (errno != ENOENT) {
        return false;
    }
    m_partial = PartialName(m_path);
    m_fd = ::open(m_partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) return false;
    if (existing && ::fchmod(m_fd, mode) != 0) {
        Discard();
        return false;
    }
    return true;
}

void ReadBackFile::Discard() {
    if (!Streams()) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_partial.c_str());
}

uint8_t* ReadBackFile::Window(size_t offset, size_t bytes) {
    m_offset = offset;
    m_window_bytes = bytes;
    if (!Streams()) {
        std::memset(m_memory.get() + offset, 0xFF, bytes);
        return m_memory.get() + offset;
    }
    m_window.assign(bytes, 0xFF);
    return m_window.data();
}

void ReadBackFile::Filled() {
    if (Streams() && !m_write_failed) m_write_failed = !WriteAt(m_fd, m_window.data(), m_window_bytes, m_offset);
}

bool ReadBackFile::Commit() {
    if (!Streams()) {
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_memory.get()), static_cast<std::streamsize>(m_bytes));
        return static_cast<bool>(out);
    }
    bool ok = !m_write_failed;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    ok = ok && ::rename(m_partial.c_str(), m_path.c_str()) == 0;
    if (!ok) ::unlink(m_partial.c_str());
    return ok;
}

}  // namespace sim
