/*
 * Keeps the job's state in maps, arrays and logs, answers the module's calls from it and passes
 * pin, supply, socket and stream events on to the hardware when some is attached. Changes to
 * socket states end in PublishActiveDuts, so the listener sees the new mask before the call
 * returns. Event-log lines carry their simulated time, by which SocketFailSet, EvtLogPost and
 * ExceptionThrow match a report with its reason. ImageBufGet and ReadStream serve the same image,
 * both padded with 0xFF up to the image area.
 */
#include "sim/host/SimHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sim/fpga/FpgaAddressMap.h"

namespace sim {

namespace {

// Enough for every registered scheme on every device its layout fits: the
// largest is "Quillmere2" (65) with five language groups, 170 block slots of
// 135,168 bytes (64 pages of 2112 bytes) on a 4096-block device, 22,978,560
// bytes. The space is allocated when the algorithm first asks for it, and
// pages it never touches cost nothing.
constexpr uint32_t kDefaultWorkSpace = 24u << 20;

// An event-log line without its line end and trailing blanks.
std::string Trimmed(const std::string& line) {
    // Leading blanks stay, and a line of nothing but blanks and line ends comes back empty.
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' ')) --end;
    return line.substr(0, end);
}

}  // namespace

SimHost::SimHost(SimClock& clock) : m_clock(clock), m_work_space_bytes(kDefaultWorkSpace) {
    SetJobSockets({{true, true, true, true}});
    // Even an empty image must pass through SetImage: it sets the size text to "0", which would
    // otherwise be empty.
    SetImage({});
}

// Frees what the algorithm left allocated. Free removes a pointer from its container before
// releasing it, so nothing is released twice here; the work space goes with its unique_ptr.
SimHost::~SimHost() {
    for (auto& [p, size] : m_heap) std::free(p);
    for (void* p : m_texts_handed_out) std::free(p);
}

void SimHost::RemoveSetting(const std::string& name) {
    m_numbers.erase(name);
    m_texts.erase(name);
}

// Pointers that ImageBufGet gave into the old image, and the size text from InfoStringGet, must
// not be used after this call.
void SimHost::SetImage(std::vector<uint8_t> image) {
    m_image = std::move(image);
    m_image_size_text = std::to_string(m_image.size());
}

// The old block is released at once, so a pointer from an earlier WorkSpaceGet ends here. The next
// WorkSpaceGet allocates the new size; with 0 it hands out a null pointer.
void SimHost::SetWorkSpaceSize(uint32_t bytes) {
    m_work_space.reset();
    m_work_space_bytes = bytes;
}

void SimHost::SetPinValid(int pin, bool valid) {
    if (valid)
        m_invalid_pins.erase(pin);
    else
        m_invalid_pins.insert(pin);
}

// Starts the sockets afresh: earlier failures are forgotten, and a socket outside the job is off.
void SimHost::SetJobSockets(const std::array<bool, MAX_SOCKET_NUM>& sockets) {
    m_in_job = sockets;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_socket_state[i] = sockets[i] ? SOCKET_ACTIVE : SOCKET_OFF;
        m_socket_failed[i] = false;
    }
    PublishActiveDuts();
}

void SimHost::SelectReadSocket(int socket) {
    if (!ValidSocket(socket)) {
        Anomaly("SelectReadSocket of socket " + std::to_string(socket));
        return;
    }
    m_read_socket = socket;
    if (m_hw != nullptr) m_hw->ReadDutSelected(MAX_SOCKET_NUM - socket);
}

// Operator sockets count against the DUT bits: with sockets 1 and 3 in the job, bits 3 and 1 are
// set, giving 0x0A.
uint16_t SimHost::JobDutMask() const {
    uint16_t mask = 0;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s)
        if (m_in_job[s - 1]) mask |= static_cast<uint16_t>(1u << (MAX_SOCKET_NUM - s));
    return mask;
}

uint16_t SimHost::ActiveDutMask() const {
    uint16_t mask = 0;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s)
        if (m_socket_state[s - 1] == SOCKET_ACTIVE) mask |= static_cast<uint16_t>(1u << (MAX_SOCKET_NUM - s));
    return mask;
}

// The listener is called at once with the present mask, so it need not wait for the first change
// to be in step.
void SimHost::OnActiveDutsChanged(std::function<void(uint16_t)> listener) {
    m_active_duts_listener = std::move(listener);
    PublishActiveDuts();
}

