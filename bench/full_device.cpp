// The default geometry's whole device on four sockets on the accelerated FPGA,
// the whole road: power-up, erase, blank check, program, verify and read of an
// image that fills every logical block of the skip scheme (the image read back
// written to a file, as nandprog's --read writes it), power-down. Per
// operation it reports the simulated time, the devices' own limit (what their
// array times and bus cycles need at least, the gang sharing one set of
// cycles), the programmer's limit (the devices, or where longer the module's
// processor accesses other than the poll reads that only wait: the copies
// into block RAM, the single-socket reads of every word that Read makes),
// both ratios and the host CPU time; then the host CPU time of the whole job
// beside a baseline that the bench runs itself: a plain copy of the device's
// bytes into four buffers, a compare of each back and a copy of one of them
// out into a buffer that is written to a file, once on buffers touched for
// the first time and once on the same buffers warm, each the best of three
// runs. The job's CPU time is best read against the first.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/LargePages.h"
#include "sim/host/Job.h"
#include "sim/host/RandomWords.h"
#include "sim/nand/NandGeometry.h"

namespace {

constexpr uint32_t IMAGE_BLOCKS = 1004;  // 1024 blocks less the 20 the skip scheme keeps for bad ones
constexpr int SOCKETS = 4;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

sim::JobSpec WholeDeviceJob() {
    sim::JobSpec job = sim::DefaultJob();
    job.fpga_version = 0xF111;
    job.fpga_revision = 6;
    job.image.blocks = IMAGE_BLOCKS;
    job.window_blocks = 16;
    job.operations = {"PowerUp", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"};
    return job;
}

size_t PageBytes(const sim::NandGeometry& g) { return size_t{g.PageWords()} * g.bus_width / 8; }

struct Baseline {
    double first_touch_s = 0;
    double warm_s = 0;
};

// Where the job and the baseline write the bytes read back.
std::string ReadBackPath() {
    return (std::filesystem::temp_directory_path() / ("nandalg-bench-read-" + std::to_string(::getpid()) + ".bin"))
        .string();
}

void WriteFile(const std::string& path, const uint8_t* bytes, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

// Every page of the device (main and spare area) copied into four buffers,
// compared back and copied out of one of them into a buffer that is written
// to a file, page by page: the least a host could do with the same bytes.
Baseline CopyAndCompare() {
    const sim::NandGeometry g;
    const size_t page_bytes = PageBytes(g);
    const size_t bytes = size_t{g.Rows()} * page_bytes;
    std::vector<uint8_t> source(bytes);
    sim::FillRandomBytes(source.data(), bytes, 1);
    std::unique_ptr<uint8_t[]> buffers[SOCKETS];
    for (auto& b : buffers) b.reset(new uint8_t[bytes]);  // not yet touched
    std::unique_ptr<uint8_t[]> read_back(new uint8_t[bytes]);
    const std::string path = ReadBackPath();
    size_t differing = 0;
    auto pass = [&] {
        const double start = CpuSeconds();
        for (size_t off = 0; off < bytes; off += page_bytes)
            for (auto& b : buffers) std::memcpy(b.get() + off, source.data() + off, page_bytes);
        for (size_t off = 0; off < bytes; off += page_bytes)
            for (auto& b : buffers) differing += std::memcmp(b.get() + off, source.data() + off, page_bytes) != 0;
        for (size_t off = 0; off < bytes; off += page_bytes)
            std::memcpy(read_back.get() + off, buffers[0].get() + off, page_bytes);
        WriteFile(path, read_back.get(), bytes);
        return CpuSeconds() - start;
    };
    Baseline r;
    r.first_touch_s = pass();
    r.warm_s = pass();
    std::remove(path.c_str());
    benchmark::DoNotOptimize(differing);
    return r;
}

// On a virtual machine the first touch of memory that the hypervisor has taken
// back costs several times a first touch of memory it still backs, and which
// one a run gets depends on what ran before: the baseline, run after the job,
// always got the memory the job had just given back. The bench first touches
// and gives back more than the job and the baseline take, in large pages as
// the device arrays take it, so that both start from backed memory and pay
// the same first touch: the system's, of pages new to the process. The job
// takes about six devices' worth (four arrays in whole slabs, the image and
// the page cache of the file read back); with only about that much backed,
// runs split between a fast and a slow first touch.
void BackProcessMemory() {
    const sim::NandGeometry g;
    const size_t bytes = size_t{SOCKETS + 5} * g.Rows() * PageBytes(g);
    const sim::LargePageArray<uint8_t> memory = sim::MakeLargePageArray<uint8_t>(bytes);
    std::memset(memory.get(), 0, bytes);
    benchmark::DoNotOptimize(memory.get());
}

double Ratio(uint64_t a, uint64_t b) { return b != 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; }

// The host CPU time of a job and of the baseline on this machine varies by a
// tenth from one run to the next (other work on the machine, memory the
// hypervisor backs or not): the bench runs both several times and compares
// the best of each, as a benchmark takes the best of its repetitions.
constexpr int RUNS = 3;

struct JobRun {
    sim::JobResult result;
    std::map<std::string, double> cpu;  // host CPU time per operation
    double cpu_s = 0;
};

JobRun RunWholeDeviceJob() {
    BackProcessMemory();
    // Host CPU time per operation, from the runner's progress calls around each one.
    JobRun run;
    std::map<std::string, double> started;
    sim::JobRunOptions options;
    options.read_file = ReadBackPath();
    options.progress = [&](const std::string& name, uint32_t done, uint32_t total) {
        if (done == 0) started[name] = CpuSeconds();
        if (done == total) run.cpu[name] = CpuSeconds() - started[name];
    };
    const double start = CpuSeconds();
    run.result = sim::RunJob(WholeDeviceJob(), options);
    run.cpu_s = CpuSeconds() - start;
    std::remove(options.read_file.c_str());
    return run;
}

void BM_FullDevice(benchmark::State& state) {
    for (auto _ : state) {
        JobRun best;
        Baseline base;
        std::vector<double> job_runs, base_runs;
        for (int n = 0; n < RUNS; ++n) {
            JobRun run = RunWholeDeviceJob();
            const sim::JobResult& r = run.result;
            if (!r.ran || r.ExitStatus() != 0) {
                state.SkipWithError(("the job did not pass: " + r.failure).c_str());
                return;
            }
            const Baseline b = CopyAndCompare();
            job_runs.push_back(run.cpu_s);
            base_runs.push_back(b.first_touch_s);
            if (n == 0 || run.cpu_s < best.cpu_s) best = std::move(run);
            if (n == 0 || b.first_touch_s < base.first_touch_s) base.first_touch_s = b.first_touch_s;
            if (n == 0 || b.warm_s < base.warm_s) base.warm_s = b.warm_s;
        }
        const sim::JobResult& r = best.result;
        std::printf("\n%-11s %13s %13s %7s %15s %7s %11s\n", "operation", "simulated ms", "devices ms", "ratio",
                    "programmer ms", "ratio", "host CPU s");
        for (const sim::OperationResult& op : r.operations) {
            const double sim_ms = static_cast<double>(op.sim_ns) * 1e-6;
            std::printf("%-11s %13.1f %13.1f %7.3f %15.1f %7.3f %11.2f\n", op.name.c_str(), sim_ms,
                        static_cast<double>(op.limit_ns) * 1e-6, Ratio(op.sim_ns, op.limit_ns),
                        static_cast<double>(op.programmer_limit_ns) * 1e-6, Ratio(op.sim_ns, op.programmer_limit_ns),
                        best.cpu[op.name]);
            if (op.limit_ns != 0) {
                state.counters[op.name + "_sim_ms"] = sim_ms;
                state.counters[op.name + "_ratio"] = Ratio(op.sim_ns, op.limit_ns);
                state.counters[op.name + "_programmer_ratio"] = Ratio(op.sim_ns, op.programmer_limit_ns);
            }
        }
        std::printf("whole job: %.1f simulated s, %.2f host CPU s (best of %d:", static_cast<double>(r.total_ns) * 1e-9,
                    best.cpu_s, RUNS);
        for (double s : job_runs) std::printf(" %.2f", s);
        std::printf(")\nbaseline, copy and compare of the same bytes on %d buffers and a copy out to a file: %.2f s first "
                    "touch (best of %d:",
                    SOCKETS, base.first_touch_s, RUNS);
        for (double s : base_runs) std::printf(" %.2f", s);
        std::printf("), %.2f s warm\n", base.warm_s);
        std::printf("job / baseline: %.1fx first touch, %.1fx warm\n", best.cpu_s / base.first_touch_s,
                    best.cpu_s / base.warm_s);
        state.counters["job_cpu_s"] = best.cpu_s;
        state.counters["baseline_first_touch_s"] = base.first_touch_s;
        state.counters["baseline_warm_s"] = base.warm_s;
        state.counters["job_per_baseline"] = best.cpu_s / base.first_touch_s;
    }
}

BENCHMARK(BM_FullDevice)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
