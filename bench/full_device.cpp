// The default geometry's whole device on four sockets on the accelerated FPGA:
// erase, blank check, program and verify of an image that fills every logical
// block of the skip scheme. Per operation it reports the simulated time, the
// devices' own limit (what their array times and bus cycles need at least, the
// gang sharing one set of cycles), their ratio and the host CPU time; and the
// host CPU time of the whole job. The sequencer path's program time should
// stay within 5% of the devices' limit.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

#include "sim/host/Job.h"

namespace {

constexpr uint32_t IMAGE_BLOCKS = 1004;  // 1024 blocks less the 20 the skip scheme keeps for bad ones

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
    job.operations = {"PowerUp", "Erase", "BlankCheck", "Program", "Verify", "PowerDown"};
    return job;
}

void BM_FullDevice(benchmark::State& state) {
    for (auto _ : state) {
        // Host CPU time per operation, from the runner's progress calls around each one.
        std::map<std::string, double> started, cpu;
        sim::JobRunOptions options;
        options.progress = [&](const std::string& name, uint32_t done, uint32_t total) {
            if (done == 0) started[name] = CpuSeconds();
            if (done == total) cpu[name] = CpuSeconds() - started[name];
        };
        const double job_start = CpuSeconds();
        sim::JobResult r = sim::RunJob(WholeDeviceJob(), options);
        const double job_cpu = CpuSeconds() - job_start;
        if (!r.ran || r.ExitStatus() != 0) {
            state.SkipWithError(("the job did not pass: " + r.failure).c_str());
            return;
        }
        std::printf("\n%-11s %14s %14s %7s %12s\n", "operation", "simulated ms", "limit ms", "ratio", "host CPU s");
        for (const sim::OperationResult& op : r.operations) {
            const double sim_ms = static_cast<double>(op.sim_ns) * 1e-6;
            const double limit_ms = static_cast<double>(op.limit_ns) * 1e-6;
            const double ratio = op.limit_ns != 0 ? sim_ms / limit_ms : 0.0;
            std::printf("%-11s %14.1f %14.1f %7.3f %12.2f\n", op.name.c_str(), sim_ms, limit_ms, ratio, cpu[op.name]);
            if (op.limit_ns != 0) {
                state.counters[op.name + "_sim_ms"] = sim_ms;
                state.counters[op.name + "_ratio"] = ratio;
            }
        }
        std::printf("whole job: %.1f simulated s, %.2f host CPU s\n", static_cast<double>(r.total_ns) * 1e-9, job_cpu);
        state.counters["job_cpu_s"] = job_cpu;
    }
}

BENCHMARK(BM_FullDevice)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