void SimHost::PublishActiveDuts() {
    if (m_active_duts_listener) m_active_duts_listener(ActiveDutMask());
}

bool SimHost::SocketFailed(int socket) const { return ValidSocket(socket) && m_socket_failed[socket - 1]; }

int SimHost::SocketState(int socket) const { return ValidSocket(socket) ? m_socket_state[socket - 1] : 0; }

void SimHost::PresetBlockList(int kind, uint32_t first, uint32_t count, bool on) {
    if (kind != BLOCK_ERASE && kind != BLOCK_PROGRAM) return;
    // Comparing the distance from `first` keeps the loop right at the top of the range: first
    // 0xFFFFFFFE with count 2 covers the last two blocks, where first + count would wrap to 0.
    for (uint32_t b = first; b - first < count; ++b) m_block_lists[kind][b] = on;
}

bool SimHost::BlockEnabled(int kind, uint32_t block) const {
    if (kind != BLOCK_ERASE && kind != BLOCK_PROGRAM) return false;
    auto it = m_block_lists[kind].find(block);
    // The lists hold only blocks that were switched explicitly; a block without an entry is
    // enabled.
    return it == m_block_lists[kind].end() || it->second;
}

uint64_t SimHost::LiveBytes() const {
    uint64_t sum = 0;
    for (const auto& [p, size] : m_heap) sum += size;
    return sum;
}

// --- ProgAPI ----------------------------------------------------------------

void SimHost::SupplyASet(uint16_t level, int last) {
    // `last` is kept in the record only; the hardware gets the supply's letter and level.
    m_supply_calls.push_back({'A', level, last});
    if (m_hw != nullptr) m_hw->SupplySet('A', level);
}
void SimHost::SupplyBSet(uint16_t level, int last) {
    m_supply_calls.push_back({'B', level, last});
    if (m_hw != nullptr) m_hw->SupplySet('B', level);
}
void SimHost::SupplyCSet(uint16_t level, int last) {
    m_supply_calls.push_back({'C', level, last});
    if (m_hw != nullptr) m_hw->SupplySet('C', level);
}

int SimHost::PinLevel(int pin) const {
    auto it = m_pin_levels.find(pin);
    return it == m_pin_levels.end() ? -1 : it->second;
}

void SimHost::PinSet(int pin, int level, int arg3, int arg4) {
    m_pin_levels[pin] = level;
    if (m_hw != nullptr) m_hw->PinSet(pin, level);
    Notice("PinSet(" + std::to_string(pin) + "," + std::to_string(level) + "," + std::to_string(arg3) + "," +
           std::to_string(arg4) + ")");
}

// With a stop requested at call 3, calls 1 and 2 answer 0, and the third and all later ones answer
// 1.
int SimHost::SysEvtChk() {
    ++m_sys_evt_checks;
    return m_stop_at_call != 0 && m_sys_evt_checks >= m_stop_at_call ? 1 : 0;
}

void SimHost::PinModeSet(int pin, int kind, int level) {
    Notice("PinModeSet(" + std::to_string(pin) + "," + std::to_string(kind) + "," + std::to_string(level) + ")");
}

// Delays move the simulated clock and do not wait. They also part event-log lines from a later
// report, since LineJustPosted accepts only lines of the present time.
void SimHost::DelayUS(uint32_t us) { m_clock.AdvanceUs(us); }
void SimHost::DelayMS(uint32_t ms) { m_clock.AdvanceMs(ms); }

uint32_t SimHost::BaseAddrGet() { return fpga::BASE_ADDR; }
uint32_t SimHost::GangSktBaseAddrGet() { return fpga::GANG_PORT_ADDR; }
uint32_t SimHost::CompareAddrGet() { return fpga::COMPARE_ADDR; }
uint32_t SimHost::AuxPortAddrGet() { return fpga::AUX_PORT_ADDR; }
uint32_t SimHost::SingleSktBaseAddrGet() { return fpga::SINGLE_PORT_ADDR; }

const char* SimHost::InfoStringGet(int id) {
    // The image size comes first, so a text set for this id with SetInfoString is not used.
    if (id == INFO_IMAGE_SIZE) return m_image_size_text.c_str();
    auto it = m_info_strings.find(id);
    if (it != m_info_strings.end()) return it->second.c_str();
    Anomaly("InfoStringGet of unknown id " + std::to_string(id));
    return "";
}

