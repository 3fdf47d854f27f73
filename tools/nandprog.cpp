// nandprog: runs a job of the module on the simulated programmer.
//
// For now `run` performs the module's life as the host sees it: load, link,
// destroy, unload, and prints what happened. Exit status: 0 when the job ran,
// 2 when it could not run (no algorithm, an error raised through the host).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "sim/host/SimProgrammer.h"

namespace {

constexpr int EXIT_JOB_RAN = 0;
constexpr int EXIT_JOB_NOT_RUN = 2;

void PrintLines(const char* title, const std::vector<std::string>& lines) {
    std::printf("%s:\n", title);
    if (lines.empty()) std::printf("  (none)\n");
    for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

int RunJob(const std::string& job_file) {
    if (!job_file.empty()) {
        std::fprintf(stderr, "nandprog: job files are not read yet: %s\n", job_file.c_str());
        return EXIT_JOB_NOT_RUN;
    }
    sim::SimProgrammer programmer;
    programmer.Load();
    sim::LinkResult link = programmer.Link();
    int status = EXIT_JOB_RAN;
    if (link.answered) {
        std::printf("link: answered, algorithm at %p\n", static_cast<void*>(link.algorithm));
        bool destroyed = programmer.Destroy();
        std::printf("destroy: %s\n", destroyed ? "answered" : "not answered");
        if (!destroyed) status = EXIT_JOB_NOT_RUN;
    } else {
        std::printf("link: not answered (%s)\n", link.module_error ? sim::DescribeException(link.module_error).c_str()
                                                                    : "the module has no algorithm: AlgoCreate gave none");
        status = EXIT_JOB_NOT_RUN;
    }
    programmer.Unload();
    std::printf("simulated time: %llu ns\n", static_cast<unsigned long long>(programmer.Clock().NowNs()));
    PrintLines("debug output", programmer.Kernel().DebugLines());
    PrintLines("event log", programmer.Host().EventLog());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs NAND programming jobs on the simulated programmer"};
    app.require_subcommand(1);
    std::string job_file;
    CLI::App* run = app.add_subcommand("run", "run a job (the built-in default job without a file)");
    run->add_option("job", job_file, "job file (JSON)");
    CLI11_PARSE(app, argc, argv);
    try {
        return RunJob(job_file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nandprog: %s\n", e.what());
        return EXIT_JOB_NOT_RUN;
    }
}
