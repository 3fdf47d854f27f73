// Runs the nandprog command line of this build and collects what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace test {

struct Command {
    int status;       // exit status; -1 when it did not exit
    std::string out;  // stdout, and stderr after it when `with_stderr`
};

inline Command RunNandprog(const std::string& args, bool with_stderr = true) {
    const std::string cmd = std::string(NANDPROG_PATH) + " " + args + (with_stderr ? " 2>&1" : " 2>/dev/null");
    Command c{-1, std::string()};
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return c;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) c.out.append(buf, n);
    const int raw = ::pclose(pipe);
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return c;
}

// Writes `text` to `path` and returns the path.
inline std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace test