int SimHost::ByteOrderGet(int) { return m_byte_order_low_first ? 1 : 0; }

// --- FlashProgAPI -------------------------------------------------------------

void SimHost::NandPinsSet(int count, int we, int oe, int ale, int cle) {
    Notice("NandPinsSet(" + std::to_string(count) + "," + std::to_string(we) + "," + std::to_string(oe) + "," +
           std::to_string(ale) + "," + std::to_string(cle) + ")");
    if (m_hw != nullptr) m_hw->NandPinsSet(we, oe, ale, cle);
}

// Searches from the newest line back and stops at the first one with another time. With lines at
// 100, 250 and 250 ns, the time now 250 and the last line equal to `skip`, it returns index 1. An
// empty `skip` passes over blank lines.
size_t SimHost::LineJustPosted(size_t first, const std::string& skip) const {
    const uint64_t now = m_clock.NowNs();
    for (size_t k = m_event_log.size(); k > first && m_event_ns[k - 1] == now; --k)
        if (Trimmed(m_event_log[k - 1]) != skip) return k - 1;
    return std::string::npos;
}

// A report's reason is the line the algorithm posted with it: no bus access
// or delay lies between them, so they share the simulated time. The line just
// before the report explains it (a scheme posts why, then fails the socket);
// where there is none, the line just after it (the ID check reports, then
// names the sockets). Each line explains one report at most.
int SimHost::SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint32_t address, uint16_t data) {
    m_socket_failures.push_back({op, socket_mask, address, data, ""});
    const size_t line = LineJustPosted(m_reasons_used, "");
    m_report_awaits_reason = line == std::string::npos;
    m_report_ns = m_clock.NowNs();
    if (!m_report_awaits_reason) {
        m_socket_failures.back().reason = Trimmed(m_event_log[line]);
        m_reasons_used = line + 1;
    }
    // A failed socket leaves the job: the host switches it off for good.
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if ((socket_mask & (1u << dut)) == 0) continue;
        // Mask 0x09 names DUTs 0 and 3, which are operator sockets 4 and 1.
        int s = MAX_SOCKET_NUM - dut;
        m_socket_failed[s - 1] = true;
        m_socket_state[s - 1] = SOCKET_OFF;
    }
    PublishActiveDuts();
    // A forced answer replaces only the return value; the sockets are already off and the failure
    // recorded.
    if (m_fail_answer) return *m_fail_answer;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s)
        if (m_in_job[s - 1] && !m_socket_failed[s - 1]) return 1;
    return 0;
}

int SimHost::BlockEnableGet(int kind, uint32_t block) {
    if (kind != BLOCK_ERASE && kind != BLOCK_PROGRAM) {
        Anomaly("BlockEnableGet of unknown list " + std::to_string(kind));
        return 0;
    }
    const bool on = BlockEnabled(kind, block);
    // Only the algorithm's own questions are recorded here; BlockEnabled answers the same without
    // leaving a trace.
    if (on && m_record_taken && kind == BLOCK_PROGRAM) m_blocks_taken.insert(block);
    return on ? 1 : 0;
}

void SimHost::BlockEnableSet(int kind, uint32_t block, int on) {
    if (kind != BLOCK_ERASE && kind != BLOCK_PROGRAM) {
        Anomaly("BlockEnableSet of unknown list " + std::to_string(kind));
        return;
    }
    // The change counts for BlockEnableGet at once; a commit only resets the tally of changes.
    m_block_lists[kind][block] = on != 0;
    ++m_uncommitted;
}

void SimHost::BlockEnableCommit() {
    ++m_commits;
    m_uncommitted = 0;
}

void SimHost::HwSettingSet(int value) { Notice("HwSettingSet(" + std::to_string(value) + ")"); }

void* SimHost::HeapAlloc(uint32_t size) {
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    void* p = std::malloc(size == 0 ? 1 : size);
    return p;
}

void* SimHost::Malloc(uint32_t size) {
    // The count stops at 0, so once allocations start to fail they keep failing; a negative count
    // is never touched and never fails.
    if (m_malloc_successes_left == 0) return nullptr;
    if (m_malloc_successes_left > 0) --m_malloc_successes_left;
    void* p = HeapAlloc(size);
    if (p != nullptr) m_heap[p] = size;
    return p;
}

