// The host software's side of one job: the FlashProgAPI object that the module
// receives at link time. It answers from the job's configuration (settings by
// display name, the image, the sockets, the address map) and records what the
// algorithm does (event log, socket failures, block lists, supplies, pins,
// heap use, raised errors), so that tests and nandprog can check it.
#pragma once

#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/progapi.h"
#include "sim/SimClock.h"
#include "sim/host/HostHardware.h"
#include "sim/host/HostException.h"

namespace sim {

struct SocketFailure {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t mask;  // bit i = DUT i
    uint32_t address;
    uint16_t data;
    // The event-log line that the algorithm posted with the report (at the same
    // simulated time, just before it or, where none was, just after it); empty: none.
    std::string reason;
};

// One setting or text the algorithm asked for by name.
struct SettingAsk {
    std::string name;
    bool text;  // asked with SFStringGet (a text), else with SFValueGet (a number)
};

struct SupplyCall {
    char supply;  // 'A', 'B' or 'C'
    uint16_t level;
    int last;
};

struct QZStreamCall {
    int cmd;
    uint64_t position;  // the seek target for QZ_STREAM_SEEK
};

class SimHost : public FlashProgAPI {
public:
    explicit SimHost(SimClock& clock);
    ~SimHost() override;
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // --- job configuration -------------------------------------------------
    void SetSetting(const std::string& name, uint32_t value) { m_numbers[name] = value; }
    void SetText(const std::string& name, const std::string& text) { m_texts[name] = text; }
    void RemoveSetting(const std::string& name);
    // Every name the algorithm asked for, in order, numbers and texts alike.
    const std::vector<std::string>& SettingsAsked() const { return m_settings_asked; }
    // The same with the kind of each request.
    const std::vector<SettingAsk>& SettingAsks() const { return m_setting_asks; }

    void SetImage(std::vector<uint8_t> image);
    const std::vector<uint8_t>& Image() const { return m_image; }
    // The image as the host presents it to ImageBufGet and the stream: `bytes`
    // long, the image followed by erased bytes (0xFF); never shorter than the
    // image. Its size (information text 18) stays the image's own.
    void SetImageArea(uint64_t bytes) { m_image_area = bytes; }
    // The host's own block list before the job: blocks first .. first + count - 1
    // of list `kind` switched on or off (not a BlockEnableSet of the algorithm).
    void PresetBlockList(int kind, uint32_t first, uint32_t count, bool on);
    void SetByteOrderLowFirst(bool low_first) { m_byte_order_low_first = low_first; }
    void SetWorkSpaceSize(uint32_t bytes);
    void SetJobType(int type) { m_job_type = type; }
    void SetCurrentOp(int op) { m_current_op[0] = op; }
    void SetPinValid(int pin, bool valid);
    // Operator sockets 1-4 that take part in the job.
    void SetJobSockets(const std::array<bool, MAX_SOCKET_NUM>& sockets);
    const std::array<bool, MAX_SOCKET_NUM>& JobSockets() const { return m_in_job; }
    // Mask of the DUTs of the job's sockets (bit i = DUT i = operator socket 4 - i).
    uint16_t JobDutMask() const;
    // Mask of the DUTs whose socket is active now (bit i = DUT i).
    uint16_t ActiveDutMask() const;
    // Called with ActiveDutMask() whenever a socket's state changes, so that the
    // FPGA's DUT enable and active-DUT bits follow at once.
    void OnActiveDutsChanged(std::function<void(uint16_t)> listener);
    // The operator socket 1-4 that the single-socket read port reads: the host
    // selects it before a Read (0: none selected yet).
    void SelectReadSocket(int socket);
    int ReadSocket() const { return m_read_socket; }
    // Answer of InfoStringGet for an id other than the image size.
    void SetInfoString(int id, const std::string& text) { m_info_strings[id] = text; }

    // The hardware behind pins, supplies, socket states and the image stream.
    void AttachHardware(HostHardware* hw) { m_hw = hw; }
    // The image stream of the QZ path: where the host last positioned it, and
    // the next bytes for the streaming unit, which reads on from there.
    uint64_t StreamPosition() const { return m_stream_pos; }
    size_t ReadStream(uint8_t* dst, size_t bytes);

