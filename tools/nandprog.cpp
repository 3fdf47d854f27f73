// nandprog: runs a programming job of the module on the simulated programmer
// and reports it as an operator wants to see it: per-operation results and
// simulated time beside the devices' own limit, a per-socket table, the
// bad-block summary and the event log.
//
//   nandprog run [JOB.json] [--json] [--dump DIR [--dump-sockets 1,3] [--dump-blocks 0-99]]
//                [--log FILE] [--read FILE] [--image-out FILE]
//   nandprog devices
//   nandprog schemes [--json]
//   nandprog --version
//
// Exit status: 0 every socket passed, 1 a socket (or an operation) failed,
// 2 the job could not run (a bad job file, an error raised through the host).
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "sim/host/Job.h"
#include "sim/host/SchemeList.h"

namespace {

// main returns this for a command line that CLI11 rejects and for a std::exception that leaves a
// subcommand; when RunJob returns, the status comes from the result's ExitStatus() instead.
constexpr int EXIT_NOT_RUN = 2;

// Divides nanoseconds by a million and keeps three decimals, so 1234567 ns prints as "1.235 ms".
std::string Milliseconds(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
    return text;
}

// The address holds the block from bit 12 up and the page in the low 12 bits: 0x00005003 is block
// 5, page 3.
std::string FailureText(const sim::SocketFailure& f) {
    char text[128];
    std::snprintf(text, sizeof text, "%s at 0x%08X (block %u, page %u), data 0x%04X", sim::DevOpName(f.op).c_str(),
                  f.address, f.address >> 12, f.address & 0xFFF, f.data);
    // The reason is joined as a std::string, so its length is not bound by the 128-byte buffer.
    return f.reason.empty() ? text : text + (": " + f.reason);
}

// "1004-1022, 1030"
std::string BlockRanges(const std::vector<uint32_t>& blocks) {
    // Joins only neighbours that rise by exactly one, so the list must be ascending to give the
    // shortest text. For 4, 5, 6, 9 the first pass stops with end at 2 and writes "4-6", then k
    // moves to 3 and "9" follows: "4-6, 9". An empty list gives an empty text.
    std::string text;
    for (size_t k = 0; k < blocks.size();) {
        size_t end = k;
        while (end + 1 < blocks.size() && blocks[end + 1] == blocks[end] + 1) ++end;
        text += (text.empty() ? "" : ", ") + std::to_string(blocks[k]);
        if (end > k) text += "-" + std::to_string(blocks[end]);
        k = end + 1;
    }
    return text;
}

// What the job gave that the module never used, and image data written nowhere.
void PrintWarnings(const sim::JobResult& r) {
    // Warnings go to stderr, so that standard output under --json holds the JSON alone.
    for (const std::string& name : r.unused_settings)
        std::fprintf(stderr, "nandprog: warning: the module never asked for the setting \"%s\"\n", name.c_str());
    for (const std::string& name : r.unused_texts)
        std::fprintf(stderr, "nandprog: warning: the module never asked for the text \"%s\"\n", name.c_str());
    if (!r.unprogrammed_blocks.empty())
        std::fprintf(stderr, "nandprog: warning: %zu image block%s with data that no Program took, written nowhere: %s\n",
                     r.unprogrammed_blocks.size(), r.unprogrammed_blocks.size() == 1 ? "" : "s",
                     BlockRanges(r.unprogrammed_blocks).c_str());
}

// "x8, 2048+64 bytes a page, 64 pages, 1024 blocks, at most 20 bad blocks"
std::string DeviceLine(const DeviceFileEntry& file) {
    char text[160];
    // The bus width picks the unit: an 8-bit device counts its page in bytes, the others in words.
    std::snprintf(text, sizeof text, "x%u, %u+%u %s a page, %u pages, %u blocks, at most %u bad blocks",
                  file.BusWidth(), file.MainWords(), file.SpareWords(), file.BusWidth() == 8 ? "bytes" : "words",
                  file.Pages(), file.Blocks(), file.MaxBadBlocks());
    return text;
}

int ListDevices() {
    std::printf("%-18s %-4s %-18s %6s %7s %8s\n", "device", "bus", "page", "pages", "blocks", "bad max");
    for (const DeviceFileEntry& file : DeviceFiles()) {
        file.Load();
        const std::string page = std::to_string(file.MainWords()) + "+" + std::to_string(file.SpareWords()) +
                                 (file.BusWidth() == 8 ? " bytes" : " words");
        // The default device is recognised by its address, not its name, so the loop has to bind
        // references; a copied entry would never match.
        std::printf("%-18s x%-3u %-18s %6u %7u %8u%s\n", file.name, file.BusWidth(), page.c_str(), file.Pages(),
                    file.Blocks(), file.MaxBadBlocks(), &file == &BuildDeviceFile() ? "  (default)" : "");
    }
    return 0;
}

int ListSchemes(bool as_json) {
    const std::vector<sim::SchemeInfo> schemes = sim::RegisteredSchemes();
    // Returns before the heading is printed, as a table line would make the output invalid JSON.
    if (as_json) {
        std::printf("%s\n", sim::SchemesJson(schemes).c_str());
        return 0;
    }
    std::printf("%5s  %-48s %s\n", "ID", "name", "source file");
    for (const sim::SchemeInfo& s : schemes) std::printf("%5u  %-48s %s\n", s.id, s.name.c_str(), s.file.c_str());
    return 0;
}

void PrintReport(const sim::JobSpec& job, const sim::JobResult& r, bool log_to_file) {
    const DeviceFileEntry& device = sim::JobDeviceFile(job);
    std::printf("device: %s (%s)\n", device.name, DeviceLine(device).c_str());
    std::printf("job: FPGA 0x%04X revision %u, board %d, %zu operations\n", job.fpga_version, job.fpga_revision,
                job.board, job.operations.size());
    // The tables below are still printed after this line, with whatever results the job left.
    if (!r.ran) std::printf("the job could not run: %s\n", r.failure.c_str());
    std::printf("\n%-12s %-22s %14s %14s\n", "operation", "result", "simulated", "device limit");
    for (const sim::OperationResult& op : r.operations) {
        // A limit of 0 ns stands for no limit and shows as "-", not as "0.000 ms".
        std::printf("%-12s %-22s %14s %14s\n", op.name.c_str(), op.result_name.c_str(), Milliseconds(op.sim_ns).c_str(),
                    op.limit_ns != 0 ? Milliseconds(op.limit_ns).c_str() : "-");
        if (op.error) {
            // Works on a copy, as the result is const, and drops the trailing newlines because the
            // printf below ends the line itself.
            std::string message = op.error->message;
            while (!message.empty() && message.back() == '\n') message.pop_back();
            std::printf("  error %u at %s line %u: %s\n", op.error->code, op.error->file.c_str(), op.error->line,
                        message.c_str());
        }
        if (op.error && !op.error->reason.empty()) std::printf("  reason: %s\n", op.error->reason.c_str());
        if (!op.message.empty()) std::printf("  %s\n", op.message.c_str());
    }
    std::printf("\n%-7s %-7s %s\n", "socket", "status", "failures");
    // Sockets are numbered from 1 for the operator while the result arrays start at 0, so socket 1
    // is read from sockets[0].
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        const sim::SocketResult& sr = r.sockets[s - 1];
        std::printf("%-7d %-7s %s\n", s, sr.pass ? "pass" : "fail",
                    sr.failures.empty() ? "" : FailureText(sr.failures.front()).c_str());
        // The first failure shares the socket's row; the others go below it. Fifteen blanks stand
        // for the two 7-wide columns and the space between them, which keeps the failure texts
        // aligned.
        for (size_t k = 1; k < sr.failures.size(); ++k) std::printf("%-15s %s\n", "", FailureText(sr.failures[k]).c_str());
    }
    std::printf("\nbad blocks found at power-up:\n");
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        std::string list;
        for (uint32_t b : r.bad_blocks[s - 1]) list += (list.empty() ? "" : ", ") + std::to_string(b);
        std::printf("  socket %d: %s\n", s, list.empty() ? "none" : list.c_str());
    }
    if (!log_to_file) {
        std::printf("\nevent log:\n");
        for (const std::string& line : r.event_log) {
            // Strips both "\n" and "\r\n" endings, so that an entry takes one line here whether or
            // not it came with its own line end.
            std::string l = line;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            std::printf("  %s\n", l.c_str());
        }
    }
    std::printf("\ntotal simulated time %s; exit status %d\n", Milliseconds(r.total_ns).c_str(), r.ExitStatus());
}