void SimHost::Free(void* p) {
    if (p == nullptr) return;
    // A pointer is released only if one of the two records knows it. Anything else, such as a
    // second Free of the same block, is noted as an anomaly and left alone.
    if (m_heap.erase(p) != 0 || m_texts_handed_out.erase(p) != 0) {
        std::free(p);
        return;
    }
    Anomaly("Free of a pointer the host heap did not hand out");
}

int SimHost::SFValueGet(const char* name, uint32_t* value) {
    std::string key = name != nullptr ? name : "";
    // The request is recorded before the lookup, so names the job does not set are listed too. For
    // those the answer is 0 and `value` stays untouched.
    m_settings_asked.push_back(key);
    m_setting_asks.push_back({key, false});
    auto it = m_numbers.find(key);
    if (it == m_numbers.end() || value == nullptr) return 0;
    *value = it->second;
    return 1;
}

int SimHost::SFStringGet(const char* name, char** text) {
    std::string key = name != nullptr ? name : "";
    m_settings_asked.push_back(key);
    m_setting_asks.push_back({key, true});
    auto it = m_texts.find(key);
    if (it == m_texts.end() || text == nullptr) return 0;
    // A copy of the host's own: the caller copies it and may hand it to Free.
    char* copy = static_cast<char*>(HeapAlloc(static_cast<uint32_t>(it->second.size() + 1)));
    std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    // Held apart from m_heap, so the copy does not count as a live allocation, nor does it use up
    // the successes set by FailMallocAfter.
    m_texts_handed_out.insert(copy);
    *text = copy;
    return 1;
}

void SimHost::EvtLogPost(const char* text) {
    m_event_log.emplace_back(text != nullptr ? text : "");
    m_event_ns.push_back(m_clock.NowNs());
    // Only the first line after a report can explain it. For a report at 500 ns, a line at 500
    // becomes the reason; a line at 600 leaves the reason empty and ends the wait all the same.
    if (m_report_awaits_reason && m_report_ns == m_clock.NowNs()) {
        m_socket_failures.back().reason = Trimmed(m_event_log.back());
        m_reasons_used = m_event_log.size();
    }
    m_report_awaits_reason = false;
}

int SimHost::IsPinValid(int pin) { return m_invalid_pins.count(pin) == 0 ? 1 : 0; }

void SimHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) {
    m_exceptions.emplace_back(code, line, file, message);
    // The line posted just before, other than the message itself (often posted too).
    const size_t posted = LineJustPosted(0, Trimmed(m_exceptions.back().message));
    if (posted != std::string::npos) m_exceptions.back().reason = Trimmed(m_event_log[posted]);
    // The throw copies the entry, so the recorded one stays readable through Exceptions after the
    // job is unwound.
    throw m_exceptions.back();
}

// Any state is stored as given, but only SOCKET_ACTIVE puts the socket's DUT into the published
// mask.
void SimHost::SocketStateSet(int state, int socket) {
    if (!ValidSocket(socket)) {
        Anomaly("SocketStateSet of socket " + std::to_string(socket));
        return;
    }
    if (m_socket_failed[socket - 1] || !m_in_job[socket - 1]) return;  // stays off
    m_socket_state[socket - 1] = state;
    PublishActiveDuts();
}

int* SimHost::CurrentOpGet() { return m_current_op; }

int SimHost::SocketStateGet(int socket) {
    if (!ValidSocket(socket)) {
        Anomaly("SocketStateGet of socket " + std::to_string(socket));
        return SOCKET_OFF;
    }
    return m_socket_state[socket - 1];
}

// Later calls return the same block with its contents kept; calloc makes it zero at first. If the
// allocation fails, the size drops to 0 and stays there until SetWorkSpaceSize sets another.
uint32_t SimHost::WorkSpaceGet(void** space) {
    if (m_work_space == nullptr && m_work_space_bytes != 0)
        m_work_space.reset(static_cast<uint8_t*>(std::calloc(m_work_space_bytes, 1)));
    if (m_work_space == nullptr) m_work_space_bytes = 0;  // the host has none to give
    if (space != nullptr) *space = m_work_space.get();
    return m_work_space_bytes;
}

