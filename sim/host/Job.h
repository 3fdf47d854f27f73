// A programming job on the simulated programmer, as the host software runs it:
// the job description (settings, image, operations, FPGA and per-socket
// devices with their faults), read from a job file or built in, and the runner
// that loads the module, links it, calls Initialize and the operations in
// order (walking the image window by window for Program, Verify and Read),
// destroys it and reports what happened.
//
// Job file (JSON; every key optional, unknown keys refused):
//   {"device": "X8_2048_64", "fpga": {"version": "0xF111", "revision": 6}, "board": 1,
//    "settings": {"Bad block handling type": 1}, "texts": {"name": "value"},
//    "image": {"file": "image.bin", "spare": true} or {"seed": 1, "blocks": 48},
//    "stream": false, "window_blocks": 16, "read_socket": 1, "work_space": 1048576,
//    "operations": ["PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify", "PowerDown"],
//    "sockets": {"1": {"bad_blocks": [5], "fail_erase": [30], "fail_program": [{"block": 40, "page": 3}],
//                      "stuck_busy": false, "bitflips": [{"block": 1, "page": 2, "word": 3, "bit": 4}],
//                      "id": [236, 170], "absent": false,
//                      "bad_marks": [{"word": 2048, "value": 0}, {"word": 2053, "value": 0}]}}}
// "device" names a device file (DeviceFiles.h; `nandprog devices` lists them):
// the module is built from its records and every socket holds its device.
// An image file holds every page's main and spare area in page order; with
// "spare": false main areas only (every spare area erased). Either way it is
// a whole number of pages, and a relative path is taken from the job file's folder.
// "bad_marks" gives the marks of the socket's bad blocks on each mark page:
// page words (bytes on x8 devices), main area first, then spare.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/AlgorithmTypes.h"
#include "sim/host/SimHost.h"
#include "sim/nand/NandDevice.h"
#include "sim/nand/NandFaults.h"
#include "stdnand/devices/DeviceFiles.h"

namespace sim {

class SimProgrammer;

// A job file that does not parse or names something unknown.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JobSocketSpec {
    bool absent = false;
    bool stuck_busy = false;
    std::vector<uint32_t> bad_blocks;
    std::vector<NandMark> bad_marks;  // empty: the one mark word where the module looks by default
    std::vector<uint32_t> fail_erase;
    std::vector<NandPageRef> fail_program;
    std::vector<NandBitFlip> bitflips;
    std::optional<std::vector<uint16_t>> id;
};

struct JobImageSpec {
    std::string file;      // empty: generated
    bool spare = true;     // the file holds every page's spare area; false: main areas only
    uint64_t seed = 1;     // generated image: pseudo-random bytes from this seed
    uint32_t blocks = 48;  // generated image: blocks of the device's page layout
};

struct JobSpec {
    std::string device;  // device file by name; empty: this build's
    uint16_t fpga_version = 0xF111;
    uint8_t fpga_revision = 6;
    int board = 1;
    std::map<std::string, uint32_t> settings;
    std::map<std::string, std::string> texts;
    JobImageSpec image;
    bool stream = false;
    uint32_t window_blocks = 16;
    std::vector<std::string> operations;
    // The operator socket 1-4 that Read reads; 0: the lowest-numbered socket
    // still active when Read starts.
    int read_socket = 0;
    std::optional<uint32_t> work_space;  // bytes of the host's work space; none: the host's default
    std::array<JobSocketSpec, MAX_SOCKET_NUM> sockets;  // by operator socket - 1

    JobSocketSpec& Socket(int operator_socket) { return sockets[operator_socket - 1]; }
};

// The operations a job can name, in the algorithm's terms.
const std::vector<std::string>& JobOperationNames();

// The built-in job: a generated image, the plain skip scheme, four sockets
// with a few factory bad blocks; power up, identify, erase, blank check,
// program, verify, power down.
JobSpec DefaultJob();
// Parses a job file's text; JobError for bad JSON, an unknown key, operation or socket.
JobSpec ParseJob(const std::string& text);
// Reads and parses a job file, its image file taken from the job file's folder
// when relative; JobError when it cannot be read.
JobSpec LoadJobFile(const std::string& path);

struct JobErrorInfo {
    uint32_t code = 0;
    std::string file;
    uint32_t line = 0;
    std::string message;
    std::string reason;  // the event-log line posted just before it; empty: none
};

