/*
 * Turns a JSON job into a JobSpec, runs it on a simulated gang programmer and reports the outcome
 * as a JobResult, as JSON and as an exit status. Parsing refuses unknown keys and wrong types with
 * JobError; fault positions, dump range and image are held against the device when the run starts.
 * JobRunner then sets up the host, links the module, sends Initialize and the listed operations
 * through it in order, and collects the socket results before the module is destroyed. Sockets
 * count from 1, devices and mask bits from 0 in the opposite direction: socket s is device
 * MAX_SOCKET_NUM - s.
 */
#include "sim/host/Job.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "frame/DeviceRecords.h"
#include "frame/FlashAlg64.h"
#include "sim/LargePages.h"
#include "sim/host/DeviceModels.h"
#include "sim/host/ImageWindow.h"
#include "sim/host/RandomWords.h"
#include "sim/host/ReadBackFile.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/StdNand.h"

namespace sim {

namespace {

using nlohmann::json;

// The names a job may list; ParseJob refuses others. Initialize is not among them because Run
// itself puts it in front of the list.
const char* const kOperations[] = {"PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"};

// Refuses every key of `obj` that `allowed` does not name.
void CheckKeys(const json& obj, const std::set<std::string>& allowed, const std::string& where) {
    // Tested ahead of the loop because key() throws the library's own exception on a list or a
    // plain value, where callers expect JobError.
    if (!obj.is_object()) throw JobError(where + " must be an object");
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (allowed.count(it.key()) == 0) throw JobError("unknown key \"" + it.key() + "\" in " + where);
}

// Returns -1 for a character that is no digit of the base. Letters first get their hexadecimal
// value and the base test then sorts them out: 'a' becomes 10, which passes for base 16 and gives
// -1 for base 10.
int DigitOf(char c, unsigned base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// Accepts a JSON integer or the same number as a text, so 16 and "0x10" mean the same in a job. A
// fraction such as 1.5 matches no branch and is refused, and so is an integer too large for 64
// bits, which the library parses as floating point.
uint64_t Unsigned(const json& v, const std::string& what, uint64_t max) {
    uint64_t n = 0;
    if (v.is_number_unsigned()) {
        n = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
        // is_number_integer is true for unsigned values too, hence the order of the branches. What
        // arrives here is a negative literal or a signed value built in code, such as the json(0)
        // that ParseSocket passes for an omitted member.
        if (v.get<int64_t>() < 0) throw JobError(what + ": " + std::to_string(v.get<int64_t>()) + " is negative");
        n = static_cast<uint64_t>(v.get<int64_t>());
    } else if (v.is_string()) {
        return NumberText(v.get<std::string>(), what, max);
    } else {
        throw JobError(what + " must be a non-negative number");
    }
    if (n > max) throw JobError(what + ": " + std::to_string(n) + " is too large");
    return n;
}

// Order and duplicates are kept, and an empty list is accepted. Only the 32-bit range is tested
// here; whether a block exists depends on the device, so CheckSocketFaults decides that when the
// run starts.
std::vector<uint32_t> BlockList(const json& v, const std::string& what) {
    if (!v.is_array()) throw JobError(what + " must be a list of blocks");
    std::vector<uint32_t> blocks;
    for (const json& b : v) blocks.push_back(static_cast<uint32_t>(Unsigned(b, what, UINT32_MAX)));
    return blocks;
}

// Keys the job leaves out keep the defaults of JobSocketSpec. Inside a list entry an omitted
// member counts as 0, so {"block": 3} under fail_program means page 0 of block 3.
JobSocketSpec ParseSocket(const json& obj, const std::string& where) {
    CheckKeys(obj, {"bad_blocks", "bad_marks", "fail_erase", "fail_program", "stuck_busy", "bitflips", "id", "absent"}, where);
    JobSocketSpec s;
    if (obj.contains("bad_blocks")) s.bad_blocks = BlockList(obj["bad_blocks"], where + ".bad_blocks");
    if (obj.contains("bad_marks")) {
        const json& list = obj["bad_marks"];
        if (!list.is_array()) throw JobError(where + ".bad_marks must be a list");
        for (const json& m : list) {
            const std::string w = where + ".bad_marks";
            CheckKeys(m, {"word", "value"}, w);
            NandMark mark;
            mark.word = static_cast<uint32_t>(Unsigned(m.value("word", json(0)), w + ".word", UINT32_MAX));
            mark.value = static_cast<uint16_t>(Unsigned(m.value("value", json(0)), w + ".value", 0xFFFF));
            s.bad_marks.push_back(mark);
        }
    }
    if (obj.contains("fail_erase")) s.fail_erase = BlockList(obj["fail_erase"], where + ".fail_erase");
    if (obj.contains("fail_program")) {
        const json& list = obj["fail_program"];
        if (!list.is_array()) throw JobError(where + ".fail_program must be a list");
        for (const json& p : list) {
            const std::string w = where + ".fail_program";
            CheckKeys(p, {"block", "page"}, w);
            NandPageRef ref;
            ref.block = static_cast<uint32_t>(Unsigned(p.value("block", json(0)), w + ".block", UINT32_MAX));
            ref.page = static_cast<uint32_t>(Unsigned(p.value("page", json(0)), w + ".page", UINT32_MAX));
            s.fail_program.push_back(ref);
        }
    }
    if (obj.contains("bitflips")) {
        const json& list = obj["bitflips"];
        if (!list.is_array()) throw JobError(where + ".bitflips must be a list");
        for (const json& f : list) {
            const std::string w = where + ".bitflips";
            CheckKeys(f, {"block", "page", "word", "bit"}, w);
            NandBitFlip flip;
            flip.block = static_cast<uint32_t>(Unsigned(f.value("block", json(0)), w + ".block", UINT32_MAX));
            flip.page = static_cast<uint32_t>(Unsigned(f.value("page", json(0)), w + ".page", UINT32_MAX));
            flip.word = static_cast<uint32_t>(Unsigned(f.value("word", json(0)), w + ".word", UINT32_MAX));
            // 15 is the highest bit of a 16-bit word. On an 8-bit device, bits 8 to 15 pass here
            // and are refused by CheckSocketFaults, which knows the bus width.
            flip.bit = static_cast<unsigned>(Unsigned(f.value("bit", json(0)), w + ".bit", 15));
            s.bitflips.push_back(flip);
        }
    }
    if (obj.contains("stuck_busy")) {
        if (!obj["stuck_busy"].is_boolean()) throw JobError(where + ".stuck_busy must be true or false");
        s.stuck_busy = obj["stuck_busy"].get<bool>();
    }
    if (obj.contains("absent")) {
        if (!obj["absent"].is_boolean()) throw JobError(where + ".absent must be true or false");
        s.absent = obj["absent"].get<bool>();
    }
    if (obj.contains("id")) {
        const json& list = obj["id"];
        if (!list.is_array()) throw JobError(where + ".id must be a list of ID words");
        std::vector<uint16_t> id;
        for (const json& w : list) id.push_back(static_cast<uint16_t>(Unsigned(w, where + ".id", 0xFFFF)));
        s.id = id;
    }
    return s;
}

}  // namespace

// A number given as a text: decimal digits (leading zeros change nothing), or
// 0x and hexadecimal digits; nothing else, no sign, no spaces.
uint64_t NumberText(const std::string& s, const std::string& what, uint64_t max) {
    // Tested first only for a clearer message; the sign would otherwise be refused below as a
    // character that is no digit.
    if (!s.empty() && s[0] == '-') throw JobError(what + ": \"" + s + "\" is negative");
    const bool hex = s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    const size_t first = hex ? 2 : 0;
    const std::string not_a_number = what + ": \"" + s + "\" is not a number (decimal, or hexadecimal after 0x)";
    // Catches the empty text and a bare "0x": both would skip the loop and come out as 0.
    if (s.size() == first) throw JobError(not_a_number);
    uint64_t n = 0;
    for (size_t i = first; i < s.size(); ++i) {
        const int d = DigitOf(s[i], base);
        if (d < 0) throw JobError(not_a_number);
        // Tests n * base + d <= max without computing it, so nothing overflows even for the
        // largest 64-bit limit. With max 15, the 5 of "15" passes because (15 - 5) / 10 is 1 and n
        // is 1; the 6 of "16" fails because (15 - 6) / 10 is 0. The first half keeps max - d from
        // wrapping when max is below the digit.
        if (static_cast<uint64_t>(d) > max || n > (max - static_cast<uint64_t>(d)) / base)
            throw JobError(what + ": " + s + " is too large (at most " + std::to_string(max) + ")");
        n = n * base + static_cast<uint64_t>(d);
    }
    return n;
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<std::string>& JobOperationNames() {
    static const std::vector<std::string> names(std::begin(kOperations), std::end(kOperations));
    return names;
}

// ParseJob borrows only the operation list from this job. The bad blocks set here do not carry
// over to a job file that leaves out "sockets".
JobSpec DefaultJob() {
    JobSpec job;
    job.settings["Bad block handling type"] = 1;
    job.image.seed = 1;
    job.image.blocks = 48;
    job.operations = {"PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify", "PowerDown"};
    job.Socket(1).bad_blocks = {5, 17};
    job.Socket(2).bad_blocks = {30};
    job.Socket(4).bad_blocks = {2, 700};
    return job;
}

// Defaults are set first and the document overrides them. Settings merge by name, so the default
// one stays unless the job names it, whereas a given operations list or socket replaces what was
// there as a whole. The first error ends the parse with JobError, so a caller gets a complete spec
// or none.
JobSpec ParseJob(const std::string& text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw JobError(std::string("the job file does not parse: ") + e.what());
    }
    CheckKeys(doc,
              {"device", "fpga", "board", "settings", "texts", "image", "stream", "window_blocks", "read_socket",
               "work_space", "operations", "sockets"},
              "the job");
    JobSpec job;
    job.settings["Bad block handling type"] = 1;
    job.image.blocks = 48;
    job.operations = DefaultJob().operations;
    if (doc.contains("device")) {
        if (!doc["device"].is_string()) throw JobError("device must be the name of a device file");
        job.device = doc["device"].get<std::string>();
        // Called for its exception alone: an unknown device is refused while the job is parsed,
        // not when the run starts.
        JobDeviceFile(job);
    }
    if (doc.contains("fpga")) {
        const json& f = doc["fpga"];
        CheckKeys(f, {"version", "revision"}, "fpga");
        if (f.contains("version")) job.fpga_version = static_cast<uint16_t>(Unsigned(f["version"], "fpga.version", 0xFFFF));
        if (f.contains("revision"))
            job.fpga_revision = static_cast<uint8_t>(Unsigned(f["revision"], "fpga.revision", 0xFF));
    }
    if (doc.contains("board")) {
        job.board = static_cast<int>(Unsigned(doc["board"], "board", 2));
        // Unsigned tests only the upper limit, so 0 needs a test of its own.
        if (job.board == 0) throw JobError("board must be 1 or 2");
    }
    if (doc.contains("settings")) {
        const json& s = doc["settings"];
        if (!s.is_object()) throw JobError("settings must be an object of numbers by display name");
        // The display name is taken as it stands. One that the module never asks for is not an
        // error; CollectSettings lists it under unused_settings.
        for (auto it = s.begin(); it != s.end(); ++it)
            job.settings[it.key()] = static_cast<uint32_t>(Unsigned(it.value(), "setting \"" + it.key() + "\"", UINT32_MAX));
    }
    if (doc.contains("texts")) {
        const json& t = doc["texts"];
        if (!t.is_object()) throw JobError("texts must be an object of texts by display name");
        for (auto it = t.begin(); it != t.end(); ++it) {
            if (!it.value().is_string()) throw JobError("text setting \"" + it.key() + "\" must be a text");
            job.texts[it.key()] = it.value().get<std::string>();
        }
    }
    if (doc.contains("image")) {
        const json& i = doc["image"];
        CheckKeys(i, {"file", "spare", "seed", "blocks"}, "image");
        if (i.contains("file")) {
            if (!i["file"].is_string()) throw JobError("image.file must be a file name");
            // With both given, LoadImage would take the file and ignore the seed and blocks
            // without a word.
            if (i.contains("seed") || i.contains("blocks")) throw JobError("image: give a file or a seed and blocks");
            job.image.file = i["file"].get<std::string>();
            if (job.image.file.empty()) throw JobError("image.file must name a file");
        }
        if (i.contains("spare")) {
            if (!i["spare"].is_boolean()) throw JobError("image.spare must be true or false");
            // Relies on image.file having been read above, so the two parts must keep this order.
            // A generated image is made of full pages and has no use for the choice.
            if (job.image.file.empty()) throw JobError("image.spare applies to an image file");
            job.image.spare = i["spare"].get<bool>();
        }
        if (i.contains("seed")) job.image.seed = Unsigned(i["seed"], "image.seed", UINT64_MAX);
        // The cap of 1048576 blocks is only a coarse bound. LoadImage holds the count against the
        // device's image blocks, and it also refuses the 0 that passes here.
        if (i.contains("blocks")) job.image.blocks = static_cast<uint32_t>(Unsigned(i["blocks"], "image.blocks", 1u << 20));
    }
    if (doc.contains("stream")) {
        if (!doc["stream"].is_boolean()) throw JobError("stream must be true or false");
        job.stream = doc["stream"].get<bool>();
    }
    if (doc.contains("window_blocks")) {
        job.window_blocks = static_cast<uint32_t>(Unsigned(doc["window_blocks"], "window_blocks", 1u << 20));
        // RunWindows advances by this count, so 0 would keep its loop from ending.
        if (job.window_blocks == 0) throw JobError("window_blocks must be at least 1");
    }
    if (doc.contains("read_socket")) {
        job.read_socket = static_cast<int>(Unsigned(doc["read_socket"], "read_socket", MAX_SOCKET_NUM));
        // 0 is refused because SelectReadSocket reads it as no choice made and then picks a socket
        // itself.
        if (job.read_socket == 0) throw JobError("read_socket must be a socket from 1 to 4");
    }
    if (doc.contains("work_space"))
        job.work_space = static_cast<uint32_t>(Unsigned(doc["work_space"], "work_space", UINT32_MAX));
    if (doc.contains("operations")) {
        const json& ops = doc["operations"];
        if (!ops.is_array()) throw JobError("operations must be a list of operation names");
        // The default list goes as soon as the key is present, so an empty list leaves nothing to
        // run but Initialize. Names may repeat; they run in the order given.
        job.operations.clear();
        for (const json& op : ops) {
            if (!op.is_string()) throw JobError("operations must be a list of operation names");
            const std::string name = op.get<std::string>();
            const auto& known = JobOperationNames();
            if (std::find(known.begin(), known.end(), name) == known.end())
                throw JobError("unknown operation \"" + name + "\"");
            job.operations.push_back(name);
        }
    }
    if (doc.contains("sockets")) {
        const json& s = doc["sockets"];
        if (!s.is_object()) throw JobError("sockets must be an object by socket number 1 to 4");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& key = it.key();
            // With one character from '1' to '4' the subtraction below yields a valid socket
            // number. Keys such as "0" or "01" are refused.
            if (key.size() != 1 || key[0] < '1' || key[0] > '4') throw JobError("unknown socket \"" + key + "\"");
            job.Socket(key[0] - '0') = ParseSocket(it.value(), "socket " + key);
        }
    }
    return job;
}

// An empty name stands for the build's own device file. ParseJob, Config and Run all look the
// device up here, so they agree on it.
const DeviceFileEntry& JobDeviceFile(const JobSpec& job) {
    if (job.device.empty()) return BuildDeviceFile();
    const DeviceFileEntry* file = FindDeviceFile(job.device);
    if (file == nullptr) throw JobError("unknown device \"" + job.device + "\" (nandprog devices lists them)");
    return *file;
}

JobSpec LoadJobFile(const std::string& path) {
    std::error_code ec;
    // On some systems a directory opens as a stream and only reading it fails, which would surface
    // as a parse error about empty text. The error-code form does not throw when the path cannot
    // be examined; the open below then reports the failure.
    if (std::filesystem::is_directory(path, ec)) throw JobError("the job file " + path + " is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JobError("cannot read the job file " + path);
    std::stringstream text;
    text << in.rdbuf();
    JobSpec job = ParseJob(text.str());
    const std::filesystem::path image(job.image.file);
    // A relative image name counts from the job file's directory, not the working directory:
    // "image.bin" in jobs/nand.json becomes jobs/image.bin. An empty name has to stay empty,
    // because LoadImage takes it as the sign of a generated image.
    if (!job.image.file.empty() && image.is_relative())
        job.image.file = (std::filesystem::path(path).parent_path() / image).string();
    return job;
}

// A code without a case here is still reported, by its number.
std::string ResultName(int result) {
    switch (result) {
        case ALG_OK: return "ALG_OK";
        case ALG_ABORTED: return "ALG_ABORTED";
        case ALG_NOT_SUPPORTED: return "ALG_NOT_SUPPORTED";
        case ALG_BLANKCHECK_FAIL: return "ALG_BLANKCHECK_FAIL";
        case ALG_PROGRAM_FAIL: return "ALG_PROGRAM_FAIL";
        case ALG_ERASE_FAIL: return "ALG_ERASE_FAIL";
        case ALG_VERIFY_FAIL: return "ALG_VERIFY_FAIL";
        case ALG_READ_FAIL: return "ALG_READ_FAIL";
    }
    return "result " + std::to_string(result);
}

// With no default label, a compiler can warn when the enumeration gains a value; until a case is
// added, such a value is shown by its number.
std::string DevOpName(AlgorithmTypes::DEV_OP_E op) {
    switch (op) {
        case AlgorithmTypes::IDCHECK: return "IDCHECK";
        case AlgorithmTypes::BLANKCHECK: return "BLANKCHECK";
        case AlgorithmTypes::ERASE: return "ERASE";
        case AlgorithmTypes::PROGRAM: return "PROGRAM";
        case AlgorithmTypes::VERIFY: return "VERIFY";
        case AlgorithmTypes::READ: return "READ";
        case AlgorithmTypes::BBSCAN: return "BBSCAN";
        case AlgorithmTypes::NO_DEV_OP: return "NO_DEV_OP";
    }
    return "op " + std::to_string(static_cast<int>(op));
}

namespace {

// What ConfigureHost passes to SetJobType: the first if Program occurs in the job's list, else the
// second.
constexpr int kJobTypeProgram = 1;
constexpr int kJobTypeOther = 2;

// The page layout of the job's devices.
struct Layout {
    uint32_t blocks;
    uint32_t pages;
    uint32_t page_bytes;
    uint32_t main_bytes;
    uint32_t mark_byte;  // first byte of the bad-block mark word in a page
    uint32_t mark_len;
    uint32_t BlockBytes() const { return pages * page_bytes; }
};

// The braces fill Layout by position, so a new member order there must be followed here. The mark
// word counts from the start of the spare area: with 1024 main words of 2 bytes and mark word 5,
// main_bytes is 2048, mark_byte is 2048 + 10 = 2058 and mark_len is 2.
Layout LayoutOf(const DeviceFileEntry& file) {
    const uint32_t word_bytes = file.WordBytes();
    const uint32_t main_bytes = file.MainWords() * word_bytes;
    return {file.Blocks(), file.Pages(), file.PageBytes(), main_bytes, main_bytes + file.MarkWord() * word_bytes,
            word_bytes};
}

// A generated image: pseudo-random bytes from the seed; the mark word of the
// first two pages of every block erased, so that the image carries no bad-block mark.
std::vector<uint8_t> GenerateImage(const JobImageSpec& spec, const Layout& layout) {
    // Widened before the multiplication, because the product can exceed 32 bits.
    const size_t bytes = static_cast<size_t>(spec.blocks) * layout.BlockBytes();
    std::vector<uint8_t> image;
    image.reserve(bytes);
    AdviseLargePages(image.data(), bytes);  // before the bytes are first touched
    // Appended piece by piece from a buffer that stays in the cache, so that
    // the image's memory is written once, not zeroed first.
    RandomBytes random(spec.seed);
    uint8_t piece[64 << 10];
    while (image.size() < bytes) {
        // The last piece is cut to what is left, so the image ends exactly at `bytes`. Growing
        // past the reservation would move it to other memory than the range advised above.
        const size_t n = std::min(sizeof piece, bytes - image.size());
        random.Fill(piece, n);
        image.insert(image.end(), piece, piece + n);
    }
    for (uint32_t b = 0; b < spec.blocks; ++b)
        for (uint32_t p = 0; p < 2 && p < layout.pages; ++p) {
            // With 64 pages of 2112 bytes and mark_byte 2048, page 0 of block 1 has its mark at 64
            // x 2112 + 2048 = 137216. The loop's test against layout.pages matters for one-page
            // blocks, where a second page would belong to the next block or lie past the image.
            size_t at = (static_cast<size_t>(b) * layout.pages + p) * layout.page_bytes + layout.mark_byte;
            std::memset(&image[at], 0xFF, layout.mark_len);
        }
    return image;
}

// "2112 bytes (2048 main + 64 spare)", or "2048 bytes of main area alone ("spare": false)".
std::string PageSizeText(const JobImageSpec& spec, const Layout& layout) {
    if (!spec.spare) return std::to_string(layout.main_bytes) + " bytes of main area alone (\"spare\": false)";
    return std::to_string(layout.page_bytes) + " bytes (" + std::to_string(layout.main_bytes) + " main + " +
           std::to_string(layout.page_bytes - layout.main_bytes) + " spare)";
}

// Main areas in page order, laid into whole pages with erased spare areas.
std::vector<uint8_t> WithErasedSpares(const std::vector<uint8_t>& mains, const Layout& layout) {
    // Expects a whole number of main areas, which LoadImage has tested by then. With 2048 main and
    // 64 spare bytes, page 3 moves from 3 x 2048 = 6144 to 3 x 2112 = 6336.
    const size_t pages = mains.size() / layout.main_bytes;
    std::vector<uint8_t> image(pages * layout.page_bytes, 0xFF);
    for (size_t p = 0; p < pages; ++p)
        std::memcpy(&image[p * layout.page_bytes], &mains[p * layout.main_bytes], layout.main_bytes);
    return image;
}

// The job's image in the device's page layout; JobError for an empty one, one
// larger than the device file's image blocks (a size checked before anything
// is allocated) or a file that is not a whole number of pages.
std::vector<uint8_t> LoadImage(const JobImageSpec& spec, const Layout& layout, uint32_t image_blocks) {
    const std::string limit = "the device's " + std::to_string(image_blocks) + " image blocks";
    if (spec.file.empty()) {
        if (spec.blocks == 0) throw JobError("image.blocks must be at least 1");
        if (spec.blocks > image_blocks)
            throw JobError("image.blocks " + std::to_string(spec.blocks) + " exceeds " + limit);
        return GenerateImage(spec, layout);
    }
    // The size limit and the page test both count in this unit, since a file without spare areas
    // is shorter for the same pages. At 1024 image blocks of 64 pages, 2048 main bytes allow
    // 134217728 bytes.
    const uint32_t unit = spec.spare ? layout.page_bytes : layout.main_bytes;
    const uint64_t file_most = uint64_t{image_blocks} * layout.pages * unit;
    std::error_code ec;
    if (std::filesystem::is_directory(spec.file, ec)) throw JobError("the image file " + spec.file + " is a directory");
    std::ifstream in(spec.file, std::ios::binary);
    if (!in) throw JobError("cannot read the image file " + spec.file);
    const uint64_t size = std::filesystem::file_size(spec.file, ec);
    // If the size cannot be had, ec is set and the returned value is the largest possible one,
    // which would refuse the file for the wrong reason; so the two are compared only without an
    // error.
    if (!ec && size > file_most)
        throw JobError("the image file " + spec.file + " (" + std::to_string(size) + " bytes) exceeds " + limit + " (" +
                       std::to_string(file_most) + " bytes)");
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.empty()) throw JobError("the image file " + spec.file + " is empty");
    // The last block may be partly filled, but the last page may not: 65 pages are accepted on a
    // device with 64 pages per block.
    if (image.size() % unit != 0)
        throw JobError("the image file " + spec.file + " (" + std::to_string(image.size()) +
                       " bytes) is not a whole number of pages: the device's pages are " + PageSizeText(spec, layout));
    // The size tests above need the file's own layout, so the spare areas are added only here.
    // Either way the caller gets full pages.
    return spec.spare ? image : WithErasedSpares(image, layout);
}

// Fault coordinates of the job's sockets must lie on the device.
void CheckSocketFaults(const JobSpec& job, const DeviceFileEntry& file) {
    // Word numbers run through main and spare area together, so the first spare word is number
    // MainWords().
    const uint32_t words = file.MainWords() + file.SpareWords();
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        const JobSocketSpec& spec = job.sockets[s - 1];
        const std::string where = "socket " + std::to_string(s);
        // Both lambdas only test and throw. They take the name of the list so that the message
        // leads to the entry in the job.
        auto block = [&](const std::string& what, uint32_t b) {
            if (b >= file.Blocks())
                throw JobError(where + "." + what + ": block " + std::to_string(b) + " lies beyond the device's " +
                               std::to_string(file.Blocks()) + " blocks");
        };
        auto page = [&](const std::string& what, uint32_t p) {
            if (p >= file.Pages())
                throw JobError(where + "." + what + ": page " + std::to_string(p) + " lies beyond the block's " +
                               std::to_string(file.Pages()) + " pages");
        };
        for (uint32_t b : spec.bad_blocks) block("bad_blocks", b);
        for (const NandMark& m : spec.bad_marks) {
            if (m.word >= words)
                throw JobError(where + ".bad_marks: word " + std::to_string(m.word) + " lies beyond the page's " +
                               std::to_string(words) + " words");
            // The shift binds tighter than the comparison. On an 8-bit device 0x1FF >> 8 is 1 and
            // refused, while 0xFF >> 8 is 0. On a 16-bit device the result is 0 for every value,
            // and the shift is defined because the value is widened to int first.
            if (m.value >> file.BusWidth() != 0)
                throw JobError(where + ".bad_marks: value " + std::to_string(m.value) + " is wider than the " +
                               std::to_string(file.BusWidth()) + "-bit word");
        }
        for (uint32_t b : spec.fail_erase) block("fail_erase", b);
        for (const auto& f : spec.fail_program) {
            block("fail_program", f.block);
            page("fail_program", f.page);
        }
        for (const auto& f : spec.bitflips) {
            block("bitflips", f.block);
            page("bitflips", f.page);
            if (f.word >= words)
                throw JobError(where + ".bitflips: word " + std::to_string(f.word) + " lies beyond the page's " +
                               std::to_string(words) + " words");
            if (f.bit >= file.BusWidth())
                throw JobError(where + ".bitflips: bit " + std::to_string(f.bit) + " lies beyond the " +
                               std::to_string(file.BusWidth()) + "-bit word");
        }
    }
}

// Copies fault by fault: one added to JobSocketSpec has no effect until it is passed on here too.
NandSocketConfig SocketConfig(const JobSocketSpec& spec) {
    NandSocketConfig c;
    c.faults.absent = spec.absent;
    c.faults.stuck_busy = spec.stuck_busy;
    c.faults.bad_blocks = spec.bad_blocks;
    c.faults.bad_marks = spec.bad_marks;
    c.faults.fail_erase = spec.fail_erase;
    c.faults.fail_program = spec.fail_program;
    c.faults.bitflips = spec.bitflips;
    c.faults.id = spec.id;
    return c;
}

bool Contains(const std::vector<std::string>& ops, const char* name) {
    return std::find(ops.begin(), ops.end(), name) != ops.end();
}

// Device work counters, summed over one operation: the gang shares one set of
// cycles, so the busiest device gives the devices' own limit.
struct DeviceWork {
    uint64_t erases = 0;
    uint64_t programs = 0;
    uint64_t reads = 0;
};

// `dut` is a device index from 0, not a socket number. A single reading says little; LimitNs works
// with the difference between two.
DeviceWork WorkOf(SimProgrammer& prog, int dut) {
    const NandDevice& d = prog.Device(dut);
    return {d.Erases(), d.Programs(), d.PageReads()};
}

// Runs one job once: results pile up in m_result without being reset, so another run needs a new
// object. The job and the options are held by reference and must outlive it.
class JobRunner {
public:
    JobRunner(const JobSpec& job, const JobRunOptions& options) : m_job(job), m_options(options) {}