// A null *buf asks for a pointer to host memory, any other is the caller's buffer to fill. The
// answer is the count of bytes presented, cut at the area's end and 0 beyond it.
uint32_t SimHost::ImageBufGet(uint64_t offset, uint8_t** buf, uint32_t length) {
    const uint64_t size = std::max<uint64_t>(m_image.size(), m_image_area);
    if (buf == nullptr || offset >= size) return 0;
    uint64_t n64 = size - offset;
    uint32_t n = n64 < length ? static_cast<uint32_t>(n64) : length;
    if (offset + n <= m_image.size()) {
        if (*buf == nullptr)
            *buf = m_image.data() + offset;
        else
            std::memcpy(*buf, m_image.data() + offset, n);
        return n;
    }
    // Past the image's end the host presents erased bytes.
    if (*buf == nullptr) {
        // This one buffer serves all such requests, so the next one may overwrite or move the
        // bytes given here.
        m_area_buf.resize(n);
        *buf = m_area_buf.data();
    }
    // For an image of 1000 bytes in an area of 4096, 200 bytes from offset 900 are 100 of the
    // image and 100 erased.
    const size_t own = offset < m_image.size() ? static_cast<size_t>(m_image.size() - offset) : 0;
    if (own != 0) std::memcpy(*buf, m_image.data() + offset, own);
    std::memset(*buf + own, 0xFF, n - own);
    return n;
}

void SimHost::SktAccessModeSet(int mode) {
    m_access_mode = mode;
    ++m_access_mode_sets;
}

uint32_t SimHost::RegAddrGet(HW_RES_ID_E id) {
    uint32_t addr = fpga::ResourceAddress(id);
    if (addr == 0) Anomaly("RegAddrGet of unknown resource " + std::to_string(static_cast<int>(id)));
    return addr;
}

void SimHost::BBScanStateSet(int state) { Notice("BBScanStateSet(" + std::to_string(state) + ")"); }
void SimHost::PowerStateSet(int state) { Notice("PowerStateSet(" + std::to_string(state) + ")"); }

int SimHost::JobTypeGet() { return m_job_type; }

int SimHost::QZStreamCtrl(int cmd, uint64_t* state, uint64_t* position, uint64_t* extra) {
    // Recorded before the switch, because a query overwrites *position; a refused seek is recorded
    // as well.
    m_qz_calls.push_back({cmd, position != nullptr ? *position : 0});
    switch (cmd) {
        case QZ_STREAM_QUERY:
            if (state != nullptr) *state = m_stream_query_state;
            if (extra != nullptr) *extra = 0;
            // The stream opens at the image's start on the first query.
            if (!m_stream_opened) PositionStream(0);
            if (position != nullptr) *position = m_stream_pos;
            return 1;
        case QZ_STREAM_SEEK:
            if (m_fail_seek) return 0;
            if (position != nullptr) PositionStream(*position);
            return 1;
        case QZ_STREAM_END:
            if (position != nullptr) PositionStream(*position);
            return 1;
    }
    Anomaly("QZStreamCtrl of unknown command " + std::to_string(cmd));
    return 0;
}

// Both positions start equal, but only m_stream_read moves on as ReadStream delivers;
// StreamPosition keeps telling where the stream was last set.
void SimHost::PositionStream(uint64_t position) {
    m_stream_opened = true;
    m_stream_pos = position;
    m_stream_read = position;
    if (m_hw != nullptr) m_hw->StreamPositioned();
}

// With an image of 1000 bytes, an area of 1024 and the stream at 990, a request for 64 bytes gets
// 34: 10 of the image and 24 erased. The next request gets 0.
size_t SimHost::ReadStream(uint8_t* dst, size_t bytes) {
    const uint64_t size = std::max<uint64_t>(m_image.size(), m_image_area);
    if (m_stream_read >= size) return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, size - m_stream_read));
    // Past the image's end the stream carries erased bytes.
    const size_t own =
        m_stream_read < m_image.size() ? static_cast<size_t>(std::min<uint64_t>(n, m_image.size() - m_stream_read)) : 0;
    if (own != 0) std::memcpy(dst, m_image.data() + m_stream_read, own);
    std::memset(dst + own, 0xFF, n - own);
    m_stream_read += n;
    return n;
}

}  // namespace sim
