// One NAND flash device on a socket of the gang bus.
//
// The FPGA model drives it cycle by cycle: command, address and data-in
// cycles, data-out cycles, chip enable and power. Each cycle carries the
// virtual time at which it happens, so the device needs no clock of its own:
// the processor-driven bus passes the clock's time, the page sequencer the
// time on its own run. Array operations keep the device busy for the times of
// the simulation's timing settings (tR, tPROG, tBERS, tRST).
//
// Commands: 0xFF reset, 0x70 status, 0x90 ID (one address cycle), 0x00 read
// (column and row cycles, then 0x30 on two-cycle-read devices; 0x00 without
// address resumes data output at the current column after a status read),
// 0x50 spare-area read (one-cycle-read devices), 0x80 program (address, data,
// 0x10), 0x60 erase (row cycles, 0xD0), and OTP mode entered by the device's
// entry sequence and left by reset. Status: ready bit (6 by default), bit 0
// fail of the last program or erase, bit 7 not write-protected.
//
// The array is a NandPageStore: a page that is erased is never touched.
// Programming ANDs the data into the page (bits only go from 1 to 0); erase
// sets a block back to all ones. Bus words are 16-bit values; an x8 device uses the low
// byte and drives the upper byte as 0.
//
// Everything the device cannot explain (cycles no command expects, reads past
// the page, data while busy, cycles with CE high or without power) is recorded
// as an anomaly; healthy use leaves the list empty. An optional cycle log
// records what the device took and answered, for comparison with the cycles a
// test expects.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/SimClock.h"
#include "sim/nand/NandFaults.h"
#include "sim/nand/NandGeometry.h"
#include "sim/nand/NandPageStore.h"

namespace sim {

// What a host or job file gives for one socket: the device and its faults.
struct NandSocketConfig {
    NandDescription device;
    NandFaults faults;
};

enum class NandCycleKind : uint8_t { Command, Address, DataIn, DataOut };

struct NandCycle {
    NandCycleKind kind;
    uint16_t value;
    uint64_t at_ns = 0;  // not compared
    bool operator==(const NandCycle& o) const { return kind == o.kind && value == o.value; }
    bool operator!=(const NandCycle& o) const { return !(*this == o); }
};

// "C:80 A:00 I:1234 O:00C0", one entry per cycle, for test messages.
std::string FormatCycles(const std::vector<NandCycle>& cycles);
// Shorthands for expected cycle lists.
inline NandCycle Cmd(uint16_t v) { return {NandCycleKind::Command, v}; }
inline NandCycle Adr(uint16_t v) { return {NandCycleKind::Address, v}; }
inline NandCycle Din(uint16_t v) { return {NandCycleKind::DataIn, v}; }
inline NandCycle Dout(uint16_t v) { return {NandCycleKind::DataOut, v}; }

struct NandAnomaly {
    uint64_t at_ns;
    std::string what;
};

class NandDevice {
public:
    // The value a data-out cycle reads when no device drives the bus.
    static constexpr uint16_t FLOATING_BUS = 0xFFFF;
    static constexpr size_t MAX_ANOMALIES_KEPT = 256;

    enum class LogMode { Off, CommandsAndAddresses, All };

    NandDevice(const NandSocketConfig& config, const SimTiming& timing);
    // The page register may point into the device's own storage.
    NandDevice(const NandDevice&) = delete;
    NandDevice& operator=(const NandDevice&) = delete;

    const NandDescription& Description() const { return m_desc; }
    const NandGeometry& Geometry() const { return m_desc.geometry; }
    const NandFaults& Faults() const { return m_faults; }
    bool Present() const { return !m_faults.absent; }

    // --- power and chip enable ---------------------------------------------
    void PowerOn(uint64_t now);
    void PowerOff();
    bool Powered() const { return m_powered; }
    void SetChipEnable(bool asserted) { m_ce = asserted; }
    bool ChipEnabled() const { return m_ce; }

    // --- bus cycles (CE and power are checked here) ---------------------------
    void Command(uint8_t cmd, uint64_t now);
    void Address(uint8_t value, uint64_t now);
    void DataIn(uint16_t value, uint64_t now);
    uint16_t DataOut(uint64_t now);
    // n data cycles at now, now + step, ...: the same as n calls of DataIn or
    // DataOut, taken at once where no condition of a single cycle can differ
    // from one cycle to the next, else cycle by cycle.
    void DataInBurst(const uint16_t* values, size_t n, uint64_t now, uint64_t step);
    void DataOutBurst(uint16_t* out, size_t n, uint64_t now, uint64_t step);
    // The words the next n data-out cycles from `now` would read, where they
    // can be taken as a burst (null words: an absent device's floating bus);
    // false where a single cycle could differ. Nothing is taken.
    bool PeekDataOut(size_t n, uint64_t now, const uint16_t*& words) const;
    // The next n data-out cycles from `now` taken as a burst without a copy:
    // the words they read, which stay valid until the next command; null,
    // with nothing taken, where the burst cannot be taken so (a single cycle
    // could differ, or the device is absent).
    const uint16_t* TakeDataOut(size_t n, uint64_t now);

    // Until when data-out cycles from `now` on read what one at `now` reads
    // and change nothing (`now` itself: no such promise): status output of a
    // device that is there, powered, selected and not logging, until its busy
    // time ends; an absent device's floating bus for ever.
    uint64_t OutputSteadyUntil(uint64_t now) const;

    // Ready at `now`: no array operation in progress. An absent device floats high.
    bool Ready(uint64_t now) const;
    // When the running array operation ends (UINT64_MAX when stuck).
    uint64_t BusyUntil() const { return m_busy_until; }
    uint8_t Status(uint64_t now) const;
    bool InOtpMode() const { return m_otp_mode; }