    JobResult Run();

private:
    sim::ProgrammerConfig Config() const;
    void ConfigureHost(std::vector<uint8_t> image);
    void RunOperation(const std::string& name);
    int CallOperation(const std::string& name);
    int RunWindows(const std::string& name);
    bool SelectReadSocket();
    bool ReadSocketActive();
    uint64_t LimitNs(const std::string& name, const std::array<DeviceWork, MAX_SOCKET_NUM>& before) const;
    void CaptureBadBlocks();
    void CollectSockets();
    void CollectSettings();
    void FindUnprogrammedBlocks();
    void CheckDumpRange() const;
    void WriteImageOut() const;
    void WriteDump() const;
    void WriteReadBack() const;
    void Progress(const std::string& name, uint32_t done, uint32_t total) const {
        if (m_options.progress) m_options.progress(name, done, total);
    }

    const JobSpec& m_job;
    const JobRunOptions& m_options;
    std::unique_ptr<SimProgrammer> m_prog;
    Layout m_layout{};
    uint32_t m_image_blocks = 0;  // blocks the image fills, the last one perhaps in part
    uint32_t m_list_blocks = 0;   // blocks of the host's lists: the device file's image or device blocks
    std::unique_ptr<ReadBackFile> m_read_back;  // where the image read back goes, with --read
    bool m_read_ok = false;    // the last Read read every window
    std::string m_op_message;  // why the host failed the running operation
    std::vector<uint8_t> m_window;  // the window handed over, its memory kept from one to the next
    JobResult m_result;
};

sim::ProgrammerConfig JobRunner::Config() const {
    sim::ProgrammerConfig config;
    config.board = m_job.board;
    config.fpga_version = m_job.fpga_version;
    config.fpga_revision = m_job.fpga_revision;
    config.single_accesses = m_options.single_accesses;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) config.nand.Socket(s) = SocketConfig(m_job.sockets[s - 1]);
    const DeviceFileEntry& file = JobDeviceFile(m_job);
    UseDeviceFile(config.nand, file);
    config.creator = file.create;
    return config;
}