// Opening the file truncates an older log. A failure to open becomes a JobError, which main
// reports with exit status 2.
void WriteLog(const std::string& path, const sim::JobResult& r) {
    std::ofstream out(path);
    if (!out) throw sim::JobError("cannot write the log file " + path);
    for (const std::string& line : r.event_log) {
        out << line;
        // Adds a line end only where the entry lacks one: "a\n" is written as it is, "b" becomes
        // "b\n".
        if (line.empty() || line.back() != '\n') out << '\n';
    }
}

// One line for a terminal: the running operation and a bar of the job's operations done.
std::string ProgressBar(const std::string& op, uint32_t done, uint32_t total) {
    constexpr uint32_t WIDTH = 28;
    // A total of 0 draws a full bar and avoids dividing by zero. Otherwise the division rounds
    // down: 3 of 8 gives 84 / 8 = 10 marks and 18 dots. `done` must not exceed `total`, since
    // WIDTH - filled is unsigned.
    const uint32_t filled = total == 0 ? WIDTH : done * WIDTH / total;
    char text[96];
    std::snprintf(text, sizeof text, "%-12s [%s%s] %u/%u", op.c_str(), std::string(filled, '#').c_str(),
                  std::string(WIDTH - filled, '.').c_str(), done, total);
    return text;
}