    // --- what the device saw ------------------------------------------------
    const std::vector<NandAnomaly>& Anomalies() const { return m_anomalies; }
    uint64_t AnomalyCount() const { return m_anomaly_count; }
    void ClearAnomalies();
    void SetLogMode(LogMode mode) { m_log_mode = mode; }
    const std::vector<NandCycle>& CycleLog() const { return m_log; }
    void ClearCycleLog() { m_log.clear(); }
    uint64_t Programs() const { return m_programs; }
    uint64_t Erases() const { return m_erases; }
    uint64_t PageReads() const { return m_page_reads; }

    // --- raw array access for tests and dumps (no time, no faults) -----------
    // Main and spare words of a page; an erased page reads all ones.
    std::vector<uint16_t> PageWords(uint32_t block, uint32_t page) const;
    // The same page as bytes in the image's order: x16 words high byte first.
    std::vector<uint8_t> PageBytes(uint32_t block, uint32_t page) const;
    void SetPageWords(uint32_t block, uint32_t page, const std::vector<uint16_t>& words);
    bool PageErased(uint32_t block, uint32_t page) const;
    std::vector<uint16_t> OtpPageWords(uint32_t block, uint32_t page) const;
    size_t StoredPages() const { return m_pages.Count(); }

private:
    enum class Output { None, Status, Id, Data };
    using PageStore = NandPageStore;

    void Anomaly(uint64_t now, const std::string& what);
    void Log(NandCycleKind kind, uint16_t value, uint64_t now);
    // Whether the device takes a cycle: present, powered and selected (inline,
    // as every cycle asks); AcceptsChecked records why a cycle is refused.
    bool Accepts(const char* cycle, uint64_t now) {
        if (m_powered && m_ce && !m_faults.absent) return true;
        return AcceptsChecked(cycle, now);
    }
    bool AcceptsChecked(const char* cycle, uint64_t now);
    // Whether a burst of n data cycles from `now` may skip the single cycles.
    bool DataBurstPlain(size_t n, uint64_t now) const;
    bool Busy(uint64_t now) const { return now < m_busy_until; }
    void StartBusy(uint64_t now, uint64_t ns);

    bool AdvanceOtpEntry(uint8_t cmd);
    void Reset(uint64_t now);
    void BeginAddressed(uint8_t cmd, unsigned cycles);
    // The command that confirms a read or a program in the current mode; -1 when none is needed.
    int ReadConfirmCommand() const;
    int ProgramConfirmCommand() const;
    void ResumeDataAfterStatus();
    void ConfirmRead(uint64_t now);
    void ConfirmProgram(uint64_t now);
    void ConfirmErase(uint64_t now);
    void AddressComplete(uint64_t now);
    bool AddressDone() const { return m_addr.size() == m_addr_expected; }
    uint32_t AddressColumn() const;
    uint32_t AddressRow() const;
    bool RowInRange(uint32_t row, uint64_t now);
    void LoadPage(uint32_t row, uint32_t column, uint64_t now);
    bool ReadFlipsApply(uint32_t row) const;
    void ApplyReadFlips(uint32_t row);
    // Before the array changes under a page the register shows where it lies.
    void DetachRegister();
    void NoteRegisterWrite(uint32_t column, size_t n);
    void FillRegisterOnes();
    std::vector<uint16_t> ErasedPage() const;
    std::vector<uint16_t> StoredPage(const PageStore& store, uint32_t row) const;
    PageStore& Store() { return m_otp_mode ? m_otp_pages : m_pages; }
    void ApplyFactoryMarks();
    uint16_t Word(uint16_t v) const { return static_cast<uint16_t>(v & Geometry().WordMask()); }

    NandDescription m_desc;
    NandFaults m_faults;
    const SimTiming& m_timing;
    std::set<uint32_t> m_fail_erase;
    std::set<uint32_t> m_fail_program;  // rows
    std::mt19937_64 m_rng;

    PageStore m_pages;      // rows that are not erased
    PageStore m_otp_pages;  // OTP rows that are not erased

    bool m_powered = false;
    bool m_ce = false;
    uint64_t m_busy_until = 0;
    bool m_fail = false;
    bool m_otp_mode = false;
    size_t m_otp_progress = 0;

    uint8_t m_cmd = 0;             // command whose address cycles are being taken, 0 when none
    bool m_cmd_pending = false;
    unsigned m_addr_expected = 0;
    std::vector<uint8_t> m_addr;
    uint32_t m_area_offset = 0;    // 0x50 reads start in the spare area

    Output m_output = Output::None;
    bool m_page_loaded = false;    // the register holds a page read from the array
    bool m_data_in = false;        // a program's data phase is open
    std::vector<uint16_t> m_register;
    // The register's words as data-out reads them: m_register, or, while the
    // register holds a page exactly as the array keeps it (no read flips),
    // that page where it lies (or the erased page) instead of a copy.
    const uint16_t* m_register_words = nullptr;
    // After 0x80 the register is all ones but [m_written_from, m_written_to)
    // while the ones are still to be filled in.
    bool m_register_ones_pending = false;
    uint32_t m_written_from = 0, m_written_to = 0;
    std::vector<uint16_t> m_erased;
    uint32_t m_column = 0;
    uint32_t m_row = 0;
    size_t m_id_index = 0;

    std::vector<NandAnomaly> m_anomalies;
    uint64_t m_anomaly_count = 0;
    LogMode m_log_mode = LogMode::Off;
    std::vector<NandCycle> m_log;
    uint64_t m_programs = 0;
    uint64_t m_erases = 0;
    uint64_t m_page_reads = 0;
};

}  // namespace sim