// The host presents an image shorter than the device file's image blocks
// padded with erased bytes, so every logical block a scheme counts has data;
// but its program list holds the image's own blocks only: a block past the
// image is programmed (blank checked, verified) only when the scheme switches
// it on, as the schemes that generate blocks there do, so that a short image
// stays a short job.
void JobRunner::ConfigureHost(std::vector<uint8_t> image) {
    SimHost& host = m_prog->Host();
    for (const auto& [name, value] : m_job.settings) host.SetSetting(name, value);
    for (const auto& [name, text] : m_job.texts) host.SetText(name, text);
    // Asks whether the job gave a size, not whether the size is above 0.
    if (m_job.work_space) host.SetWorkSpaceSize(*m_job.work_space);
    // Takes the bytes away from Run, which therefore works out m_image_blocks beforehand. Later
    // users of the image ask the host for it.
    host.SetImage(std::move(image));  // the windows are cut from the host's image
    // With 48 image blocks and 1024 list blocks, the area covers 1024 blocks and the 976 from
    // block 48 on start out disabled. RunWindows visits those that are enabled by the time it
    // plans its windows.
    if (m_image_blocks < m_list_blocks) {
        host.SetImageArea(uint64_t{m_list_blocks} * m_layout.BlockBytes());
        host.PresetBlockList(BLOCK_PROGRAM, m_image_blocks, m_list_blocks - m_image_blocks, false);
    }
    // Looks at the whole list, so an Erase ahead of Program already runs under the programming job
    // type.
    host.SetJobType(Contains(m_job.operations, "Program") ? kJobTypeProgram : kJobTypeOther);
}