struct OperationResult {
    std::string name;
    int result = 0;
    std::string result_name;  // ALG_OK, ALG_ERASE_FAIL, ... (IDCheck: true or false)
    uint64_t sim_ns = 0;      // simulated time of the operation
    uint64_t limit_ns = 0;    // what the devices themselves need at least (0: no array work)
    // What the programmer needs at least: the devices' limit, or where longer
    // the module's own processor accesses, every one but the poll reads that
    // only wait for the hardware (those can overlap the devices, the others
    // cannot overlap one another).
    uint64_t programmer_limit_ns = 0;
    std::optional<JobErrorInfo> error;  // raised through the host's ExceptionThrow
    std::string message;                // why the host itself failed the operation (empty: it did not)
};

struct SocketResult {
    bool pass = true;
    std::vector<SocketFailure> failures;
};

struct JobRunOptions {
    std::string dump_dir;   // non-empty: socket-N.bin with every page's main and spare area
    std::array<bool, MAX_SOCKET_NUM> dump_sockets{{true, true, true, true}};  // by operator socket - 1
    uint32_t dump_first_block = 0;
    std::optional<uint32_t> dump_last_block;  // none: the device's last
    std::string image_out;  // non-empty: the image the job programs, in the device's page layout
    std::string read_file;  // non-empty: where Read stores the image read back
    // Called before each operation and after each window: operation, done, total.
    std::function<void(const std::string&, uint32_t, uint32_t)> progress;
    // Called after the operations, before the module is destroyed: the
    // programmer as the job left it (its devices, host and FPGA).
    std::function<void(SimProgrammer&)> inspect;
    // Every fast path of the simulated programmer off (ProgrammerConfig::single_accesses).
    bool single_accesses = false;
};

// A setting or text the module asked for, with what it got.
struct SettingUse {
    std::string name;
    bool text = false;  // asked as a text, else as a number
    bool set = false;   // the job gives it (of the kind asked)
    uint32_t number = 0;
    std::string value;  // the text
};

struct JobResult {
    std::string device;          // the device file's name
    bool ran = false;            // the module linked and every operation was called
    std::string failure;         // why the job could not run (with `ran` false)
    std::vector<OperationResult> operations;
    std::array<SocketResult, MAX_SOCKET_NUM> sockets;              // by operator socket - 1
    std::array<std::vector<uint32_t>, MAX_SOCKET_NUM> bad_blocks;  // found at power-up, by operator socket - 1
    std::vector<std::string> event_log;
    std::vector<std::string> debug_log;
    uint64_t total_ns = 0;
    std::vector<SettingUse> settings_asked;  // in the order first asked
    std::vector<std::string> unused_settings;  // of the job's, those the module never asked for
    std::vector<std::string> unused_texts;
    // Image blocks holding data (anything but 0xFF) that no Program took from
    // its window: written nowhere. Only after a Program that ended ALG_OK.
    std::vector<uint32_t> unprogrammed_blocks;

    // 0 every socket passed, 1 a socket or an operation failed, 2 the job could not run.
    int ExitStatus() const;
};

// The device file a job names (this build's when it names none); JobError for an unknown name.
const DeviceFileEntry& JobDeviceFile(const JobSpec& job);

// Runs the job on a fresh simulated programmer.
JobResult RunJob(const JobSpec& job, const JobRunOptions& options = JobRunOptions());

// Every page's main and spare area of a device's blocks first .. last (clipped to
// the device), in page order, in the image's byte order.
void WriteDeviceDump(const NandDevice& device, std::ostream& out, uint32_t first = 0, uint32_t last = UINT32_MAX);

// The results as one JSON object: operations (an error with its reason),
// sockets (each failure with its reason), bad_blocks, event_log,
// settings_asked, unused_settings, unused_texts, unprogrammed_image_blocks, total_ns.
std::string JobResultJson(const JobResult& result);

// A number given as a text: decimal digits, or 0x and hexadecimal digits;
// JobError naming `what` for anything else, a negative value or one above `max`.
uint64_t NumberText(const std::string& s, const std::string& what, uint64_t max);

// Name of an operation result code (ALG_OK, ...).
std::string ResultName(int result);
// Name of a device operation in failure reports (ERASE, ...).
std::string DevOpName(AlgorithmTypes::DEV_OP_E op);

}  // namespace sim
