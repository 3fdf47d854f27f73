// Runs the nandprog command line of this build (or another command) and
// collects what it prints.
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

// Runs a shell command line and collects its stdout.
inline Command RunCommand(const std::string& cmd) {
    Command c{-1, std::string()};
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return c;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) c.out.append(buf, n);
    const int raw = ::pclose(pipe);
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return c;
}

inline Command RunNandprog(const std::string& args, bool with_stderr = true) {
    return RunCommand(std::string(NANDPROG_PATH) + " " + args + (with_stderr ? " 2>&1" : " 2>/dev/null"));
}

// Writes `text` to `path` and returns the path.
inline std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace test