JobResult JobRunner::Run() {
    const DeviceFileEntry& file = JobDeviceFile(m_job);
    // Comes before the simulator is built, so a fault position off the device costs no set-up.
    CheckSocketFaults(m_job, file);
    m_result.device = file.name;
    m_prog = std::make_unique<SimProgrammer>(Config());
    m_layout = LayoutOf(file);
    // Needs m_layout from the line above. A wrong range is refused here, before an image is loaded
    // or an operation runs, and not at the end when the dump is due.
    CheckDumpRange();
    std::vector<uint8_t> image = LoadImage(m_job.image, m_layout, file.params->img_blocks);
    // Rounds up: 65 pages of 2112 bytes are 137280 bytes, and with blocks of 135168 bytes that
    // makes 2 blocks. The rest of the second one is filled with erased bytes when its window is
    // cut.
    m_image_blocks = static_cast<uint32_t>((image.size() + m_layout.BlockBytes() - 1) / m_layout.BlockBytes());
    m_list_blocks = std::max(file.params->img_blocks, file.params->dev_blocks);
    ConfigureHost(std::move(image));
    // After ConfigureHost, because the image is taken from the host, and before Load, so the file
    // is written even if the module does not answer.
    WriteImageOut();
    m_prog->Load();
    LinkResult link = m_prog->Link();
    // Without an answer no operation is sent. `ran` is set only in the other branch, and
    // ExitStatus gives 2 without it. Unload and the logs below follow in both cases.
    if (!link.answered) {
        m_result.failure = link.Describe();
    } else {
        m_result.ran = true;
        // Initialize takes the same path as the listed operations, so an exception in it is
        // recorded in the same way and ends the job.
        std::vector<std::string> ops = {"Initialize"};
        ops.insert(ops.end(), m_job.operations.begin(), m_job.operations.end());
        for (const std::string& name : ops) {
            RunOperation(name);
            // Only a host exception ends the list. A failing result code does not, so a PowerDown
            // at the end still runs after a failed Program.
            if (m_result.operations.back().error) break;
        }
        // Initialize is the link's set-up, not an operation of the job's list.
        if (!m_result.operations.empty() && !m_result.operations.front().error)
            m_result.operations.erase(m_result.operations.begin());
        // These steps and the inspect callback want the host and the devices as the operations
        // left them, so they stand ahead of Destroy. FindUnprogrammedBlocks also relies on the
        // operation results pushed above.
        CollectSockets();
        CollectSettings();
        FindUnprogrammedBlocks();
        WriteDump();
        WriteReadBack();
        if (m_options.inspect) m_options.inspect(*m_prog);
        if (!m_prog->Destroy()) m_result.failure = "the destroy request was not answered";
    }
    m_prog->Unload();
    // Taken last, so that the logs and the simulated time also cover Destroy and Unload.
    m_result.event_log = m_prog->Host().EventLog();
    m_result.debug_log = m_prog->Kernel().DebugLines();
    m_result.total_ns = m_prog->Clock().NowNs();
    return m_result;
}