    // --- failure injection ------------------------------------------------
    // Malloc fails once `successes` more allocations have succeeded; -1: never.
    void FailMallocAfter(long successes) { m_malloc_successes_left = successes; }
    // SysEvtChk answers 1 from its `n`-th call on (1-based); 0: never.
    void RequestStopAtCall(uint64_t n) { m_stop_at_call = n; }
    // Forces the answer of SocketFailSet; nullopt: 0 exactly when no socket is left.
    void SetSocketFailAnswer(std::optional<int> answer) { m_fail_answer = answer; }
    // QZStreamCtrl answers 0 to every seek: the host cannot restart its stream.
    void FailStreamSeek(bool fail) { m_fail_seek = fail; }
    // The state QZStreamCtrl reports to a query; 1: the stream is ready.
    void SetStreamQueryState(uint64_t state) { m_stream_query_state = state; }

    // --- what the algorithm did -------------------------------------------
    const std::vector<std::string>& EventLog() const { return m_event_log; }
    const std::vector<HostException>& Exceptions() const { return m_exceptions; }
    const std::vector<SocketFailure>& SocketFailures() const { return m_socket_failures; }
    // While on, every block of the program list that BlockEnableGet answers
    // enabled is recorded: the blocks the algorithm takes from the image.
    void RecordProgramBlocksTaken(bool on) { m_record_taken = on; }
    const std::set<uint32_t>& ProgramBlocksTaken() const { return m_blocks_taken; }
    // Operator socket 1-4.
    bool SocketFailed(int socket) const;
    int SocketState(int socket) const;
    bool BlockEnabled(int kind, uint32_t block) const;
    int BlockEnableCommits() const { return m_commits; }
    // Blocks switched by BlockEnableSet since the last commit.
    size_t UncommittedBlockChanges() const { return m_uncommitted; }
    const std::vector<SupplyCall>& SupplyCalls() const { return m_supply_calls; }
    // The level a pin was last driven to by PinSet, or -1.
    int PinLevel(int pin) const;
    // Notices in order: pins, pin modes, NAND pins, hardware settings, scan and power states.
    const std::vector<std::string>& Notices() const { return m_notices; }
    // The socket access mode last set (-1 before any) and how often it was
    // set: Read switches it twice a page, too often for a notice each.
    int SktAccessMode() const { return m_access_mode; }
    uint64_t SktAccessModeSets() const { return m_access_mode_sets; }
    const std::vector<QZStreamCall>& QZStreamCalls() const { return m_qz_calls; }
    uint64_t SysEvtChecks() const { return m_sys_evt_checks; }
    // Host heap blocks still allocated (text settings handed out are not counted).
    size_t LiveAllocations() const { return m_heap.size(); }
    uint64_t LiveBytes() const;
    // Frees of pointers the heap never handed out, and other misuse.
    const std::vector<std::string>& Anomalies() const { return m_anomalies; }

    // --- ProgAPI ----------------------------------------------------------
    void SupplyASet(uint16_t level, int last) override;
    void SupplyBSet(uint16_t level, int last) override;
    void SupplyCSet(uint16_t level, int last) override;
    void PinSet(int pin, int level, int arg3, int arg4) override;
    int SysEvtChk() override;
    void PinModeSet(int pin, int kind, int level) override;
    void DelayUS(uint32_t us) override;
    void DelayMS(uint32_t ms) override;
    uint32_t BaseAddrGet() override;
    uint32_t GangSktBaseAddrGet() override;
    uint32_t CompareAddrGet() override;
    uint32_t AuxPortAddrGet() override;
    const char* InfoStringGet(int id) override;
    int ByteOrderGet(int bits) override;
    uint32_t SingleSktBaseAddrGet() override;