// The dump folder, made when it is missing.
void PrepareDumpDir(const std::string& dump_dir) {
    std::error_code ec;
    // Missing parent folders are made too. The system's message is added only when ec is set,
    // because create_directories can return false without an error.
    if (!std::filesystem::exists(dump_dir, ec) && !std::filesystem::create_directories(dump_dir, ec))
        throw sim::JobError("--dump: cannot create " + dump_dir + (ec ? ": " + ec.message() : ""));
    // Needed as a check of its own: a plain file of that name passes the exists test above.
    if (!std::filesystem::is_directory(dump_dir, ec)) throw sim::JobError("--dump: " + dump_dir + " is not a directory");
    if (access(dump_dir.c_str(), W_OK) != 0) throw sim::JobError("--dump: cannot write into " + dump_dir);
}

// "--dump-blocks 0-99" or "--dump-blocks 7": the first and last block dumped.
void ParseDumpBlocks(const std::string& text, sim::JobRunOptions& options) {
    // Without the option, the block range that JobRunOptions starts with stays in force.
    if (text.empty()) return;
    const size_t dash = text.find('-');
    // Block numbers take the job file's forms: decimal, or hexadecimal after 0x.
    auto number = [&](const std::string& part) {
        // The error is caught and thrown anew so that the message quotes the whole option text and
        // not just the half that failed.
        try {
            return static_cast<uint32_t>(sim::NumberText(part, "--dump-blocks", UINT32_MAX));
        } catch (const sim::JobError&) {
            throw sim::JobError("--dump-blocks: \"" + text + "\" is not a block or a range FIRST-LAST");
        }
    };
    // Splits at the first dash: "0-99" gives 0 and 99. For "7" dash is npos, so substr takes the
    // whole text and the last block is set equal to the first.
    options.dump_first_block = number(text.substr(0, dash));
    options.dump_last_block = dash == std::string::npos ? options.dump_first_block : number(text.substr(dash + 1));
}

// Whether `path` can be written, without creating it: a job whose Read fails
// leaves no read-back file behind.
bool CanWrite(const std::string& path) {
    std::error_code ec;
    // An existing file needs write permission on itself only. A folder would pass here as well,
    // which is why CheckOutputs rejects folders before it calls this.
    if (std::filesystem::exists(path, ec)) return access(path.c_str(), W_OK) == 0;
    // A new file needs write and search permission on its folder. A bare name such as "out.bin"
    // has an empty parent path, so the current folder is tested instead.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string dir = parent.empty() ? "." : parent.string();
    return std::filesystem::is_directory(dir, ec) && access(dir.c_str(), W_OK | X_OK) == 0;
}

// The output paths are checked before the job runs, so that none of its results is lost.
void CheckOutputs(const sim::JobSpec& job, const std::string& dump_dir, const std::string& log_file,
                  const std::string& read_file, const std::string& image_out) {
    std::error_code ec;
    // Goes first, so that with "--dump out --log out/run.log" the folder already exists when the
    // log path is checked.
    if (!dump_dir.empty()) PrepareDumpDir(dump_dir);
    // The first pair spells out its type because the list's element type is deduced from it; the
    // bare braces after it give none.
    for (const auto& [option, path] : {std::pair<const char*, std::string>{"--log", log_file}, {"--read", read_file},
                                       {"--image-out", image_out}}) {
        if (path.empty()) continue;
        if (std::filesystem::is_directory(path, ec)) throw sim::JobError(std::string(option) + ": " + path + " is a directory");
        if (!CanWrite(path)) throw sim::JobError(std::string(option) + ": cannot write " + path);
    }
    // Matches the operation name exactly, so that a read-back file is not asked of a job that
    // would never fill it.
    if (!read_file.empty() && std::find(job.operations.begin(), job.operations.end(), "Read") == job.operations.end())
        throw sim::JobError("--read: the job has no Read operation");
}

// The run's command line beyond the job file.
struct RunArgs {
    bool as_json = false;
    std::string dump_dir, log_file, read_file, image_out, dump_blocks;
    std::vector<int> dump_sockets;  // operator sockets; empty: all
};