void JobRunner::RunOperation(const std::string& name) {
    Progress(name, 0, 1);
    OperationResult op;
    op.name = name;
    std::array<DeviceWork, MAX_SOCKET_NUM> before;
    // The counters cover the job so far. Read before the call, they let LimitNs single out the
    // work of this operation.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) before[i] = WorkOf(*m_prog, i);
    const uint64_t accesses = m_prog->Bus().Accesses() - m_prog->PollWaits();
    const uint64_t start = m_prog->Clock().NowNs();
    // Recording is on during Program alone, so blocks taken by another operation do not look
    // programmed to FindUnprogrammedBlocks. It is switched off after the catch, so an exception
    // does not leave it on.
    m_prog->Host().RecordProgramBlocksTaken(name == "Program");
    m_op_message.clear();
    try {
        op.result = CallOperation(name);
        // IDCheck gives a truth value, where 0 means failure, while the others give a result code,
        // where ALG_OK means success. ExitStatus draws the same line.
        op.result_name = name == "IDCheck" ? (op.result != 0 ? "true" : "false") : ResultName(op.result);
    } catch (const HostException& e) {
        op.error = JobErrorInfo{e.code, e.file, e.line, e.message, e.reason};
        op.result = static_cast<int>(e.code);  // never ALG_OK: the operation did not return
        op.result_name = "error";
    }
    m_prog->Host().RecordProgramBlocksTaken(false);
    op.message = std::move(m_op_message);
    op.sim_ns = m_prog->Clock().NowNs() - start;
    op.limit_ns = LimitNs(name, before);
    // Accesses counted as poll waits are left out at both ends. With 1000 accesses during the
    // operation, 200 of them poll waits, and 50 ns per access, the processor's share is 800 x 50 =
    // 40000 ns.
    const uint64_t processor_ns = (m_prog->Bus().Accesses() - m_prog->PollWaits() - accesses) * m_prog->Timing().bus_access_ns;
    // The larger of two lower bounds: with 30000 ns for the devices and 40000 ns for the processor
    // it is 40000. An operation without device work keeps 0, whatever the processor did.
    op.programmer_limit_ns = op.limit_ns != 0 ? std::max(op.limit_ns, processor_ns) : 0;
    // Asks only that PowerUp returned, not that it succeeded, so a failed PowerUp also reports the
    // table it left.
    if (name == "PowerUp" && !op.error) CaptureBadBlocks();
    m_result.operations.push_back(op);
    Progress(name, 1, 1);
}