    // --- FlashProgAPI -----------------------------------------------------
    void NandPinsSet(int count, int we, int oe, int ale, int cle) override;
    int SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint32_t address, uint16_t data) override;
    int BlockEnableGet(int kind, uint32_t block) override;
    void BlockEnableSet(int kind, uint32_t block, int on) override;
    void HwSettingSet(int value) override;
    void* Malloc(uint32_t size) override;
    void Free(void* p) override;
    int SFValueGet(const char* name, uint32_t* value) override;
    int SFStringGet(const char* name, char** text) override;
    void EvtLogPost(const char* text) override;
    int IsPinValid(int pin) override;
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) override;
    void SocketStateSet(int state, int socket) override;
    int* CurrentOpGet() override;
    int SocketStateGet(int socket) override;
    uint32_t WorkSpaceGet(void** space) override;
    uint32_t ImageBufGet(uint64_t offset, uint8_t** buf, uint32_t length) override;
    void SktAccessModeSet(int mode) override;
    uint32_t RegAddrGet(HW_RES_ID_E id) override;
    void BBScanStateSet(int state) override;
    void PowerStateSet(int state) override;
    void BlockEnableCommit() override;
    int JobTypeGet() override;
    int QZStreamCtrl(int cmd, uint64_t* state, uint64_t* position, uint64_t* extra) override;

private:
    static bool ValidSocket(int socket) { return socket >= 1 && socket <= MAX_SOCKET_NUM; }
    void Notice(const std::string& text) { m_notices.push_back(text); }
    void PositionStream(uint64_t position);
    void Anomaly(const std::string& text) { m_anomalies.push_back(text); }
    void* HeapAlloc(uint32_t size);
    void PublishActiveDuts();
    // The last event-log line from `first` on posted at the present simulated
    // time, other than `skip`; npos: none.
    size_t LineJustPosted(size_t first, const std::string& skip) const;

    SimClock& m_clock;
    HostHardware* m_hw = nullptr;
    bool m_stream_opened = false;
    uint64_t m_stream_pos = 0;
    uint64_t m_stream_read = 0;
    std::map<std::string, uint32_t> m_numbers;
    std::map<std::string, std::string> m_texts;
    std::vector<std::string> m_settings_asked;
    std::vector<SettingAsk> m_setting_asks;

    std::vector<uint8_t> m_image;
    uint64_t m_image_area = 0;
    std::vector<uint8_t> m_area_buf;  // ImageBufGet's own buffer for bytes past the image's end
    std::string m_image_size_text;
    bool m_byte_order_low_first = false;
    struct FreeBytes {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, FreeBytes> m_work_space;  // allocated when first asked for
    uint32_t m_work_space_bytes;
    int m_job_type = 1;
    int m_current_op[4] = {HOST_OP_PROGRAM, 0, 0, 0};
    std::set<int> m_invalid_pins;
    std::map<int, int> m_pin_levels;

    std::array<bool, MAX_SOCKET_NUM> m_in_job{{true, true, true, true}};  // by operator socket - 1
    int m_read_socket = 0;
    std::array<int, MAX_SOCKET_NUM> m_socket_state{};
    std::array<bool, MAX_SOCKET_NUM> m_socket_failed{};
    std::function<void(uint16_t)> m_active_duts_listener;
    std::map<int, std::string> m_info_strings{{19, ""}};

    long m_malloc_successes_left = -1;
    uint64_t m_stop_at_call = 0;
    uint64_t m_sys_evt_checks = 0;
    uint64_t m_stream_query_state = 1;
    std::optional<int> m_fail_answer;
    bool m_fail_seek = false;

    std::vector<std::string> m_event_log;
    std::vector<uint64_t> m_event_ns;  // the simulated time of each event-log line
    size_t m_reasons_used = 0;         // event-log lines before this one explain a report already
    bool m_report_awaits_reason = false;  // the last report had no line just before it
    uint64_t m_report_ns = 0;
    bool m_record_taken = false;
    std::set<uint32_t> m_blocks_taken;
    std::vector<HostException> m_exceptions;
    std::vector<SocketFailure> m_socket_failures;
    std::map<uint32_t, bool> m_block_lists[2];  // blocks switched off or on; all others enabled
    int m_commits = 0;
    size_t m_uncommitted = 0;
    std::vector<SupplyCall> m_supply_calls;
    std::vector<std::string> m_notices;
    int m_access_mode = -1;
    uint64_t m_access_mode_sets = 0;
    std::vector<QZStreamCall> m_qz_calls;
    std::vector<std::string> m_anomalies;

    std::map<void*, uint32_t> m_heap;
    std::set<void*> m_texts_handed_out;  // host-owned; the algorithm may Free them
};

}  // namespace sim