// Everything that can be refused early (job file, block range, output paths) is handled before
// RunJob, so a mistyped option costs no simulated run. The log, the warnings and the report all
// come from the one result afterwards.
int Run(const std::string& job_file, const RunArgs& args) {
    const bool as_json = args.as_json;
    const std::string& log_file = args.log_file;
    sim::JobSpec job = job_file.empty() ? sim::DefaultJob() : sim::LoadJobFile(job_file);
    sim::JobRunOptions options;
    ParseDumpBlocks(args.dump_blocks, options);
    CheckOutputs(job, args.dump_dir, log_file, args.read_file, args.image_out);
    options.dump_dir = args.dump_dir;
    options.read_file = args.read_file;
    options.image_out = args.image_out;
    // An empty list leaves the default selection alone. Otherwise all are cleared first and the
    // named ones set: "1,3" sets indexes 0 and 2. The range check in main keeps s - 1 inside the
    // array, and a repeated number does no harm.
    if (!args.dump_sockets.empty()) {
        options.dump_sockets.fill(false);
        for (int s : args.dump_sockets) options.dump_sockets[s - 1] = true;
    }
    // The bar is drawn only on a terminal, so a redirected stderr does not collect carriage
    // returns.
    const bool progress = isatty(STDERR_FILENO) != 0 && !as_json;
    if (progress) {
        options.progress = [](const std::string& op, uint32_t done, uint32_t total) {
            // The carriage return without a newline makes each call overwrite the bar before it.
            std::fprintf(stderr, "\r%s", ProgressBar(op, done, total).c_str());
            std::fflush(stderr);
        };
    }
    sim::JobResult result = sim::RunJob(job, options);
    // Wipes the bar with blanks and brings the cursor back to the first column, so that later
    // output does not run on from it. The width is measured on a sample bar (47 columns) and so
    // follows a change of WIDTH.
    if (progress) std::fprintf(stderr, "\r%*s\r", static_cast<int>(ProgressBar("", 0, 1).size()), "");
    if (!log_file.empty()) WriteLog(log_file, result);
    PrintWarnings(result);
    if (as_json)
        std::printf("%s\n", sim::JobResultJson(result).c_str());
    else
        PrintReport(job, result, !log_file.empty());
    return result.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs NAND programming jobs on the simulated programmer"};
    // Parsing fails unless exactly one subcommand is given, which lets the dispatch below treat
    // "neither devices nor schemes" as run.
    app.require_subcommand(1);
    app.set_version_flag("--version", "nandprog " NANDPROG_VERSION);
    std::string job_file;
    RunArgs args;
    CLI::App* run = app.add_subcommand("run", "run a job (the built-in default job without a file)");
    run->add_option("job", job_file, "job file (JSON)");
    run->add_flag("--json", args.as_json, "print the results as JSON");
    // The option is kept so that the two narrowing options below can require it; without --dump
    // they are command-line errors.
    CLI::Option* dump = run->add_option("--dump", args.dump_dir, "write each socket's raw flash to DIR/socket-N.bin (DIR made when missing)");
    // The delimiter lets "1,3" arrive as one argument, and the range check applies to each number
    // in it.
    run->add_option("--dump-sockets", args.dump_sockets, "dump only these sockets (1-4, comma-separated)")
        ->delimiter(',')
        ->check(CLI::Range(1, MAX_SOCKET_NUM))
        ->needs(dump);
    // Taken as text, since it may be a range; ParseDumpBlocks turns it into numbers.
    run->add_option("--dump-blocks", args.dump_blocks, "dump only blocks FIRST-LAST (or one block)")->needs(dump);
    run->add_option("--log", args.log_file, "write the event log to FILE");
    run->add_option("--read", args.read_file, "write the image that Read reads back to FILE");
    run->add_option("--image-out", args.image_out, "write the image the job programs to FILE (every page's main and spare area)");
    CLI::App* devices = app.add_subcommand("devices", "list the device files a job can name (\"device\")");
    bool schemes_json = false;
    CLI::App* schemes = app.add_subcommand("schemes", "list the bad-block handling schemes (\"Bad block handling type\")");
    schemes->add_flag("--json", schemes_json, "print the list as JSON");
    try {
        // Help and version requests also arrive as a ParseError, so the handler has to tell them
        // from real errors.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version exit 0; every other command-line error is a job that could not run.
        const int status = app.exit(e);
        // app.exit has printed the message by now. CLI11's various nonzero codes are all folded
        // into the one documented status.
        return status == 0 ? 0 : EXIT_NOT_RUN;
    }
    try {
        if (devices->parsed()) return ListDevices();
        if (schemes->parsed()) return ListSchemes(schemes_json);
        return Run(job_file, args);
    } catch (const sim::JobError& e) {
        std::fprintf(stderr, "nandprog: %s\n", e.what());
        return EXIT_NOT_RUN;
    } catch (const std::exception& e) {
        // Catches what is not a JobError, such as a standard library exception, so that it too
        // ends with a message and status 2 instead of terminating the program.
        std::fprintf(stderr, "nandprog: %s\n", e.what());
        return EXIT_NOT_RUN;
    }
}