int JobRunner::CallOperation(const std::string& name) {
    CVAlgorithm* view = m_prog->Algorithm();
    // The cast is unchecked and rests on the loaded module deriving from FlashAlg; RunWindows goes
    // one step further, to FlashAlg64.
    FlashAlg* flash = static_cast<FlashAlg*>(view);
    if (name == "Initialize") return view->Initialize();
    if (name == "PowerUp") return view->PowerUp();
    if (name == "PowerDown") return view->PowerDown();
    if (name == "IDCheck") return flash->IDCheck() ? 1 : 0;
    if (name == "Erase") return flash->Erase();
    if (name == "BlankCheck") return flash->BlankCheck();
    // A name not handled above counts as a windowed operation, and RunWindows calls Read for
    // whatever is neither Program nor Verify. A new operation therefore needs a line of its own
    // here.
    return RunWindows(name);
}

// Program, Verify and Read: the host hands the image over window by window;
// Program and Verify go on over the blocks past the image that the program
// list enables (those a scheme generates). Read returns the image's blocks.
int JobRunner::RunWindows(const std::string& name) {
    SimHost& host = m_prog->Host();
    FlashAlg64* alg = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(m_prog->Algorithm()));
    const uint32_t block_bytes = m_layout.BlockBytes();
    std::vector<std::pair<uint32_t, uint32_t>> windows;  // first block, blocks
    // With 50 image blocks and windows of 16 this gives (0, 16), (16, 16), (32, 16) and (48, 2).
    for (uint32_t first = 0; first < m_image_blocks; first += m_job.window_blocks)
        windows.emplace_back(first, std::min(m_job.window_blocks, m_image_blocks - first));
    uint32_t total = m_image_blocks;
    if (name != "Read") {
        // The program list is read once, before the first window is handed over, so blocks
        // switched on or off during the windows do not change the plan.
        for (uint32_t b = m_image_blocks; b < m_list_blocks; ++b) {
            if (!host.BlockEnabled(BLOCK_PROGRAM, b)) continue;
            // A block joins the last window only if it follows directly, that window starts past
            // the image and there is room left. With 50 image blocks and blocks 50, 51 and 60
            // enabled, (50, 2) and (60, 1) are added; the image's own last window (48, 2) is not
            // extended although it has room.
            const bool extends = !windows.empty() && windows.back().first + windows.back().second == b &&
                                 windows.back().first >= m_image_blocks && windows.back().second < m_job.window_blocks;
            if (extends)
                ++windows.back().second;
            else
                windows.emplace_back(b, 1);
            ++total;
        }
    }
    // The image read back is kept only for the file it goes to.
    const bool keep_read_back = name == "Read" && !m_options.read_file.empty();
    if (name == "Read") {
        // Cleared before the first return, so that a repeated Read that fails does not inherit the
        // success of an earlier one and WriteReadBack commits nothing.
        m_read_ok = false;
        if (!SelectReadSocket()) return ALG_READ_FAIL;
        // The object of an earlier Read is dropped before a new one is made for the same file
        // name.
        m_read_back.reset();
        if (keep_read_back)
            m_read_back = std::make_unique<ReadBackFile>(m_options.read_file, size_t{m_image_blocks} * block_bytes);
    }
    // Read runs under the verify kind here, as the host is told only two kinds.
    host.SetCurrentOp(name == "Program" ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
    uint32_t done = 0;
    for (const auto& [first, blocks] : windows) {
        // Asked again for each window, because the socket can drop out while an earlier one is
        // read.
        if (name == "Read" && !ReadSocketActive()) return ALG_READ_FAIL;
        const size_t offset = static_cast<size_t>(first) * block_bytes;
        const size_t bytes = static_cast<size_t>(blocks) * block_bytes;
        // The window holds whole blocks; past the image's end it holds erased
        // bytes. Read's windows are erased until Read stores its pages there.
        ImagePageInfo impi;
        if (keep_read_back) {
            // The module stores straight into the memory that the read-back object hands out,
            // without passing through m_window.
            impi = WindowInfo(m_read_back->Window(offset, bytes), bytes, offset, first, blocks, m_job.stream);
        } else if (name == "Read") {
            // Refills the whole window. Otherwise bytes of the window before would show wherever
            // Read stores nothing.
            m_window.assign(bytes, 0xFF);
            impi = WindowInfo(m_window, offset, first, blocks, m_job.stream);
        } else {
            // For a block past the image the offset lies beyond its end and the window is all
            // 0xFF. `impi` points into m_window, so the vector must not be resized until the call
            // below has returned.
            ImageBytesInto(host.Image(), offset, bytes, m_window);
            impi = WindowInfo(m_window, offset, first, blocks, m_job.stream);
        }
        int result;
        if (name == "Program") result = alg->Program(impi);
        else if (name == "Verify") result = alg->Verify(impi);
        else result = alg->Read(impi);
        // Reported only for a window that was read without failure, and before the next one is
        // requested.
        if (keep_read_back && result == ALG_OK) m_read_back->Filled();
        // A failing window still counts as handled in the progress. Its result then ends the
        // operation and the windows after it are not handed over.
        done += blocks;
        Progress(name, done, total);
        if (result != ALG_OK) return result;
    }
    if (name == "Read") m_read_ok = true;
    return ALG_OK;
}

// The host reads from one socket: the job's, else the lowest-numbered socket
// still active when Read starts. Without one there is nothing to read.
bool JobRunner::SelectReadSocket() {
    SimHost& host = m_prog->Host();
    // A socket named by the job is taken even if it is not active; ReadSocketActive then refuses
    // it, and no other one is tried. The search runs only for 0 and stops at the first active
    // socket.
    int socket = m_job.read_socket;
    for (int s = 1; socket == 0 && s <= MAX_SOCKET_NUM; ++s)
        if (host.SocketState(s) == SOCKET_ACTIVE) socket = s;
    if (socket == 0) {
        m_op_message = "no socket is active to read from";
        return false;
    }
    host.SelectReadSocket(socket);
    return ReadSocketActive();
}

// A socket that failed or is absent has no data to read: the read port would
// only show an idle bus.
bool JobRunner::ReadSocketActive() {
    SimHost& host = m_prog->Host();
    // Asks about the socket the host has selected, so SelectReadSocket must have run. The message
    // set on failure ends up in the operation's result.
    if (host.SocketState(host.ReadSocket()) == SOCKET_ACTIVE) return true;
    m_op_message = "socket " + std::to_string(host.ReadSocket()) + ", selected for reading, is not active";
    return false;
}

// A page program needs its data-in cycles and tPROG, an erase tBERS, a page
// read tR and, where the operation reads whole pages (verify, blank check,
// read), their data-out cycles; the mark scans of power-up and power-down read
// one word per page.
uint64_t JobRunner::LimitNs(const std::string& name, const std::array<DeviceWork, MAX_SOCKET_NUM>& before) const {
    const SimTiming& t = m_prog->Timing();
    // Bytes per page divided by bytes per bus word: 2112 bytes are 2112 words on an 8-bit bus and
    // 1056 on a 16-bit one.
    const uint64_t page_words = m_layout.page_bytes / (m_prog->Device(0).Geometry().bus_width / 8);
    const bool whole_pages_read = name == "Verify" || name == "BlankCheck" || name == "Read";
    uint64_t limit = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        DeviceWork now = WorkOf(*m_prog, i);
        // For example, 64 page programs of 2112 words at 25 ns per cycle and a tPROG of 200000 ns
        // need 64 x (52800 + 200000) = 16179200 ns.
        uint64_t ns = (now.erases - before[i].erases) * t.t_erase_ns +
                      (now.programs - before[i].programs) * (page_words * t.nand_cycle_ns + t.t_prog_ns) +
                      (now.reads - before[i].reads) * (t.t_read_ns + (whole_pages_read ? page_words : 1) * t.nand_cycle_ns);
        limit = std::max(limit, ns);
    }
    return limit;
}

void JobRunner::CaptureBadBlocks() {
    // Only a module derived from StdNand has this table. For another module, or while the pointer
    // is null, the lists stay as they are.
    StdNand* alg = dynamic_cast<StdNand*>(m_prog->Algorithm());
    if (alg == nullptr || alg->m_PrimaryBadBlockInfo_p == nullptr) return;
    // A job may power up more than once; without this the same blocks would be listed again.
    for (auto& list : m_result.bad_blocks) list.clear();
    // Each table entry holds one bit per device, and the index turns the device order into the
    // socket order. With four sockets, an entry of 0b1000 has device 3 set and lands in list 0,
    // which is socket 1. The lists come out in ascending block order.
    for (uint32_t b = 0; b < alg->m_DevBlocks; ++b)
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
            if ((alg->m_PrimaryBadBlockInfo_p[b] & (1u << dut)) != 0)
                m_result.bad_blocks[MAX_SOCKET_NUM - 1 - dut].push_back(b);
}

void JobRunner::CollectSockets() {
    SimHost& host = m_prog->Host();
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) m_result.sockets[s - 1].pass = !host.SocketFailed(s);
    // One failure can concern several sockets and is then copied to each. With four sockets, mask
    // 0b0101 has devices 0 and 2 set, which are sockets 4 and 2.
    for (const SocketFailure& f : host.SocketFailures())
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
            if ((f.mask & (1u << dut)) != 0) m_result.sockets[MAX_SOCKET_NUM - 1 - dut].failures.push_back(f);
}

// Each setting and text once, in the order the module first asked for it, with
// what the job gave it; and the job's own that it never asked for.
void JobRunner::CollectSettings() {
    // The flag is part of the key because a name may be asked for both as a number and as a text;
    // each kind then gets an entry of its own.
    std::set<std::pair<std::string, bool>> seen;
    for (const SettingAsk& ask : m_prog->Host().SettingAsks()) {
        if (!seen.insert({ask.name, ask.text}).second) continue;
        SettingUse use;
        use.name = ask.name;
        use.text = ask.text;
        if (ask.text) {
            auto it = m_job.texts.find(ask.name);
            use.set = it != m_job.texts.end();
            if (use.set) use.value = it->second;
        } else {
            auto it = m_job.settings.find(ask.name);
            use.set = it != m_job.settings.end();
            if (use.set) use.number = it->second;
        }
        m_result.settings_asked.push_back(use);
    }
    // This includes the setting that ParseJob presets, so a module that does not ask for it
    // reports it as unused even though the job file never named it.
    for (const auto& [name, value] : m_job.settings)
        if (seen.count({name, false}) == 0) m_result.unused_settings.push_back(name);
    for (const auto& [name, text] : m_job.texts)
        if (seen.count({name, true}) == 0) m_result.unused_texts.push_back(name);
}

// After a Program that ran to its end, the image blocks with data that it
// never took: a scheme programs only as many blocks as its layout holds.
void JobRunner::FindUnprogrammedBlocks() {
    // One successful Program in the list is enough. Without one, nearly every block would be
    // reported for a reason the operation's own result already gives.
    const bool programmed = std::any_of(m_result.operations.begin(), m_result.operations.end(), [](const OperationResult& op) {
        return op.name == "Program" && !op.error && op.result == ALG_OK;
    });
    if (!programmed) return;
    const SimHost& host = m_prog->Host();
    const std::vector<uint8_t>& image = host.Image();
    const size_t block_bytes = m_layout.BlockBytes();
    for (uint32_t b = 0; b < m_image_blocks; ++b) {
        if (host.ProgramBlocksTaken().count(b) != 0) continue;
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(b * block_bytes);
        // The image's last block may be partial, so its end is cut to the image size. Blocks of
        // nothing but 0xFF are passed over below, since leaving them out loses no data.
        const auto last = image.begin() + static_cast<std::ptrdiff_t>(std::min(image.size(), (b + 1) * block_bytes));
        if (std::any_of(first, last, [](uint8_t v) { return v != 0xFF; })) m_result.unprogrammed_blocks.push_back(b);
    }
}

void JobRunner::CheckDumpRange() const {
    if (m_options.dump_dir.empty()) return;
    // Without a last block the range runs to the end of the device: from 1000 on a device of 1024
    // blocks it is 1000 to 1023. A first block beyond the end is then caught by the first
    // comparison.
    const uint32_t last = m_options.dump_last_block.value_or(m_layout.blocks - 1);
    if (m_options.dump_first_block > last || last >= m_layout.blocks)
        throw JobError("--dump-blocks: blocks " + std::to_string(m_options.dump_first_block) + " to " +
                       std::to_string(last) + " do not lie on the device's " + std::to_string(m_layout.blocks) + " blocks");
}

void JobRunner::WriteImageOut() const {
    if (m_options.image_out.empty()) return;
    const std::vector<uint8_t>& image = m_prog->Host().Image();
    std::ofstream out(m_options.image_out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) throw JobError("cannot write " + m_options.image_out);
}

void JobRunner::WriteDump() const {
    if (m_options.dump_dir.empty()) return;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        if (!m_options.dump_sockets[s - 1]) continue;
        const std::string path = m_options.dump_dir + "/socket-" + std::to_string(s) + ".bin";
        std::ofstream out(path, std::ios::binary);
        if (!out) throw JobError("cannot write " + path);
        // The device index runs against the socket number: with four sockets, socket 1 is device
        // 3. UINT32_MAX stands for an open end, which WriteDeviceDump cuts at the device's last
        // block.
        WriteDeviceDump(m_prog->Device(MAX_SOCKET_NUM - s), out, m_options.dump_first_block,
                        m_options.dump_last_block.value_or(UINT32_MAX));
    }
}

void JobRunner::WriteReadBack() const {
    // The file is committed only if the last Read went through all its windows. A job without
    // Read, or without a file name for it, has no object here.
    if (m_read_back == nullptr || !m_read_ok) return;
    if (!m_read_back->Commit()) throw JobError("cannot write " + m_options.read_file);
}

}  // namespace

void WriteDeviceDump(const NandDevice& device, std::ostream& out, uint32_t first, uint32_t last) {
    const NandGeometry& g = device.Geometry();
    // `last` is inclusive and may be UINT32_MAX; the test against g.blocks then ends the loop
    // before b could wrap.
    for (uint32_t b = first; b < g.blocks && b <= last; ++b)
        for (uint32_t p = 0; p < g.pages_per_block; ++p) {
            std::vector<uint8_t> bytes = device.PageBytes(b, p);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
}

// The runner is a temporary that holds references to both arguments; the result is returned by
// value and outlives it.
JobResult RunJob(const JobSpec& job, const JobRunOptions& options) { return JobRunner(job, options).Run(); }

namespace {

// What the module asked for and what the job gave but nobody used, the image
// data written nowhere, and the job's simulated time.
void AddRunNotes(json& doc, const JobResult& result) {
    json asked = json::array();
    for (const SettingUse& use : result.settings_asked) {
        // A text setting may itself read "not set", so a reader of the JSON should go by the "set"
        // flag and not by this value.
        json value = "not set";
        if (use.set) value = use.text ? json(use.value) : json(use.number);
        asked.push_back({{"name", use.name}, {"kind", use.text ? "text" : "number"}, {"set", use.set}, {"value", value}});
    }
    doc["settings_asked"] = asked;
    doc["unused_settings"] = result.unused_settings;
    doc["unused_texts"] = result.unused_texts;
    doc["unprogrammed_image_blocks"] = result.unprogrammed_blocks;
    doc["total_ns"] = result.total_ns;
}

}  // namespace

std::string JobResultJson(const JobResult& result) {
    json doc;
    doc["device"] = result.device;
    doc["operations"] = json::array();
    for (const OperationResult& op : result.operations) {
        json o = {{"name", op.name}, {"result", op.result}, {"result_name", op.result_name},
                  {"sim_ns", op.sim_ns}, {"limit_ns", op.limit_ns}};
        // "error" and "message" are written only when there is something to say, so a reader must
        // allow for their absence.
        if (op.error)
            o["error"] = {{"code", op.error->code}, {"file", op.error->file}, {"line", op.error->line},
                          {"message", op.error->message}, {"reason", op.error->reason}};
        if (!op.message.empty()) o["message"] = op.message;
        doc["operations"].push_back(o);
    }
    doc["sockets"] = json::object();
    doc["bad_blocks"] = json::object();
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        const SocketResult& sr = result.sockets[s - 1];
        json failures = json::array();
        for (const SocketFailure& f : sr.failures)
            failures.push_back({{"operation", DevOpName(f.op)}, {"address", f.address}, {"data", f.data}, {"reason", f.reason}});
        // The socket number is the key as a text, "1" upward, in "bad_blocks" as well, while the
        // arrays behind them count from 0.
        doc["sockets"][std::to_string(s)] = {{"status", sr.pass ? "pass" : "fail"}, {"failures", failures}};
        doc["bad_blocks"][std::to_string(s)] = result.bad_blocks[s - 1];
    }
    doc["event_log"] = result.event_log;
    AddRunNotes(doc, result);
    doc["exit_status"] = result.ExitStatus();
    if (!result.ran) doc["failure"] = result.failure;
    // dump throws on a string that is not valid UTF-8, so the names, messages and log lines put in
    // above must be UTF-8.
    return doc.dump(2);
}

// 2 means that the job did not run through, 1 that it ran but a socket or an operation failed, 0
// that all passed. The tests for 2 come first, so an exception outweighs a failed socket.
int JobResult::ExitStatus() const {
    if (!ran) return 2;
    for (const OperationResult& op : operations)
        if (op.error) return 2;
    for (const SocketResult& s : sockets)
        if (!s.pass) return 1;
    for (const OperationResult& op : operations)
        if (op.name == "IDCheck" ? op.result == 0 : op.result != ALG_OK) return 1;
    return 0;
}

}  // namespace sim
